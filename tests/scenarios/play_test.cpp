// Playing a creation: the play action under the shade, the automatic save, the play panel, the camera
// lock, leaving and replaying.

#include <gtest/gtest.h>

#include <filesystem>

#include "editor/constructor.h"
#include "editor/object_nebrhods.h"
#include "editor/orbit_cam.h"
#include "platform/physics/rigid_body.h"
#include "platform/io/settings.h"
#include "platform/render/camera.h"
#include "platform/scene/scene.h"
#include "runtime/creation.h"
#include "scenarios/harness.h"

namespace fs = std::filesystem;

namespace bm {
namespace {

TEST(PlayMode, PlayingSavesFirstThenShowsTheControlsAndFollowsTheCreation) {
  GameHarness g;
  constructor& c = g.ctl();
  creation* cr = g.scene().FindObjectOfType<creation>();
  c.SelectCreationForEdit(cr);
  g.Seconds(1);
  ASSERT_TRUE(g.Press("constructor/building/play"));
  // The shade covers the work; nothing else has happened yet.
  EXPECT_TRUE(g.Shown("creation_init_shade"));
  g.Seconds(0.2f);
  EXPECT_FALSE(g.Shown("creation_init_shade"));
  EXPECT_TRUE(g.Shown("controls"));
  EXPECT_FALSE(g.Shown("constructor"));
  EXPECT_EQ(g.mode(), "wait");
  // Autosave is on at the first start: the construction was saved under a generated name.
  std::string name = cr->creation_data->name.str();
  ASSERT_FALSE(name.empty());
  EXPECT_TRUE(fs::exists(fs::path(c.save_folder_name) / name / (name + ".qm2")));
  // Assembled: bodies made, anchors gone.
  EXPECT_TRUE(cr->inited);
  EXPECT_FALSE(cr->object()->GetComponentsInChildren<RigidBody>().empty());
  g.Frames(1);
  EXPECT_TRUE(cr->object()->GetComponentsInChildren<anhor>(true).empty());
  orbit_cam* cam = g.scene().FindObjectOfType<orbit_cam>();
  EXPECT_TRUE(cam->folow);
  EXPECT_EQ(cam->target.Get(), cr->root_cube_inst.Get());

  ASSERT_TRUE(g.Press("controls/cam_folow"));
  EXPECT_FALSE(cam->folow);
  ASSERT_TRUE(g.Press("controls/cam_folow"));
  EXPECT_TRUE(cam->folow);

  ASSERT_TRUE(g.Press("controls/leave"));
  EXPECT_FALSE(g.Shown("controls"));
  EXPECT_TRUE(g.Shown("creations"));
  EXPECT_FALSE(cam->folow);
  Camera* main = Camera::main();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->enabled());
  // Replaying shows the panel again without a second assembly.
  size_t bodies = cr->object()->GetComponentsInChildren<RigidBody>().size();
  c.SelectCreationForEdit(cr);
  EXPECT_TRUE(g.Shown("creation_edit_control"));
  ASSERT_TRUE(g.Press("creation_edit_control/frame/play"));
  EXPECT_TRUE(g.Shown("controls"));
  EXPECT_EQ(cr->object()->GetComponentsInChildren<RigidBody>().size(), bodies);
  // Editing it rebuilds the blocks from the record.
  ASSERT_TRUE(g.Press("controls/leave"));
  c.SelectCreationForEdit(cr);
  ASSERT_TRUE(g.Press("creation_edit_control/frame/edit"));
  g.Frames(2);
  EXPECT_FALSE(cr->inited);
  EXPECT_EQ(g.mode(), "building");
}

TEST(PlayMode, WithAutosaveOffNothingIsWritten) {
  GameHarness g;
  constructor& c = g.ctl();
  ASSERT_TRUE(g.Press("creations/settings"));
  ASSERT_TRUE(g.Press("settings_window/autosave"));
  ASSERT_TRUE(g.Press("settings_window/close"));
  EXPECT_EQ(Settings::Get().GetInt("Autosave", 1), 0);
  c.SelectCreationForEdit(g.scene().FindObjectOfType<creation>());
  g.Frames(2);
  c.InitCreation();
  g.Seconds(0.2f);
  std::error_code ec;
  EXPECT_TRUE(fs::is_empty(c.save_folder_name, ec));
}

TEST(PlayMode, ThePlayActionWithoutACreationDoesNothing) {
  GameHarness g;
  g.ctl().InitCreation();
  g.Frames(1);
  EXPECT_FALSE(g.Shown("creation_init_shade"));
}

}  // namespace
}  // namespace bm
