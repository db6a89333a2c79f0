// The block lists after a restart, with the icons taken from the cache made by the first start: the
// player sees the same tiles, and the icons of the lists not yet opened are not even decoded.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "editor/catalogue_buttons.h"
#include "editor/constructor.h"
#include "editor/ui_glue.h"
#include "model/creation.h"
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

// The entries of every list as the player finds them: list, block, name shown, shown or hidden.
std::vector<std::string> Entries(GameHarness& g) {
  std::vector<std::string> out;
  for (auto& list : g.ctl().obj_lists_scroll)
    for (obj_select_button* b : list->GetComponentsInChildren<obj_select_button>(true))
      out.push_back(list->name() + " " + std::to_string(b->obj_index) + " " + GetUiText(b->object()->Find("name")) +
                    (b->object()->active_self() ? "" : " hidden"));
  return out;
}

// A hinge placed on the root block as a player places it, seen from the camera of the building screen.
Image PlaceHinge(GameHarness& g) {
  Image picture;
  constructor& c = g.ctl();
  creation* cr = g.FirstCreation();
  c.SelectCreationForEdit(cr);
  g.Seconds(2);
  int hinge = -1;
  for (size_t i = 0; i < c.all_objs.size(); ++i)
    if (c.all_objs[i].name() == "hinge") hinge = static_cast<int>(i);
  EXPECT_GE(hinge, 0);
  c.SelectObj(hinge);
  EXPECT_TRUE(g.TapWorld(cr->root_cube_inst->position() + Vec3{0, 0.52f, 0}));
  EXPECT_TRUE(g.Press("constructor/preview_modifier/tools/create"));
  g.Frames(3);
  EXPECT_EQ(cr->record().blocks.size(), 1u);
  EXPECT_TRUE(g.Picture("hinge_after_restart", picture));
  return picture;
}

TEST(CatalogueRestart, AWarmStartListsTheSameEntriesAndPlacesTheSameBlocks) {
  std::filesystem::path data;
  std::vector<std::string> cold_entries;
  Image cold;
  {
    GameHarness g;
    data = g.data_folder();
    g.KeepDataFolder();
    cold_entries = Entries(g);
    cold = PlaceHinge(g);
  }
  GameHarness g(GameHarness::Options{.data_folder = data});
  // Nothing of the catalogue was parsed to start the game.
  int parsed = 0;
  for (const CatalogueTemplate& t : g.ctl().all_objs) parsed += t.parsed();
  EXPECT_EQ(parsed, 0);
  EXPECT_EQ(Entries(g), cold_entries);
  Image warm = PlaceHinge(g);
  if (!GraphicsContext::SharedOffscreen()) return;
  ASSERT_EQ(warm.width, cold.width);
  ASSERT_EQ(warm.height, cold.height);
  int off = 0;
  for (int y = 0; y < cold.height; ++y)
    for (int x = 0; x < cold.width; ++x)
      for (int k = 0; k < 3; ++k) off += std::abs(int(cold.At(x, y)[k]) - int(warm.At(x, y)[k])) > 2;
  EXPECT_EQ(off, 0) << "the hinge placed after a warm start looks otherwise";
}

}  // namespace
}  // namespace bm
