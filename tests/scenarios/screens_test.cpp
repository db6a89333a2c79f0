// Pictures of the game's screens as a player sees them, for looking at by eye: set BRICKMOOR_SHOTS to
// a folder and run
//   BRICKMOOR_SHOTS=/tmp/shots build/tests/scenarios/test_scenarios --gtest_filter='Screens.*'
// Without it the same steps run and check only that every screen can be drawn.

#include <gtest/gtest.h>

#include <cstdlib>

#include "editor/constructor.h"
#include "editor/localizator.h"
#include "platform/app/screen.h"
#include "platform/io/files.h"
#include "platform/io/image.h"
#include "platform/render/graphics_context.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene.h"
#include "runtime/creation.h"
#include "scenarios/harness.h"

namespace bm {
namespace {

// Renders the whole frame (scene and interface) and, when asked, writes it as name.jpg.
void Shot(GameHarness& g, const std::string& name) {
  GraphicsContext* gc = GraphicsContext::SharedOffscreen();
  if (!gc) GTEST_SKIP() << "no graphics context";
  gc->MakeCurrent();
  Image image;
  ASSERT_TRUE(gc->renderer().RenderToImage(g.scene(), nullptr, Screen::width, Screen::height, true, image));
  ASSERT_EQ(image.width, Screen::width);
  const char* dir = std::getenv("BRICKMOOR_SHOTS");
  if (!dir) return;
  std::string jpeg, error;
  ASSERT_TRUE(EncodeJpeg(image, 90, jpeg, error)) << error;
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(io::WriteFileAtomic(std::filesystem::path(dir) / (name + ".jpg"), jpeg));
}

const char* kCategories[] = {"cubes", "mechs", "wheels", "fly", "water", "weapons", "lights"};

TEST(Screens, EveryEditorScreenInTwoLanguagesAndTwoSizes) {
  struct Size {
    const char* name;
    int w, h;
  } sizes[] = {{"desktop", 1280, 720}, {"phone", 2340, 1080}};
  for (const Size& size : sizes) {
    for (const char* lang : {"English", "Russian"}) {
      GameHarness::Options o;
      o.width = size.w;
      o.height = size.h;
      GameHarness g(o);
      localizator::instance->SetLanguage(lang);
      g.Frames(1);
      std::string tag = std::string(size.name) + "_" + lang;
      Shot(g, tag + "_creations");
      ASSERT_TRUE(g.Press("creations/settings"));
      Shot(g, tag + "_settings");
      ASSERT_TRUE(g.Press("settings_window/language"));
      Shot(g, tag + "_language");
      g.ctl().CloseSettings();
      g.Find("language_window")->SetActive(false);
      g.ctl().SelectCreationForEdit(g.scene().FindObjectOfType<creation>());
      g.Seconds(2);
      Shot(g, tag + "_building");
      for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(g.Press(std::string("constructor/building/objs_list/categories/") + kCategories[i]));
        g.Frames(2);
        Shot(g, tag + "_list_" + kCategories[i]);
        ASSERT_TRUE(g.Press("constructor/building/objs_list/back"));
      }
      ASSERT_TRUE(g.Press("constructor/building/paint"));
      Shot(g, tag + "_paint");
      ASSERT_TRUE(g.Press("constructor/color_paint/close"));
      ASSERT_TRUE(g.Press("constructor/building/save"));
      Shot(g, tag + "_save");
    }
  }
}

TEST(Screens, ATowerBeingBuiltWithAPreviewAndPaint) {
  GameHarness g;
  constructor& c = g.ctl();
  creation* cr = g.scene().FindObjectOfType<creation>();
  c.SelectCreationForEdit(cr);
  g.Seconds(2);
  Object* below = cr->root_cube_inst.Get();
  const Color colours[] = {{0.9f, 0.3f, 0.2f, 1}, {0.95f, 0.8f, 0.2f, 1}, {0.3f, 0.7f, 0.95f, 1}};
  for (int i = 0; i < 3; ++i) {
    c.SelectObj(i == 1 ? 8 : 0);
    ASSERT_TRUE(g.TapWorld(below->position() + Vec3{0, 0.52f, 0}));
    ASSERT_TRUE(g.Press("constructor/preview_modifier/tools/create"));
    g.Frames(1);
    below = cr->creation_objects.back().Get();
    c.PaintColorObjectToColor(below, colours[i]);
  }
  c.SelectObj(3);
  ASSERT_TRUE(g.TapWorld(below->position() + Vec3{-0.52f, 0, 0}));
  g.Seconds(0.3f);
  Shot(g, "tower_with_preview");
  EXPECT_EQ(g.mode(), "modify_preview");
}

}  // namespace
}  // namespace bm
