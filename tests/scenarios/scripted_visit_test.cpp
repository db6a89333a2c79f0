// The smoke visit's script (assets/scripts/smoke.txt) on the real game from its start screen: each of its
// pictures shows what it is named after, and the game's own input comes back at its end.

#include <gtest/gtest.h>

#include "model/creation.h"
#include "platform/scene/object.h"
#include "platform/script/scripted_run.h"
#include "scenarios/harness.h"

namespace bm {
namespace {

TEST(ScriptedVisit, TheSmokeScriptBuildsOnTheFirstCreationThenPlaysIt) {
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(LoadScript("smoke", steps, error)) << error;
  GameHarness::Options o;
  o.scene = "start";
  o.width = 640;
  o.height = 360;
  o.start_frames = 0;
  GameHarness g(o);
  ScriptedRun run(g.app(), std::move(steps));
  std::vector<std::string> pictures;
  for (int guard = 0; guard < 5000; ++guard) {
    ScriptedRun::Next n = run.Advance();
    if (n == ScriptedRun::Next::Frame) g.app().Frame(1.0f / 60);
    if (n == ScriptedRun::Next::Done || n == ScriptedRun::Next::Failed) break;
    if (n != ScriptedRun::Next::Picture) continue;
    pictures.push_back(run.name());
    creation* first = g.FirstCreation();
    ASSERT_NE(first, nullptr);
    Object* root = first->root_cube_inst.Get();
    Object* placed = g.scene().Find("creation/cube");
    if (run.name() == "editor") {
      EXPECT_EQ(g.mode(), "building");
      ASSERT_NE(placed, nullptr) << "the block is placed";
      EXPECT_NEAR((placed->position() - (root->position() + Vec3{0, 1, 0})).Length(), 0, 1e-3) << "on top";
    } else if (run.name() == "play") {
      Object* leave = FindInScene(g.scene(), "constructor/controls/leave");
      EXPECT_TRUE(leave && leave->active_in_hierarchy()) << "play mode";
    }
  }
  EXPECT_EQ(run.error(), "");
  EXPECT_EQ(pictures, (std::vector<std::string>{"editor", "play"}));
}

}  // namespace
}  // namespace bm
