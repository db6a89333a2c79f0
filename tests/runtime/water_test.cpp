// Water, measured on real bodies in a real physics world: a floating block settles as deep as its
// density says, shares its push over its voxels as far as each is under the surface, gets nothing and
// keeps its drags outside the water; the water's trigger tells blocks they are in it; propellers push
// with the sense of their spin; air thrusters stop in water and water jets work only there; a camera's
// fog changes as it crosses the surface.

#include <cmath>

#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/scene/registry.h"
#include "runtime/blocks/propulsion.h"
#include "runtime/creation_fixture.h"
#include "runtime/water/floating_object.h"
#include "runtime/water/inside_collider.h"
#include "runtime/water/underwater_effect.h"
#include "runtime/water/water_effect.h"
#include "runtime/water/water_skrew.h"
#include "runtime/water/water_trigger.h"
#include "runtime/water/water_volume.h"

namespace bm::test {
namespace {

constexpr float kStep = 0.02f;

class WaterTest : public CreationTest {
 protected:
  PhysicsWorld& world() { return scene().Service<PhysicsWorld>(); }

  /// The water: its surface at `level`, its trigger 40 deep and 400 wide below it.
  water_volume* Water(float level = 0) {
    Object* w = scene().CreateObject("water");
    w->set_tag(kWaterVolumeTag);
    w->SetPosition({0, level, 0});
    auto* v = w->AddComponent<water_volume>();
    Object* inside = scene().CreateObject("inside");
    inside->SetParent(w, false);
    auto* box = inside->AddComponent<BoxCollider>();
    box->is_trigger = true;
    box->center = {0, -20, 0};
    box->size = {400, 40, 400};
    inside->AddComponent<water_trigger>();
    return v;
  }

  /// A loose block (a unit cube unless told) with a body whose mass is the block's own, floating as its
  /// density says.
  floating_object* Cube(Vec3 at, float density, float mass = 1, Vec3 size = Vec3::One()) {
    Object* o = scene().CreateObject("cube");
    o->SetPosition(at);
    o->AddComponent<BoxCollider>()->size = size;
    o->AddComponent<object_nebrhods>()->mass = mass;
    auto* b = o->AddComponent<RigidBody>();
    b->mass = mass;
    auto* f = o->AddComponent<floating_object>();
    f->density = density;
    f->InitFloattingObject();
    return f;
  }

