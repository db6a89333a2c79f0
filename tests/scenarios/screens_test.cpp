// Pictures of the game's screens as a player sees them, for looking at by eye: set BRICKMOOR_SHOTS to
// a folder and run
//   BRICKMOOR_SHOTS=/tmp/shots build/tests/scenarios/test_scenarios --gtest_filter='Screens.*'
// Without it the same steps run and check only that every screen can be drawn.

#include <gtest/gtest.h>

#include <cstdlib>

#include "editor/constructor.h"
#include "editor/localizator.h"
#include "model/creation.h"
#include "platform/app/screen.h"
#include "platform/io/files.h"
#include "platform/io/image.h"
#include "platform/render/graphics_context.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene.h"
#include "scenarios/harness.h"

namespace bm {
namespace {

// Renders the whole frame (scene and interface) and, when asked, writes it as name.jpg.
void Shot(GameHarness& g, const std::string& name) {
  // GTEST_SKIP and the ASSERT checks return from this helper only; the calling test carries on
  // with its next step, so without a context the presses are still made.
  GraphicsContext* gc = GraphicsContext::SharedOffscreen();
  if (!gc) GTEST_SKIP() << "no graphics context";
  gc->MakeCurrent();
  Image image;
  // The true asks for the interface as well. Rendering comes before the folder check, so every
  // screen is drawn even when no pictures are wanted.
  ASSERT_TRUE(gc->renderer().RenderToImage(g.scene(), nullptr, Screen::width, Screen::height, true, image));
  ASSERT_EQ(image.width, Screen::width);
  const char* dir = std::getenv("BRICKMOOR_SHOTS");
  if (!dir) return;
  std::string jpeg, error;
  ASSERT_TRUE(EncodeJpeg(image, 90, jpeg, error)) << error;
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(io::WriteFileAtomic(std::filesystem::path(dir) / (name + ".jpg"), jpeg));
}

// Each name is both the last part of the button path pressed and the end of the picture's name.
// The loop below runs to 7, so the two must change together.
const char* kCategories[] = {"cubes", "mechs", "wheels", "fly", "water", "weapons", "lights"};

TEST(Screens, EveryEditorScreenInTwoLanguagesAndTwoSizes) {
  struct Size {
    const char* name;
    int w, h;
  } sizes[] = {{"desktop", 1280, 720}, {"phone", 2340, 1080}};
  // Every pairing of size and language gets its own harness, so no open window or setting on
  // screen carries over. One pass takes 14 pictures, 56 in all.
  for (const Size& size : sizes) {
    for (const char* lang : {"English", "Russian"}) {
      GameHarness::Options o;
      o.width = size.w;
      o.height = size.h;
      GameHarness g(o);
      localizator::instance->SetLanguage(lang);
      g.Frames(1);
      // Keeps the passes from overwriting each other's files, as in desktop_English_creations.jpg.
      std::string tag = std::string(size.name) + "_" + lang;
      Shot(g, tag + "_creations");
      ASSERT_TRUE(g.Press("creations/settings"));
      Shot(g, tag + "_settings");
      ASSERT_TRUE(g.Press("settings_window/language"));
      Shot(g, tag + "_language");
      // Both windows are put away directly, as the following steps use the screens behind them.
      g.ctl().CloseSettings();
      g.Find("language_window")->SetActive(false);
      g.ctl().SelectCreationForEdit(g.scene().FindObjectOfType<creation>());
      g.Seconds(2);
      Shot(g, tag + "_building");
      for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(g.Press(std::string("constructor/building/objs_list/categories/") + kCategories[i]));
        g.Frames(2);
        Shot(g, tag + "_list_" + kCategories[i]);
        // Back returns to the category buttons, which the next turn of the loop presses.
        ASSERT_TRUE(g.Press("constructor/building/objs_list/back"));
      }
      ASSERT_TRUE(g.Press("constructor/building/controls"));
      Shot(g, tag + "_controls");
      ASSERT_TRUE(g.Press("constructor/controls/main/close"));
      ASSERT_TRUE(g.Press("constructor/building/paint"));
      Shot(g, tag + "_paint");
      ASSERT_TRUE(g.Press("constructor/color_paint/close"));
      // The save window can stay open, since the harness ends with this pass.
      ASSERT_TRUE(g.Press("constructor/building/save"));
      Shot(g, tag + "_save");
    }
  }
}

TEST(Screens, ATenBlockCreationBeingBuiltPaintedAndMarkedForDeleting) {
  GameHarness g;
  constructor& c = g.ctl();
  creation* cr = g.scene().FindObjectOfType<creation>();
  c.SelectCreationForEdit(cr);
  g.Seconds(2);
  // Ten blocks placed through the anchors as a player taps them: a row, a tower and a roof.
  struct Step {
    // Index 0 is the block already there, and step k adds index k + 1, so a step may only build on
    // an index up to its own number. For example {3, "nz", 8} extends the block that step 2
    // placed, and reordering the steps would change the shape.
    int from;          // index in creation_objects of the block to build on
    const char* face;  // its anchor
    int block;         // catalogue index
  } steps[] = {{0, "nx", 0}, {1, "nx", 0}, {0, "nz", 8}, {3, "nz", 8}, {0, "py", 1},
               {5, "py", 0}, {6, "py", 3}, {2, "py", 6}, {8, "py", 5}, {4, "py", 7}};
  const Color colours[] = {{0.9f, 0.3f, 0.2f, 1}, {0.95f, 0.8f, 0.2f, 1}, {0.3f, 0.7f, 0.95f, 1}};
  for (int k = 0; k < 10; ++k) {
    const Step& st = steps[k];
    Object* base = cr->creation_objects[st.from].Get();
    ASSERT_NE(base, nullptr) << k;
    Object* a = base->Find(std::string("anhor_") + st.face);
    ASSERT_NE(a, nullptr) << k;
    c.SelectObj(st.block);
    // A point just over halfway from the block's centre to its anchor. With an anchor one unit
    // out, that is 0.52, just beyond a face at 0.5.
    Vec3 face = base->position() + (a->position() - base->position()) * 0.52f;
    ASSERT_TRUE(g.TapWorld(face)) << k;
    // Shows that the tap reached the anchor and opened the preview, whose create button is pressed
    // next.
    ASSERT_EQ(g.mode(), "modify_preview") << "step " << k;
    ASSERT_TRUE(g.Press("constructor/preview_modifier/tools/create"));
    g.Frames(1);
    // The new block is the last in the list. Colours repeat every three steps, so steps 0, 3, 6
    // and 9 share the first.
    c.PaintColorObjectToColor(cr->creation_objects.back().Get(), colours[k % 3]);
  }
  // The record holds the ten placed blocks without the one the creation began with.
  EXPECT_EQ(cr->record().blocks.size(), 10u);
  Shot(g, "ten_blocks");
  c.SelectObj(3);
  Object* top = cr->creation_objects.back().Get();
  // Taps the side of the last placed block to get a preview for the picture; it is cancelled below
  // and never created.
  ASSERT_TRUE(g.TapWorld(top->position() + Vec3{-0.52f, 0, 0}));
  g.Seconds(0.3f);
  Shot(g, "ten_blocks_preview");
  c.CanselCreateObject();
  ASSERT_TRUE(g.Press("constructor/building/paint"));
  Shot(g, "paint_mode");
  ASSERT_TRUE(g.Press("constructor/color_paint/close"));
  ASSERT_TRUE(g.Press("constructor/building/delete"));
  // Index 2 is the far end of the row, tapped on its outer side. Other blocks stand on it, yet
  // only the tapped one is expected in the list.
  ASSERT_TRUE(g.TapWorld(cr->creation_objects[2]->position() + Vec3{-0.5f, 0, -0.2f}));
  EXPECT_EQ(c.deleting_list.size(), 1u);
  Shot(g, "delete_mode");
}

}  // namespace
}  // namespace bm
