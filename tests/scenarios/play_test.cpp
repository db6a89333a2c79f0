// Playing a creation: the play action under the shade, the automatic save, the play panel, the camera
// lock, leaving and replaying.

#include <gtest/gtest.h>

#include <filesystem>

#include "editor/constructor.h"
#include "editor/orbit_cam.h"
#include "model/creation.h"
#include "model/obj_info.h"
#include "model/object_nebrhods.h"
#include "platform/io/settings.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/scene/scene.h"
#include "runtime/object_control.h"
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
  std::string name = cr->record().name.str();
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
  size_t blocks = cr->record().blocks.size();
  ASSERT_TRUE(g.Press("creation_edit_control/frame/edit"));
  g.Frames(2);
  EXPECT_FALSE(cr->inited);
  EXPECT_EQ(g.mode(), "building");
  EXPECT_EQ(cr->record().blocks.size(), blocks);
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

namespace bm {
namespace {

// A hinge with a block on its moving part, placed as a player does, saved into the record and rebuilt
// from it (every block scans for neighbours in the same frame then): it must still turn when played.
TEST(PlayMode, AHingeRebuiltFromItsRecordStillTurns) {
  GameHarness g;
  constructor& c = g.ctl();
  creation* cr = g.scene().FindObjectOfType<creation>();
  c.SelectCreationForEdit(cr);
  g.Seconds(2);
  int hinge = g.CatalogueIndex("hinge");
  ASSERT_GE(hinge, 0);
  Object* root = cr->root_cube_inst.Get();
  c.SelectObj(hinge);
  ASSERT_TRUE(g.TapWorld(root->position() + Vec3{0, 0.52f, 0}));
  ASSERT_TRUE(g.Press("constructor/preview_modifier/tools/create"));
  g.Frames(1);
  Object* h = cr->creation_objects.back().Get();
  Object* top = h->Find("part/anhor_py");
  ASSERT_NE(top, nullptr);
  c.SelectObj(0);
  ASSERT_TRUE(g.TapWorld(top->position() + Vec3{0, -0.48f, 0}));
  ASSERT_EQ(g.mode(), "modify_preview");
  ASSERT_TRUE(g.Press("constructor/preview_modifier/tools/create"));
  g.Frames(1);
  ASSERT_EQ(cr->record().blocks.size(), 2u);

  auto rebuilt = std::make_shared<ConstructionSave>(cr->record());
  c.CreateCreation(cr, rebuilt);
  g.Frames(2);
  ASSERT_EQ(cr->record().blocks.size(), 2u);
  cr->InitCreation();
  g.Frames(1);
  // The hinge joins two bodies: the root side and the moving side with the block on it.
  EXPECT_EQ(cr->object()->GetComponentsInChildren<RigidBody>().size(), 2u);
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

// A car (loaded as a construction: a root block, two axle blocks and four wheels on their anchors' poses)
// given a key control, played and driven with the key.
TEST(PlayMode, ACarDrivesOnItsKey) {
  GameHarness g;
  constructor& c = g.ctl();
  g.EditFirstCreation();
  creation* cr = g.FirstCreation();
  Object* root = cr->root_cube_inst.Get();
  auto place = [&](const char* name, Vec3 local, Quat rot) {
    int index = g.CatalogueIndex(name);
    if (index < 0) return static_cast<Object*>(nullptr);
    c.SelectObj(index);
    auto r = std::make_shared<ConstructionBlock>();
    r->name = NString(name);
    r->trs = std::make_shared<TRS>(local, rot, Vec3::One());
    r->color = std::make_shared<ObjectColor>(0.8f, 0.3f, 0.2f, 1);
    return c.CreateObject(cr, r);
  };
  Vec3 r0 = root->local_position();
  std::vector<Object*> wheels;
  for (float z : {1.0f, -1.0f}) {
    ASSERT_NE(place("cube", r0 + Vec3{0, 0, z}, Quat::Identity()), nullptr);
    // Standing on the axle cube's side faces, as the side anchors turn them.
    wheels.push_back(place("wheel", r0 + Vec3{1, 0, z}, Quat::Euler(0, 0, -90)));
    wheels.push_back(place("wheel", r0 + Vec3{-1, 0, z}, Quat::Euler(0, 0, 90)));
  }
  g.Frames(1);  // the neighbour scans
  for (Object* w : wheels) ASSERT_NE(w, nullptr);
  // One key control, W, driving every wheel forwards (the left ones turn the other way about their axis).
  auto control = std::make_shared<CustomButtonData>();
  control->keyboard_button = KeyCode::W;
  for (Object* w : wheels) {
    auto t = std::make_shared<CustomButtonTarget>();
    t->obj_id = NString(w->GetComponent<obj_id>()->id);
    t->direction = w->up().x > 0 ? 1 : -1;  // the axle: the wheel's up axis
    control->targets.Add(t);
  }
  cr->AddControl(control);

  ASSERT_TRUE(g.Press("constructor/building/play"));
  g.Seconds(1.5f);  // assembled; it settles on its wheels
  ASSERT_TRUE(cr->inited);
  Vec3 from = root->position();
  int f = g.input().frame();
  g.input().KeyDown(f, KeyCode::W).KeyUp(f + 180, KeyCode::W);
  g.Seconds(3.2f);
  Vec3 moved = root->position() - from;
  EXPECT_GT(std::sqrt(moved.x * moved.x + moved.z * moved.z), 2.0f);
  EXPECT_GT(root->up().y, 0.9f) << "it stays on its wheels";
}

}  // namespace
}  // namespace bm
