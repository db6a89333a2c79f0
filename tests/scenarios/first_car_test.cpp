// A new player's first car, the way the desktop game is played: a new creation, a body of cubes and
// four wheels from the catalogue, one key for all the wheels, a drive, a save, and the save in the list.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor/constructor.h"
#include "editor/orbit_cam.h"
#include "editor/ui_glue.h"
#include "model/creation.h"
#include "model/obj_info.h"
#include "model/object_nebrhods.h"
#include "platform/input/input.h"
#include "platform/scene/scene.h"
#include "scenarios/harness.h"

namespace bm {
namespace {

constexpr const char* kCreate = "constructor/preview_modifier/tools/create";
constexpr const char* kSaves = "save_load_gui/load/window/window_frame/scroll/list";

// The first tile of a catalogue category, picked as a player does: the category, the tile, back.
bool PickFirstTile(GameHarness& g, const std::string& category) {
  std::string list = "constructor/building/objs_list/" + category + "/list";
  if (!g.Press("constructor/building/objs_list/categories/" + category)) return false;
  Object* l = g.Find(list);
  if (!l || l->child_count() == 0) return false;
  bool picked = g.Press(list + "/" + l->child(0)->name());
  return g.Press("constructor/building/objs_list/back") && picked;
}

// The anchor of `block` on its side facing world direction `side` (a placed block is turned as its
// anchor was, so its own face names say nothing of the world).
Object* AnchorToward(Object* block, Vec3 side) {
  if (!block) return nullptr;
  for (anhor* a : block->GetComponentsInChildren<anhor>()) {
    Vec3 out = a->object()->position() - block->position();
    if (a->object()->parent() == block && Dot(out, side) > 0.9f) return a->object();
  }
  return nullptr;
}

// Taps the anchor of `block` toward `side`, with the camera turned to look at that side as a player
// turns it to reach it, and presses create; the block placed, or null. A tap that lands on another
// anchor is cancelled and tried from the opposite view.
Object* PlaceOn(GameHarness& g, Object* block, Vec3 side) {
  Object* a = AnchorToward(block, side);
  if (!a) return nullptr;
  constructor& c = g.ctl();
  orbit_cam& cam = *g.scene().FindObjectOfType<orbit_cam>();
  Vec3 out = a->position() - block->position();
  float yaw = std::atan2(out.x, out.z) * 57.2958f;
  for (float turn : {180.0f, 0.0f}) {
    cam.angle_vector = Vec3{8, yaw + turn, 0} / cam.speed_rotation;
    g.Seconds(1);
    if (!g.TapWorld(block->position() + out * 0.52f) || g.mode() != "modify_preview") continue;
    Object* preview = c.object_preview.Get();
    Vec3 off = preview ? preview->position() - a->position() : Vec3{9, 9, 9};
    if (Dot(off, off) > 1e-4f) {
      g.Press("constructor/preview_modifier/tools/cancel");
      continue;
    }
    creation* cr = c.cur_creation.Get();
    size_t before = cr->creation_objects.size();
    if (!g.Press(kCreate)) return nullptr;
    g.Frames(2);
    return cr->creation_objects.size() > before ? cr->creation_objects.back().Get() : nullptr;
  }
  return nullptr;
}

Object* RowNamed(GameHarness& g, const std::string& name) {
  Object* l = g.Find(kSaves);
  for (size_t i = 0; l && i < l->child_count(); ++i)
    if (!l->child(i)->destroy_pending() && GetUiText(l->child(i)->Find("name")) == name) return l->child(i);
  return nullptr;
}

TEST(FirstCar, BuiltFromTheCatalogueGivenAKeyDrivenStraightSavedAndListed) {
  GameHarness g;
  constructor& c = g.ctl();
  c.is_pc_input = true;
  // A new creation on the ground beside the others, opened for building from its floating button.
  size_t creations = g.scene().FindObjectsOfType<creation>().size();
  ASSERT_TRUE(g.Press("creations/new"));
  ASSERT_TRUE(g.TapWorld({8, 0, 6}));
  ASSERT_TRUE(g.Press("create_new_creation/tools/create"));
  g.Frames(2);
  auto all = g.scene().FindObjectsOfType<creation>();
  ASSERT_EQ(all.size(), creations + 1);
  creation* car = all.back();
  c.SelectCreationForEdit(car);
  g.Seconds(2);
  ASSERT_EQ(g.mode(), "building");
  Object* root = car->root_cube_inst.Get();

  // The body: the starting block and two cubes behind it; wheels on both sides of its two ends.
  ASSERT_TRUE(PickFirstTile(g, "cubes"));
  Object* middle = PlaceOn(g, root, {0, 0, 1});
  Object* back = PlaceOn(g, middle, {0, 0, 1});
  ASSERT_TRUE(middle && back);
  ASSERT_TRUE(PickFirstTile(g, "wheels"));
  std::vector<Object*> wheels;
  for (Object* end : {root, back})
    for (float side : {1.0f, -1.0f}) {
      wheels.push_back(PlaceOn(g, end, {side, 0, 0}));
      ASSERT_NE(wheels.back(), nullptr) << side;
      EXPECT_EQ(wheels.back()->name(), "wheel");
    }
  ASSERT_EQ(car->record().blocks.size(), 6u);

  // One key, W, for the four wheels: the controls, a button, the key, the wheels tapped, next, next.
  ASSERT_TRUE(g.Press("constructor/building/controls"));
  ASSERT_TRUE(g.Press("constructor/controls/main/button"));
  ASSERT_EQ(g.mode(), "create_pc_button_input");
  g.input().KeyPress(g.input().frame(), KeyCode::W);
  g.Frames(3);
  ASSERT_EQ(g.mode(), "create_button_objs");
  orbit_cam& cam = *g.scene().FindObjectOfType<orbit_cam>();
  cam.angle_vector = Vec3{85, 0, 0} / cam.speed_rotation;  // from above, every wheel in sight
  g.Seconds(1);
  for (Object* w : wheels) EXPECT_TRUE(g.TapWorld(w->position()));  // the axle, lit for picking
  ASSERT_TRUE(g.Press("constructor/controls/create_button/chose_objects/next"));
  // Every wheel starts at +1; the wheels of one side point their axles the other way, so their arrows
  // are turned round, as the step's hint says, or the car would spin on the spot.
  ASSERT_EQ(g.mode(), "change_directions");
  for (size_t i = 1; i < wheels.size(); i += 2) {
    auto* mark = wheels[i]->GetComponentInChildren<indicator>(true);
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(g.TapWorld(mark->object()->position()));
  }
  ASSERT_TRUE(g.Press("constructor/controls/create_button/chose_objects_directions/next"));
  ASSERT_TRUE(g.Press("constructor/controls/main/close"));
  ASSERT_EQ(car->record().custom_buttons.size(), 1u);
  EXPECT_EQ(car->record().custom_buttons[0]->keyboard_button, KeyCode::W);
  ASSERT_EQ(car->record().custom_buttons[0]->targets.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(car->record().custom_buttons[0]->targets[i]->direction, i % 2 ? -1 : 1) << i;

  // Played and driven: the car goes straight along its body under the key, not round on the spot.
  ASSERT_TRUE(g.Press("constructor/building/play"));
  g.Seconds(1.5f);
  ASSERT_TRUE(car->inited);
  Vec3 from = root->position();
  Vec3 heading = root->forward();
  int f = g.input().frame();
  g.input().KeyDown(f, KeyCode::W).KeyUp(f + 180, KeyCode::W);
  g.Seconds(3.2f);
  Vec3 moved = root->position() - from;
  moved.y = 0;
  float along = std::abs(Dot(moved, Vec3{heading.x, 0, heading.z}));
  EXPECT_GT(along, 2.0f) << "it hardly moved";
  float turned = std::acos(std::min(1.0f, Dot(root->forward(), heading))) * 57.2958f;
  EXPECT_LT(turned, 20.0f) << "the wheels of the two sides turn against each other";

  // Left, edited again, saved under a name, and found in the list of saves.
  ASSERT_TRUE(g.Press("controls/leave"));
  c.SelectCreationForEdit(car);
  ASSERT_TRUE(g.Press("creation_edit_control/frame/edit"));
  g.Frames(3);
  ASSERT_TRUE(g.Press("constructor/building/save"));
  SetUiInputText(g.Find("save_load_gui/save/window/window_frame/name"), "My car");
  c.SaveNameInput("My car");
  ASSERT_TRUE(g.Press("save_load_gui/save/window/window_frame/ok"));
  EXPECT_TRUE(g.Shown("saved_notice"));
  ASSERT_TRUE(g.Press("constructor/building/load"));
  EXPECT_NE(RowNamed(g, "My car"), nullptr);
}

}  // namespace
}  // namespace bm