  void Steps(uint64_t n) {
    uint64_t until = world().step_count() + n;
    while (world().step_count() < until) Frames(1);
  }
  /// The world force on a body over the next `n` steps, beside gravity, from its change of velocity.
  Vec3 ForceOn(RigidBody* b, uint64_t n = 3) {
    Vec3 v0 = b->velocity();
    uint64_t s0 = world().step_count();
    Steps(n);
    float t = static_cast<float>(world().step_count() - s0) * kStep;
    Vec3 g = b->use_gravity ? world().gravity() : Vec3{};
    return (b->velocity() - v0 - g * t) * (b->mass / t);
  }
};

// ---- the inside of a collider ----

struct InsideCase {
  const char* name;
  const char* shape;  ///< box, sphere, capsule, wedge (a convex mesh)
  Vec3 scale;
  Quat turn;
  Vec3 local_point;  ///< in the object's unscaled frame
  bool inside;
};

class InsideTest : public WaterTest, public ::testing::WithParamInterface<InsideCase> {};

TEST_P(InsideTest, PointsInsideAndOutOfEachShape) {
  const InsideCase& c = GetParam();
  Object* o = scene().CreateObject("shape");
  o->SetPositionAndRotation({3, 2, -1}, c.turn);
  o->SetLocalScale(c.scale);
  Collider* col = nullptr;
  std::string s = c.shape;
  if (s == "box") {
    auto* b = o->AddComponent<BoxCollider>();
    b->size = {1, 2, 0.5f};
    b->center = {0, 0.5f, 0};
    col = b;
  } else if (s == "sphere") {
    auto* sp = o->AddComponent<SphereCollider>();
    sp->radius = 0.5f;
    col = sp;
  } else if (s == "capsule") {
    auto* cap = o->AddComponent<CapsuleCollider>();
    cap->radius = 0.25f;
    cap->height = 2;
    cap->direction = 2;
    col = cap;
  } else {
    // The wedge of the catalogue: its slope rises from the front bottom edge (-z) to the back top (+z).
    auto* m = o->AddComponent<MeshCollider>();
    m->convex = true;
    m->SetMesh({{-0.5f, -0.5f, -0.5f},
                {0.5f, -0.5f, -0.5f},
                {-0.5f, -0.5f, 0.5f},
                {0.5f, -0.5f, 0.5f},
                {-0.5f, 0.5f, 0.5f},
                {0.5f, 0.5f, 0.5f}},
               {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4, 0, 4, 5, 0, 5, 1, 0, 2, 4, 1, 5, 3});
    col = m;
  }
  Frames(1);
  EXPECT_EQ(PointInsideCollider(*col, o->TransformPoint(c.local_point)), c.inside);
}

const Quat kTilt = Quat::Euler(30, 45, 10);

INSTANTIATE_TEST_SUITE_P(
    Water, InsideTest,
    ::testing::Values(InsideCase{"box_centre", "box", {1, 1, 1}, kTilt, {0, 0.5f, 0}, true},
                      InsideCase{"box_near_top", "box", {1, 1, 1}, kTilt, {0.45f, 1.45f, 0.2f}, true},
                      InsideCase{"box_above_top", "box", {1, 1, 1}, kTilt, {0, 1.55f, 0}, false},
                      InsideCase{"box_past_thin_side", "box", {1, 1, 1}, kTilt, {0, 0.5f, 0.3f}, false},
                      InsideCase{"box_scaled_inside", "box", {1, 1, 2}, kTilt, {0, 0.5f, 0.24f}, true},
                      InsideCase{"box_scaled_outside", "box", {1, 1, 2}, kTilt, {0, 0.5f, 0.26f}, false},
                      InsideCase{"sphere_inside", "sphere", {1, 1, 1}, kTilt, {0.3f, 0.3f, 0.2f}, true},
                      InsideCase{"sphere_outside", "sphere", {1, 1, 1}, kTilt, {0.3f, 0.3f, 0.3f}, false},
                      InsideCase{
                          "sphere_grows_with_largest_scale", "sphere", {2, 1, 1}, Quat(), {0.3f, 0.3f, 0.3f}, true},
                      InsideCase{"capsule_on_its_axis", "capsule", {1, 1, 1}, kTilt, {0, 0, 0.95f}, true},
                      InsideCase{"capsule_past_its_cap", "capsule", {1, 1, 1}, kTilt, {0, 0, 1.05f}, false},
                      InsideCase{"capsule_beside_its_axis", "capsule", {1, 1, 1}, kTilt, {0.2f, 0.1f, -0.5f}, true},
                      InsideCase{"capsule_too_far_beside", "capsule", {1, 1, 1}, kTilt, {0.2f, 0.2f, -0.5f}, false},
                      InsideCase{"wedge_under_its_slope", "wedge", {1, 1, 1}, kTilt, {0, -0.1f, 0.3f}, true},
                      InsideCase{"wedge_above_its_slope", "wedge", {1, 1, 1}, kTilt, {0, 0.3f, -0.1f}, false},
                      InsideCase{"wedge_low_front", "wedge", {1, 1, 1}, kTilt, {0.3f, -0.4f, -0.3f}, true},
                      InsideCase{"wedge_scaled", "wedge", {1, 2, 1}, Quat(), {0, 0.4f, 0.45f}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- buoyancy ----

class SettleTest : public WaterTest, public ::testing::WithParamInterface<float> {};

TEST_P(SettleTest, AFloatingBlockSettlesAsDeepAsItsDensity) {
  // Two voxel layers: each layer's push grows linearly over its own height, so for a block floating
  // level the pushed volume is exactly the volume under water, and the voxel resolution adds no error.
  // (Tilted, the coarse grid would misjudge it by up to a quarter of a voxel's height.) What is left is
  // the settling itself: within 2 % of the block's height. The block is a slab twice as wide as it is
  // high, which floats flat at every density (a cube of density between about 0.2 and 0.8 tips over).
  float density = GetParam();
  Water(0);
  floating_object* f = Cube({0, 0.6f, 0}, density, 1, {2, 1, 2});
  f->dragInWater = f->angularDragInWater = 4;  // settles sooner; the drags do not move where it rests
  Seconds(15);
  RigidBody* b = f->object()->GetComponent<RigidBody>();
  float under = 0.5f - b->object()->position().y;  // of its unit height, the water at 0
  EXPECT_NEAR(under, density, 0.02f) << "in water " << f->in_water;
  EXPECT_LT(b->velocity().Length(), 0.05f);
  EXPECT_NEAR(f->immersion(), density, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Water, SettleTest, ::testing::Values(0.25f, 0.5f, 0.75f));

struct ShareCase {
  const char* name;
  float centre_y;  ///< of a unit cube, the surface at 0
  float push;      ///< of the whole push (its mass over its density, in water of density 1)
};

class ShareTest : public WaterTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(ShareTest, EachVoxelPushesAsFarAsItIsUnderWater) {
  const ShareCase& c = GetParam();
  world().SetGravity({0, -10, 0});
  Water(0);
  floating_object* f = Cube({0, c.centre_y, 0}, 0.5f, 2);
  ASSERT_EQ(f->voxels.size(), 8u);
  RigidBody* b = f->object()->GetComponent<RigidBody>();
  b->is_kinematic = false;
  Frames(1);
  // Held in place each step: only the water's push shows in the velocity.
  Vec3 total{};
  for (int i = 0; i < 3; ++i) {
    b->object()->SetPosition({0, c.centre_y, 0});
    b->SetVelocity({});
    b->SetAngularVelocity({});
    total += ForceOn(b, 1);
  }
  Vec3 got = total / 3;
  float whole = 2 / 0.5f * 10;  // N
  EXPECT_NEAR(got.y, c.push * whole, 0.02f * whole) << "in water " << f->in_water;
  EXPECT_NEAR(got.x, 0, 0.01f * whole);
  EXPECT_NEAR(got.z, 0, 0.01f * whole);
}

INSTANTIATE_TEST_SUITE_P(Water, ShareTest,
                         ::testing::Values(ShareCase{"above_the_trigger", 0.6f, 0},
                                           ShareCase{"bottom_at_the_surface", 0.499f, 0},
                                           // the lower voxels' centres at the surface: half their share
                                           ShareCase{"lower_voxels_half_under", 0.25f, 0.25f},
                                           ShareCase{"lower_layer_under", 0.0f, 0.5f},
                                           ShareCase{"upper_voxels_half_under", -0.25f, 0.75f},
                                           ShareCase{"fully_under", -0.5f, 1}, ShareCase{"deep", -5, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaterTest, OutsideTheTriggerNothingPushesAndTheDragsStayAsTheyWere) {
  Water(0);
  floating_object* f = Cube({0, 3, 0}, 0.5f);
  RigidBody* b = f->object()->GetComponent<RigidBody>();
  b->use_gravity = false;  // held still, so its own drag does not show
  b->drag = 0.1f;
  b->angular_drag = 0.2f;
  f->InitFloattingObject();
  f->dragInWater = 3;
  f->angularDragInWater = 4;
  Frames(1);
  EXPECT_FALSE(f->in_water);
  EXPECT_NEAR(ForceOn(b).y, 0, 0.01f);
  EXPECT_FLOAT_EQ(b->drag, 0.1f);
  EXPECT_FLOAT_EQ(b->angular_drag, 0.2f);
  // Under water the drags thicken with the depth; out of the trigger nothing touches them.
  b->object()->SetPosition({0, -2, 0});
  b->SetVelocity({});
  Steps(3);
  EXPECT_TRUE(f->in_water);
  EXPECT_NEAR(b->drag, 3, 1e-4f);
  EXPECT_NEAR(b->angular_drag, 4, 1e-4f);
  b->object()->SetPosition({0, 3, 0});
  Steps(3);
  EXPECT_FALSE(f->in_water);
  b->drag = 0.7f;
  b->angular_drag = 0.8f;
  b->SetVelocity({});
  EXPECT_NEAR(ForceOn(b).y, 0, 0.01f);
  EXPECT_FLOAT_EQ(b->drag, 0.7f);
  EXPECT_FLOAT_EQ(b->angular_drag, 0.8f);
}

TEST_F(WaterTest, WithoutVoxelsNothingPushes) {
  // A voxel as large as twice the block: 1 / 2 rounds to the even 0 voxels along each axis.
  Water(0);
  floating_object* f = Cube({0, -3, 0}, 0.5f);
  f->normalizedVoxelSize = 2;
  f->InitFloattingObject();
  EXPECT_TRUE(f->voxels.empty());
  RigidBody* b = f->object()->GetComponent<RigidBody>();
  b->use_gravity = false;
  Steps(2);
  EXPECT_TRUE(f->in_water);
  EXPECT_NEAR(ForceOn(b).Length(), 0, 1e-3f);
}

struct BadSettingsCase {
  const char* name;
  float density, voxel_size;
  size_t voxels;  ///< expected
  bool pushes;
};

class BadSettingsTest : public WaterTest, public ::testing::WithParamInterface<BadSettingsCase> {};

TEST_P(BadSettingsTest, ATemplatesNonsenseNeitherBlowsUpTheBodyNorHangs) {
  const BadSettingsCase& c = GetParam();
  Water(0);
  floating_object* f = Cube({0, -3, 0}, c.density);
  f->normalizedVoxelSize = c.voxel_size;
  f->InitFloattingObject();
  EXPECT_EQ(f->voxels.size(), c.voxels);
  RigidBody* b = f->object()->GetComponent<RigidBody>();
  b->use_gravity = false;
  Steps(2);
  Vec3 push = ForceOn(b);
  EXPECT_TRUE(std::isfinite(push.y));
  if (c.pushes) EXPECT_GT(push.y, 1);
  else EXPECT_NEAR(push.Length(), 0, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Water, BadSettingsTest,
                         ::testing::Values(BadSettingsCase{"density_zero", 0, 0.5f, 8, false},
                                           BadSettingsCase{"density_below_zero", -1, 0.5f, 8, false},
                                           BadSettingsCase{"voxel_size_zero", 0.5f, 0, 16 * 16 * 16, true},
                                           BadSettingsCase{"voxel_size_tiny", 0.5f, 1e-6f, 16 * 16 * 16, true},
                                           BadSettingsCase{"voxel_size_fine", 0.5f, 0.25f, 64, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the water blocks of the catalogue ----

TEST_F(WaterTest, TheCatalogueBlocksFindTheirVoxelsAtAssembly) {
  Object* hull = Place("hull", Root(), "anhor_pz");
  Object* bow = Place("hull_wedge", hull, "anhor_pz");
  Object* flt = Place("float", Root(), "anhor_px");
  Assemble();
  auto voxels = [](Object* o) { return o->GetComponentInChildren<floating_object>()->voxels.size(); };
  EXPECT_EQ(voxels(hull), 8u);
  EXPECT_EQ(voxels(flt), 8u) << "a capsule holds all eight centres of its grid";
  EXPECT_EQ(voxels(bow), 6u) << "the two under the bow's slope lie outside it";
  for (Object* o : {hull, bow, flt}) {
    auto* f = o->GetComponentInChildren<floating_object>();
    EXPECT_TRUE(f->inited);
    EXPECT_EQ(f->body.Get(), BodyOf(o));
  }
}

TEST_F(WaterTest, ADensityFromTheMeshIsTheBodysMassOverTheBlocksVolume) {
  Object* hull = Place("hull", Root(), "anhor_pz");
  auto* f = hull->GetComponent<floating_object>();
  f->calculateDensity = true;
  Assemble();
  // The hull's look is a unit box of planks.
  EXPECT_NEAR(f->density, BodyOf(hull)->mass / 1.0f, 1e-3f);
}

// ---- pushing blocks in and out of the water ----

struct JetCase {
  const char* name;
  const char* block;
  bool in_water;
  float push;  ///< N along the block's forward axis at full throttle
};

class JetTest : public WaterTest, public ::testing::WithParamInterface<JetCase> {};

TEST_P(JetTest, AirThrustersStopInWaterWaterJetsWorkOnlyThere) {
  const JetCase& c = GetParam();
  world().SetGravity({0, 0, 0});  // no weight, so no buoyancy either: only the thrust shows
  Water(c.in_water ? 20 : -20);
  Object* b = Place(c.block, Root(), "anhor_nz");
  Assemble();
  SendMessage(*b, "Move", 1.0f);
  Steps(3);
  RigidBody* body = BodyOf(b);
  // The water's drag would slow it; the thrust is what is measured.
  for (auto* f : cr->object()->GetComponentsInChildren<floating_object>()) f->dragInWater = 0;
  Steps(1);
  Vec3 f = ForceOn(body);
  EXPECT_NEAR(Dot(f, b->forward()), c.push, 0.03f * std::max(c.push, 10.0f));
  EXPECT_EQ(b->GetComponent<force>()->in_water, c.in_water) << "told by the water's trigger";
}

INSTANTIATE_TEST_SUITE_P(Water, JetTest,
                         ::testing::Values(JetCase{"thruster_in_air", "thruster", false, 40},
                                           JetCase{"thruster_in_water", "thruster", true, 0},
                                           JetCase{"water_jet_in_water", "water_jet", true, 30},
                                           JetCase{"water_jet_in_air", "water_jet", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

class PropellerTest : public WaterTest, public ::testing::WithParamInterface<float> {};

TEST_P(PropellerTest, ItPushesAlongItsAxisWithTheSenseOfItsSpin) {
  float command = GetParam();
  world().SetGravity({0, 0, 0});
  Water(20);
  // Hanging under the root, its axis pointing down through the root: the push turns nothing.
  Object* p = Place("water_propeller", Root(), "anhor_ny", Quat::Euler(180, 0, 0));
  Assemble();
  Vec3 axis = p->up();  // out of the face it stands on
  if (command != 0) SendMessage(*p, "Move", command);
  auto* w = cr->object()->GetComponentInChildren<water_skrew>();  // on the rotor, a body of its own
  Seconds(1.5f);
  ASSERT_NE(w, nullptr);
  RigidBody* hull = BodyOf(Root());
  float along = Dot(hull->velocity(), axis);
  if (command == 0) {
    EXPECT_NEAR(w->ang_speed, 0, 1e-3f);
    EXPECT_NEAR(along, 0, 1e-3f) << "a propeller that does not spin pushes nothing";
  } else {
    EXPECT_GT(w->ang_speed * command, 3) << "spun by its motor";
    // A positive spin pushes toward its base: the creation moves against the axis.
    EXPECT_LT(along * command, -0.3f);
  }
}

INSTANTIATE_TEST_SUITE_P(Water, PropellerTest, ::testing::Values(1.0f, -1.0f, 0.0f));

// ---- splashes ----

TEST_F(WaterTest, AFloatFallingIntoTheWaterThrowsDropsOnTheSurfaceAndIsHeard) {
  ASSERT_TRUE(Audio::OpenLoopback(44100));
  struct CloseAudio {
    ~CloseAudio() { Audio::Close(); }
  } close_audio;
  Water(2);
  Object* flt = Place("float", Root(), "anhor_px");
  Assemble();
  auto* splash = flt->GetComponentInChildren<ParticleSystem>(true);
  ASSERT_NE(splash, nullptr);
  // One game frame, then the stretch of sound it made.
  auto frame_rms = [this] {
    Frames(1);
    std::vector<float> mix = Audio::Render(44100 / 60);
    double sum = 0;
    for (size_t i = 0; i < mix.size(); i += 2) sum += mix[i] * mix[i];
    return std::sqrt(sum / static_cast<double>(mix.size() / 2));
  };
  double loudest_before = 0, loudest_after = 0;
  int frames = 0;
  auto* f = flt->GetComponent<floating_object>();
  while (frames++ < 120) {
    double rms = frame_rms();
    if (f->in_water) {  // the frame it came into the water: its splash starts at once
      loudest_after = rms;
      break;
    }
    loudest_before = std::max(loudest_before, rms);
    EXPECT_EQ(splash->particle_count(), 0u) << "no drops in the air";
  }
  ASSERT_TRUE(f->in_water) << "it falls into the water";
  for (int i = 0; i < 20; ++i) loudest_after = std::max(loudest_after, frame_rms());
  EXPECT_LT(loudest_before, 1e-4);
  EXPECT_GT(loudest_after, 0.01) << "the splash is heard";
  EXPECT_GT(splash->particle_count(), 0u);
  EXPECT_NEAR(splash->object()->position().y, 2 + kSplashHeight, 1e-4f);
  EXPECT_NEAR(splash->object()->position().x, flt->position().x, 1e-4f);
}

// ---- the view under water ----

TEST_F(WaterTest, TheFogChangesOnlyWhenTheCameraCrossesTheSurface) {
  Water(0);
  Object* cam = scene().CreateObject("camera");
  cam->SetPosition({0, 2, 0});
  auto* u = cam->AddComponent<underwater_effect>();
  RenderSettings& rs = RenderSettings::Of(scene());
  rs.fog_density = 0.004f;  // the day's fog
  Frames(1);
  EXPECT_FLOAT_EQ(rs.fog_density, 0.004f) << "above water the scene keeps its own fog";
  rs.fog_density = 0.2f;  // the night's, say: staying above leaves it
  rs.fog_color = {0.1f, 0.1f, 0.2f, 1};
  Frames(3);
  EXPECT_FLOAT_EQ(rs.fog_density, 0.2f);
  cam->SetPosition({0, -0.5f, 0});
  Frames(1);
  EXPECT_FLOAT_EQ(rs.fog_density, u->underwater_distanse);
  EXPECT_FLOAT_EQ(rs.fog_color.g, u->underwater_color.g);
  rs.fog_density = 0.3f;
  cam->SetPosition({0, -4, 0});
  Frames(3);
  EXPECT_FLOAT_EQ(rs.fog_density, 0.3f) << "staying below does not set it again";
  cam->SetPosition({0, 0.5f, 0});
  Frames(1);
  EXPECT_FLOAT_EQ(rs.fog_density, 0.2f) << "back above, the fog it had above water";
  EXPECT_FLOAT_EQ(rs.fog_color.b, 0.2f);
}

TEST_F(WaterTest, ACameraThatStartsUnderWaterSeesTheUnderwaterFog) {
  Water(0);
  Object* cam = scene().CreateObject("camera");
  cam->SetPosition({0, -3, 0});
  auto* u = cam->AddComponent<underwater_effect>();
  Frames(1);
  EXPECT_FLOAT_EQ(RenderSettings::Of(scene()).fog_density, u->underwater_distanse);
}

TEST_F(WaterTest, ACameraThatDoesNotDrawSetsNoFogAndSetsItsSideWhenItDrawsAgain) {
  Water(0);
  Object* o = scene().CreateObject("camera");
  o->SetPosition({0, -3, 0});
  auto* cam = o->AddComponent<Camera>();
  cam->set_enabled(false);  // another camera is the view (a camera block's)
  auto* u = o->AddComponent<underwater_effect>();
  RenderSettings& rs = RenderSettings::Of(scene());
  rs.fog_density = 0.004f;
  Frames(3);
  EXPECT_FLOAT_EQ(rs.fog_density, 0.004f);
  cam->set_enabled(true);
  Frames(1);
  EXPECT_FLOAT_EQ(rs.fog_density, u->underwater_distanse);
}

}  // namespace
}  // namespace bm::test
