// The block lists after a restart, with the icons taken from the cache made by the first start: the
// player sees the same tiles, and the icons of the lists not yet opened are not even decoded.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "editor/constructor.h"
#include "model/obj_info.h"
#include "platform/io/image.h"
#include "platform/render/graphics_context.h"
#include "scenarios/harness.h"

namespace bm {
namespace {

constexpr int kMechs = 2;  // the category of the list opened

// The mechanisms list as the player sees it, after opening it on the building screen.
Image MechanismsList(GameHarness& g) {
  g.ctl().SelectCreationForEdit(g.FirstCreation());
  g.Seconds(2);
  EXPECT_TRUE(g.Press("constructor/building/objs_list/categories/mechs"));
  g.Frames(2);
  Image picture;
  EXPECT_TRUE(g.Picture("catalogue_after_restart", picture));
  return picture;
}

TEST(CatalogueRestart, CachedIconsLookTheSameAndClosedListsAreNotDecoded) {
  if (!GraphicsContext::SharedOffscreen()) GTEST_SKIP() << "no graphics context";
  std::filesystem::path data;
  Image first;
  {
    GameHarness g;
    data = g.data_folder();
    g.KeepDataFolder();
    first = MechanismsList(g);
  }
  GameHarness g(GameHarness::Options{.data_folder = data});
  int closed = 0, decoded_closed = 0;
  for (Object* t : g.ctl().all_objs) {
    auto* info = t->GetComponent<obj_info>();
    ASSERT_TRUE(info && info->ico) << t->name();
    if (info->category_index == kMechs) continue;
    ++closed;
    decoded_closed += info->ico->realized();
  }
  EXPECT_GT(closed, 20);
  EXPECT_EQ(decoded_closed, 0) << "icons of closed lists were decoded at start";

  Image again = MechanismsList(g);
  ASSERT_EQ(again.width, first.width);
  ASSERT_EQ(again.height, first.height);
  // The list's panel (left, below its title): the same tiles and icons within the cache's JPEG loss.
  double sum = 0;
  int n = 0;
  for (int y = first.height * 27 / 100; y < first.height * 95 / 100; ++y)
    for (int x = first.width * 2 / 100; x < first.width * 27 / 100; ++x, ++n)
      for (int k = 0; k < 3; ++k) sum += std::abs(int(first.At(x, y)[k]) - int(again.At(x, y)[k]));
  EXPECT_LT(sum / (n * 3.0), 2.0);
  int decoded_open = 0;
  for (Object* t : g.ctl().all_objs)
    if (auto* info = t->GetComponent<obj_info>(); info->category_index == kMechs) decoded_open += info->ico->realized();
  EXPECT_GT(decoded_open, 3) << "the icons drawn were not decoded";
}

}  // namespace
}  // namespace bm
