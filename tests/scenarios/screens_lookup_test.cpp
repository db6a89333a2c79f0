// The controller's screens: every path it looks up at start is in the game scene, a missing one is a
// log line, and the new-creation dialogue shows the state it makes.

#include <gtest/gtest.h>

#include "editor/constructor.h"
#include "editor/screen_lookup.h"
#include "editor/ui_glue.h"
#include "model/creation.h"
#include "platform/io/log.h"
#include "platform/scene/scene.h"
#include "scenarios/harness.h"

namespace bm {
namespace {

TEST(ScreenLookup, EveryPathTheControllerLooksUpIsInTheGameScene) {
  GameHarness g;
  constructor& c = g.ctl();
  ASSERT_FALSE(c.screen_paths.empty());
  for (const std::string& path : c.screen_paths) EXPECT_NE(g.Find(path), nullptr) << path;
  EXPECT_TRUE(c.missing_screens.empty());
  // The screens of every tool are among them.
  for (const char* path :
       {"create_new_creation/tools/static", "constructor/color_paint/pallete/p", "constructor/preview_modifier",
        "save_load_gui/save_world/window/window_frame/name", "settings_window/night", "controls/controls_root"})
    EXPECT_NE(std::find(c.screen_paths.begin(), c.screen_paths.end(), path), c.screen_paths.end()) << path;
}

TEST(ScreenLookup, APathThatFindsNothingIsLoggedByName) {
  GameHarness g;
  Object* root = g.scene().CreateObject("ui");
  g.scene().CreateObject("panel", g.scene().CreateObject("window", root));
  SetLogQuiet(true);
  TakeLoggedLines();
  ScreenLookup screens(*root);
  EXPECT_NE(screens.Find("window/panel"), nullptr);
  EXPECT_EQ(screens.Find("window/static"), nullptr);
  std::string lines = TakeLoggedLines();
  SetLogQuiet(false);
  EXPECT_NE(lines.find("window/static"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("window/panel"), std::string::npos) << lines;
  EXPECT_EQ(screens.paths(), (std::vector<std::string>{"window/panel", "window/static"}));
  EXPECT_EQ(screens.missing(), (std::vector<std::string>{"window/static"}));
}

// Makes a creation through the dialogue, pressing the static toggle `presses` times; checks that the
// toggle showed off when the dialogue opened and that the creation is what the toggle showed last.
void MakeCreation(GameHarness& g, int presses, Vec3 ground) {
  // The camera glides to each new creation: back to the view over the creations first, so the tap on
  // the ground lands on the ground and not on the dialogue.
  g.ctl().ResetCreationsView();
  g.Seconds(2);
  ASSERT_TRUE(g.Press("creations/new"));
  Object* toggle = g.Find("create_new_creation/tools/static");
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(GetUiToggle(toggle)) << "the dialogue opens with static off";
  EXPECT_FALSE(g.ctl().new_creation_static);
  ASSERT_TRUE(g.TapWorld(ground));
  for (int i = 0; i < presses; ++i) ASSERT_TRUE(g.Press("create_new_creation/tools/static"));
  bool shown = GetUiToggle(toggle);
  EXPECT_EQ(shown, presses % 2 == 1);
  size_t before = g.scene().FindObjectsOfType<creation>().size();
  ASSERT_TRUE(g.Press("create_new_creation/tools/create"));
  g.Frames(2);
  auto all = g.scene().FindObjectsOfType<creation>();
  ASSERT_EQ(all.size(), before + 1);
  EXPECT_EQ(all.back()->record().is_static, shown);
}

TEST(NewCreation, EachDialogueShowsTheStateItMakes) {
  GameHarness g;
  // A static creation, then two more: the dialogue must not carry the first one's look over.
  for (int presses : {1, 0, 1, 2}) {
    SCOPED_TRACE(presses);
    MakeCreation(g, presses, {6.0f + 3.0f * presses, 0, 4});
  }
}

}  // namespace
}  // namespace bm
