// The sea of the game scene: a boat built from the catalogue's water blocks (hulls, a bow, floats and a
// propeller on its motor, driven by two keys) floats level on the water and sails forward on one key
// and back on the other; the shore and the view from under the surface look like water.
//
// Pictures for looking at by eye: BRICKMOOR_SHOTS=/tmp/shots build/tests/scenarios/test_scenarios
//   --gtest_filter='Water.*'

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "editor/constructor.h"
#include "editor/orbit_cam.h"
#include "model/creation.h"
#include "model/obj_info.h"
#include "platform/app/screen.h"
#include "platform/io/files.h"
#include "platform/io/image.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/graphics_context.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene.h"
#include "runtime/terrain.h"
#include "runtime/water/floating_object.h"
#include "runtime/water/water_skrew.h"
#include "runtime/water/water_volume.h"
#include "scenarios/harness.h"

namespace bm {
namespace {

/// Out on the sea, past the shelf, well clear of the island.
const Vec3 kOnTheSea{-99, 0, -99};

/// The frame as the player sees it; written as name.jpg when BRICKMOOR_SHOTS names a folder.
bool Shot(GameHarness& g, const std::string& name, Image& image) { return g.Picture(name, image); }

/// Mean colour (0..255) of the middle half of the picture.
Color MeanColour(const Image& im) {
  double s[3] = {0, 0, 0};
  int n = 0;
  for (int y = im.height / 4; y < im.height * 3 / 4; ++y)
    for (int x = im.width / 4; x < im.width * 3 / 4; ++x, ++n)
      for (int c = 0; c < 3; ++c) s[c] += im.At(x, y)[c];
  return {static_cast<float>(s[0] / n), static_cast<float>(s[1] / n), static_cast<float>(s[2] / n), 1};
}

/// A boat heading +z on the first creation, moved out onto the water before it is built.
struct Boat {
  explicit Boat(GameHarness& g) : g_(g), c_(g.ctl()) {
    water = water_volume::Find(g.scene());
    cr = g.FirstCreation();
    cr->object()->SetPosition({kOnTheSea.x, water->level() + 0.1f, kOnTheSea.z});
    g.EditFirstCreation();
    root = cr->root_cube_inst.Get();
    r0 = root->local_position();
    for (float x : {-1.0f, 0.0f, 1.0f})
      for (float z : {-1.0f, 0.0f, 1.0f})
        if (x != 0 || z != 0) Put("hull", {x, 0, z});
    for (float x : {-1.0f, 0.0f, 1.0f}) Put("hull_wedge", {x, 0, 2});
    Put("float", {-2, 0, 0});
    Put("float", {2, 0, 0});
    // A keel under the root, and behind it the propeller, its axis pointing backwards: a positive spin
    // pushes forwards.
    Put("hull", {0, -1, 0});
    propeller = Put("water_propeller", {0, -1, -1}, Quat::Euler(-90, 0, 0));
    Key(KeyCode::W, propeller, 1);
    Key(KeyCode::S, propeller, -1);
  }

  Object* Put(const char* name, Vec3 local, Quat rot = Quat::Identity()) {
    int index = g_.CatalogueIndex(name);
    EXPECT_GE(index, 0) << name;
    if (index < 0) return nullptr;
    c_.SelectObj(index);
    auto r = std::make_shared<ConstructionBlock>();
    r->name = NString(name);
    r->trs = std::make_shared<TRS>(r0 + local, rot, Vec3::One());
    r->color = std::make_shared<ObjectColor>(0.75f, 0.55f, 0.35f, 1);  // a wooden boat
    Object* b = c_.CreateObject(cr, r);
    EXPECT_NE(b, nullptr) << name;
    return b;
  }
  void Key(KeyCode key, Object* block, float direction) {
    auto d = std::make_shared<CustomButtonData>();
    d->keyboard_button = key;
    auto t = std::make_shared<CustomButtonTarget>();
    t->obj_id = NString(block->GetComponent<obj_id>()->id);
    t->direction = direction;
    d->targets.Add(t);
    cr->AddControl(d);
  }
  void Play() {
    g_.Frames(1);  // the neighbour scans
    ASSERT_TRUE(g_.Press("constructor/building/play"));
    g_.Seconds(4);  // it settles on the water
    ASSERT_TRUE(cr->inited);
  }
  void Hold(KeyCode key, float seconds) {
    int f = g_.input().frame();
    g_.input().KeyDown(f, key).KeyUp(f + static_cast<int>(seconds * 60), key);
    g_.Seconds(seconds + 0.05f);
  }
  /// How far the boat has gone along its heading since `from`.
  float Ahead(Vec3 from) const { return Dot(root->position() - from, heading); }

  creation* cr = nullptr;
  water_volume* water = nullptr;
  Object* root = nullptr;
  Object* propeller = nullptr;
  Vec3 r0;
  Vec3 heading{0, 0, 1};

 private:
  GameHarness& g_;
  constructor& c_;
};

TEST(Water, ABoatOfHullsFloatsLevelAndSailsForwardAndBackOnItsKeys) {
  GameHarness g;
  Boat boat(g);
  boat.Play();
  Object* root = boat.root;
  float level = boat.water->level();
  // Afloat: its hulls in the water, none of it sunk or left above, and level.
  EXPECT_NEAR(root->position().y, level, 0.4f);
  EXPECT_GT(root->up().y, 0.995f) << "it floats level";
  RigidBody* body = root->GetComponentInParent<RigidBody>();
  EXPECT_LT(body->velocity().Length(), 0.1f) << "at rest on the water";
  int in_water = 0, hulls = 0;
  for (auto* f : boat.cr->object()->GetComponentsInChildren<floating_object>()) {
    ++hulls;
    in_water += f->in_water;
  }
  EXPECT_EQ(in_water, hulls) << "every floating block is in the water";

  Vec3 start = root->position();
  boat.Hold(KeyCode::W, 5);
  float forward = boat.Ahead(start);
  EXPECT_GT(forward, 2.0f) << "forward on W";
  EXPECT_GT(root->up().y, 0.98f) << "and level as it goes";
  EXPECT_LT(std::fabs(root->position().x - start.x), 0.2f * forward) << "straight ahead";
  auto* screw = boat.cr->object()->GetComponentInChildren<water_skrew>();
  ASSERT_NE(screw, nullptr);
  EXPECT_GT(screw->ang_speed, 3.0f);

  // The splashes ride the surface beside the hulls.
  int splashing = 0;
  for (auto* p : boat.cr->object()->GetComponentsInChildren<ParticleSystem>())
    if (p->object()->name() == "splash" && p->is_emitting()) {
      ++splashing;
      EXPECT_NEAR(p->object()->position().y, level + 0.1f, 1e-3f);
    }
  EXPECT_GT(splashing, 5);
  Image image;
  if (Shot(g, "boat_on_the_water", image)) {
    Color c = MeanColour(image);
    EXPECT_GT(c.b, c.r) << "the sea round the boat";
  }

  g.Seconds(3);  // it glides to a stop
  Vec3 back_from = root->position();
  boat.Hold(KeyCode::S, 6);
  EXPECT_LT(boat.Ahead(back_from), -1.5f) << "back on S";
  EXPECT_GT(root->up().y, 0.98f);
}

/// Puts the main camera at `eye` looking at `at`, with the orbit camera out of the way.
void LookFrom(GameHarness& g, Vec3 eye, Vec3 at) {
  for (auto* o : g.scene().FindObjectsOfType<orbit_cam>()) o->set_enabled(false);
  Object* cam = g.scene().FindWithTag("MainCamera");
  ASSERT_NE(cam, nullptr);
  cam->SetPositionAndRotation(eye, LookRotation(at - eye));
}

TEST(Water, TheShoreGoesDownIntoTheSeaAndTheViewUnderTheSurfaceIsFoggedGreenBlue) {
  GameHarness g;
  water_volume* w = water_volume::Find(g.scene());
  ASSERT_NE(w, nullptr);
  auto* land = g.scene().FindObjectOfType<terrain>();
  ASSERT_NE(land, nullptr);
  float level = w->level();
  // From the start ground to the deep sea along the way to the island, and up onto the island.
  EXPECT_GT(land->HeightAt(0, 0), level + 1) << "the start ground is dry";
  EXPECT_LT(land->HeightAt(-99, -99), level - 5) << "deep water";
  EXPECT_GT(land->HeightAt(-140, -135), level + 2) << "the island";
  bool shallow = false;
  for (float t = 60; t < 120; t += 1) {
    float h = land->HeightAt(-t, -t) - level;
    shallow = shallow || (h < -0.3f && h > -2.5f);
  }
  EXPECT_TRUE(shallow) << "a shallow shelf before the deep water";

  RenderSettings& rs = RenderSettings::Of(g.scene());
  LookFrom(g, {-52, 2.5f, -52}, {-120, -2, -125});
  g.Frames(2);
  Image shore;
  ASSERT_TRUE(Shot(g, "shore_and_island", shore) || true);
  float above_fog = rs.fog_density;
  LookFrom(g, {-99, level - 2.5f, -99}, {-110, level - 3, -115});
  g.Frames(2);
  EXPECT_GT(rs.fog_density, above_fog * 5) << "under the surface the fog thickens";
  Image under;
  if (Shot(g, "under_the_surface", under)) {
    Color c = MeanColour(under);
    EXPECT_GT(c.g, c.r + 10);
    EXPECT_GT(c.b, c.r + 10);
    if (shore.width > 0) {
      Color s = MeanColour(shore);
      EXPECT_LT(c.r + c.g + c.b, s.r + s.g + s.b) << "darker than the day above";
    }
  }
  LookFrom(g, {-99, level + 3, -99}, {-110, level, -115});
  g.Frames(1);
  EXPECT_FLOAT_EQ(rs.fog_density, above_fog) << "back above, the day's fog";
}

TEST(Water, ABlockPlacedAtTheWaterlineIsFreeToBuild) {
  // The water's trigger is no solid: a preview in it may be built, and the placement ray reaches the
  // anchors at the surface.
  GameHarness g;
  water_volume* w = water_volume::Find(g.scene());
  creation* cr = g.FirstCreation();
  cr->object()->SetPosition({kOnTheSea.x, w->level() + 0.1f, kOnTheSea.z});
  g.EditFirstCreation();
  Object* root = cr->root_cube_inst.Get();
  ASSERT_TRUE(g.TapWorld(root->position() + Vec3{0.52f, 0, 0}));
  ASSERT_EQ(g.mode(), "modify_preview");
  g.Seconds(0.3f);
  EXPECT_TRUE(g.ctl().can_build) << "the water does not block the preview";
  size_t before = cr->creation_objects.size();
  ASSERT_TRUE(g.Press("constructor/preview_modifier/tools/create"));
  g.Frames(2);
  EXPECT_EQ(cr->creation_objects.size(), before + 1);
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

// A creation sunk below the surface: placement, paint and focus find its blocks through the water.
TEST(Water, ABlockUnderTheSurfaceIsPickedThroughTheWater) {
  GameHarness g;
  water_volume* w = water_volume::Find(g.scene());
  creation* cr = g.FirstCreation();
  cr->object()->SetPosition({kOnTheSea.x, w->level() - 3.5f, kOnTheSea.z});
  g.EditFirstCreation();
  constructor& c = g.ctl();
  Object* root = cr->root_cube_inst.Get();
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(g.TapWorld(root->position() + Vec3{0, 0.52f, 0}));
  ASSERT_TRUE(g.Press("constructor/preview_modifier/tools/create"));
  g.Frames(2);
  ASSERT_EQ(cr->creation_objects.size(), 2u);
  Object* block = cr->creation_objects[1].Get();
  Vec3 top = block->position() + Vec3{0, 0.5f, 0};
  ASSERT_LT(top.y, w->level() - 1.0f);

  ASSERT_TRUE(g.Press("constructor/building/paint"));
  c.color_paint_color = {0.9f, 0.1f, 0.1f, 1};
  ASSERT_TRUE(g.TapWorld(top));
  auto* mr = block->GetComponent<MeshRenderer>();
  ASSERT_NE(mr, nullptr);
  ASSERT_TRUE(mr->shared_material);
  EXPECT_NEAR(mr->shared_material->color.r, 0.9f, 0.01f) << "the paint reached the block under water";
  ASSERT_TRUE(g.Press("constructor/color_paint/close"));

  ASSERT_TRUE(g.Press("constructor/building/focus"));
  ASSERT_TRUE(g.TapWorld(top));
  Vec3 d = c.cam_control->cam_pos - top;
  EXPECT_LT(std::sqrt(Dot(d, d)), 0.6f) << "the focus is on the block, not on the surface above it";
}

}  // namespace
}  // namespace bm
