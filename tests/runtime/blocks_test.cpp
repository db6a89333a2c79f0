// The blocks that act, built from the game's templates on a creation and assembled: thrusters,
// lifting blocks and balloons push as their settings say, wings resist motion across their plane,
// gyroscopes hold the direction of assembly, hitches couple and uncouple, lamps follow their control,
// sensors press their control while their ray is crossed, camera blocks switch the view.

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/scene/registry.h"
#include "runtime/blocks/custom_camera.h"
#include "runtime/blocks/gyroscope.h"
#include "runtime/blocks/hitch.h"
#include "runtime/blocks/light_bulb.h"
#include "runtime/blocks/propulsion.h"
#include "runtime/blocks/sensor_button.h"
#include "runtime/blocks/shape_motion.h"
#include "runtime/creation_fixture.h"
#include "runtime/custom_button.h"

namespace bm::test {
namespace {

constexpr float kStep = 0.02f;

class BlocksTest : public CreationTest {
 protected:
  PhysicsWorld& world() { return scene().Service<PhysicsWorld>(); }
  static float Angle(Vec3 a, Vec3 b) {
    float c = Dot(a.Normalized(), b.Normalized());
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c))) * kRad2Deg;
  }
  /// Runs physics steps until `n` more have passed.
  void Steps(uint64_t n) {
    uint64_t until = world().step_count() + n;
    while (world().step_count() < until) Frames(1);
  }
  static void Command(Object* block, float d) {
    if (d == 0) SendMessage(*block, "Stop");
    else SendMessage(*block, "Move", d);
  }
  static std::string IdOf(Object* b) { return b->GetComponent<obj_id>()->id; }
};

// ---- the templates ----

const char* const kActingBlocks[] = {"thruster", "big_thruster", "wing",   "short_wing",    "lift_block",
                                     "balloon",  "gyroscope",    "hitch",  "coil_spring",   "fan_block",
                                     "lamp",     "floodlight",   "sensor", "switch_sensor", "camera"};

class TemplateTest : public BlocksTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TemplateTest, HasANameInEveryLanguageAnchorsFacingOutAndJoinsTheBlockItIsPlacedOn) {
  Object* t = store.Find(GetParam());
  ASSERT_NE(t, nullptr);
  auto* info = t->GetComponent<obj_info>();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->category_index == 2 || info->category_index == 4 || info->category_index == 7);
  for (const char* lang : {"0_russian", "1_english", "2_german"}) {
    std::ifstream f(io::AssetsFolder() / "lang" / (std::string(lang) + ".json"));
    nlohmann::json table = nlohmann::json::parse(f);
    const auto& names = table["blocks_names"];
    ASSERT_LT(static_cast<size_t>(info->name_index), names.size()) << lang;
    EXPECT_FALSE(names[info->name_index].get<std::string>().empty()) << lang;
  }
  auto* n = t->GetComponent<object_nebrhods>();
  ASSERT_NE(n, nullptr);
  EXPECT_GT(n->mass, 0);
  int anchors = 0;
  for (anhor* a : t->GetComponentsInChildren<anhor>(true)) {
    Object* o = a->object();
    if (o->parent() != t) continue;  // those of a moving part sit on their own part
    ++anchors;
    Vec3 out = o->local_position().Normalized();
    EXPECT_GT(Dot(o->local_rotation() * Vec3::Up(), out), 0.99f) << o->name() << " points out of its face";
  }
  EXPECT_TRUE(t->Find("anhor_ny") || anchors > 0);
  // Placed on the root, it joins the root's group (a joint block: its base does).
  Object* b = Place(GetParam(), Root(), "anhor_py");
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(Linked(Root(), b) || Linked(b, Root()));
  Assemble(true);
  EXPECT_EQ(BodyOf(b), BodyOf(Root()));
}

INSTANTIATE_TEST_SUITE_P(Blocks, TemplateTest, ::testing::ValuesIn(kActingBlocks),
                         [](const auto& info) { return std::string(info.param); });

// ---- pushing blocks ----

struct PushCase {
  const char* name;
  const char* block;
  float throttle;  ///< command sent to its control (thrusters only)
  bool in_water;   ///< the water's trigger says it is in water
  Vec3 force;      ///< expected world force (N); gravity_plus_one adds the negated gravity + 1 up
  bool gravity_plus_one;
};

class PushTest : public BlocksTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(PushTest, ItsBodyGainsTheForceOverItsMass) {
  const PushCase& c = GetParam();
  // Beside the root, so that a thrust along z passes through the centre of mass.
  Object* b = PlaceInCell(c.block, Root(), c.force.z != 0 || c.throttle != 0 ? "anhor_nz" : "anhor_py");
  ASSERT_NE(b, nullptr);
  Assemble();
  if (c.throttle != 0) Command(b, c.throttle);
  if (auto* f = b->GetComponent<force>()) f->in_water = c.in_water;
  RigidBody* body = BodyOf(b);
  ASSERT_NE(body, nullptr);
  Frames(1);
  Vec3 v0 = body->velocity();
  uint64_t s0 = world().step_count();
  Steps(5);
  float t = static_cast<float>(world().step_count() - s0) * kStep;
  Vec3 expected = c.force;
  if (c.gravity_plus_one) expected = expected - world().gravity() + Vec3{0, 1, 0};
  // What the block adds on top of free fall.
  Vec3 gained = (body->velocity() - v0 - world().gravity() * t) * body->mass;
  Vec3 want = expected * t;
  EXPECT_NEAR(gained.x, want.x, 0.03f * expected.Length() * t + 1e-3f);
  EXPECT_NEAR(gained.y, want.y, 0.03f * expected.Length() * t + 1e-3f);
  EXPECT_NEAR(gained.z, want.z, 0.03f * expected.Length() * t + 1e-3f);
  if (auto* f = b->GetComponent<force>()) {
    ASSERT_NE(f->parts.Get(), nullptr) << "a thruster shows its exhaust";
    EXPECT_EQ(f->parts->is_emitting(), expected.Length() > 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, PushTest,
                         ::testing::Values(PushCase{"thruster_full", "thruster", 1, false, {0, 0, 40}, false},
                                           PushCase{"thruster_back", "thruster", -1, false, {0, 0, 40}, false},
                                           PushCase{"thruster_half", "thruster", 0.5f, false, {0, 0, 20}, false},
                                           PushCase{"thruster_idle", "thruster", 0, false, {0, 0, 0}, false},
                                           PushCase{"thruster_in_water", "thruster", 1, true, {0, 0, 0}, false},
                                           PushCase{"big_thruster", "big_thruster", 1, false, {0, 0, 120}, false},
                                           PushCase{"lift_block", "lift_block", 0, false, {0, 0, 0}, true},
                                           PushCase{"balloon", "balloon", 0, false, {0, 40, 0}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlocksTest, NothingPushesBeforeAssembly) {
  Object* t = Place("thruster", Root(), "anhor_py");
  Command(t, 1);
  Frames(3);
  auto* f = t->GetComponent<force>();
  EXPECT_EQ(f->root_body.Get(), nullptr);
  EXPECT_FALSE(f->parts->is_emitting());
}

TEST_F(BlocksTest, ALiftingBlockHoldsItsOwnWeightAndOneMore) {
  // A lifting block alone on a loose root: the body (mass 2 + the two blocks' shares) falls slower by
  // exactly the lift block's unit of weight plus one newton.
  Object* b = Place("lift_block", Root(), "anhor_py");
  Assemble();
  RigidBody* body = BodyOf(b);
  float m = body->mass;
  float g = -world().gravity().y;
  Seconds(0.5f);
  float expected = -(g - (g + 1) / m);
  float t = 0;
  Vec3 v0 = body->velocity();
  uint64_t s0 = world().step_count();
  Steps(10);
  t = static_cast<float>(world().step_count() - s0) * kStep;
  EXPECT_NEAR((body->velocity().y - v0.y) / t, expected, 0.02f * std::fabs(expected));
}

// ---- wings ----

struct WingCase {
  const char* name;
  Vec3 velocity;        ///< of the body, m/s, with gravity off
  float lift_along_up;  ///< expected traction along the wing's up per (speed × step × strength)
};

class WingTest : public BlocksTest, public ::testing::WithParamInterface<WingCase> {};

TEST_P(WingTest, ResistsMotionAcrossItsPlaneOnly) {
  const WingCase& c = GetParam();
  world().SetGravity({0, 0, 0});
  // A wing on either side, so that the lift turns nothing.
  Object* w = PlaceInCell("wing", Root(), "anhor_px");
  PlaceInCell("wing", Root(), "anhor_nx");
  Assemble();
  RigidBody* body = BodyOf(w);
  auto* wg = w->GetComponent<wing>();
  Steps(2);  // the first step sees the move from the block's origin to its centre
  body->SetVelocity(c.velocity);
  body->SetAngularVelocity({0, 0, 0});
  Steps(2);
  Vec3 v0 = body->velocity();
  Steps(1);
  // The centre moved with the body's velocity during the last step (the wings have slowed it a little).
  float speed = v0.Length();
  float d = speed * kStep;
  Vec3 up = w->up();
  EXPECT_NEAR(Dot(wg->traction, up), c.lift_along_up * d * wg->force, 0.02f * d * wg->force + 1e-4f);
  // The body's change of velocity: both wings' lift plus their fixed drag of 0.5 against the motion.
  Vec3 drag = speed > 0 ? v0.Normalized() * -0.5f : Vec3{};
  Vec3 want = (wg->traction + drag) * (2 * kStep / body->mass);
  Vec3 got = body->velocity() - v0;
  EXPECT_NEAR(got.x, want.x, 0.05f * want.Length() + 2e-4f);
  EXPECT_NEAR(got.y, want.y, 0.05f * want.Length() + 2e-4f);
  EXPECT_NEAR(got.z, want.z, 0.05f * want.Length() + 2e-4f);
}

INSTANTIATE_TEST_SUITE_P(Blocks, WingTest,
                         ::testing::Values(WingCase{"at_rest", {0, 0, 0}, 0}, WingCase{"falling_flat", {0, -5, 0}, 1},
                                           WingCase{"rising_flat", {0, 5, 0}, -1},
                                           WingCase{"within_its_plane", {0, 0, 8}, 0},
                                           WingCase{"sideways_in_its_plane", {6, 0, 0}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlocksTest, ATiltedWingMovingForwardLifts) {
  world().SetGravity({0, 0, 0});
  Object* w = PlaceInCell("wing", Root(), "anhor_px", Quat::Euler(-12, 0, 0));
  Assemble();
  RigidBody* body = BodyOf(w);
  Steps(2);
  body->SetVelocity({0, 0, 10});
  body->SetAngularVelocity({0, 0, 0});
  Steps(2);
  EXPECT_GT(w->GetComponent<wing>()->traction.y, 0.5f) << "the leading edge up: air pushes it up";
}

// ---- gyroscopes ----

class GyroTest : public BlocksTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GyroTest, SwitchedOnItBringsTheForwardAxisBackToItsDirectionAtAssembly) {
  bool on = GetParam();
  world().SetGravity({0, 0, 0});
  Object* g = Place("gyroscope", Root(), "anhor_py");
  Assemble();
  Vec3 start = g->forward();
  RigidBody* body = BodyOf(g);
  // Tilted by a spin before it is switched on: it returns to the direction of assembly.
  body->SetAngularVelocity({1.5f, 0, 0.5f});
  Seconds(0.4f);
  body->SetAngularVelocity({0, 0, 0});
  ASSERT_GT(Angle(g->forward(), start), 20.0f);
  if (on) Command(g, 1);
  Seconds(3);
  EXPECT_EQ(g->GetComponent<gyroscope>()->is_on, on);
  if (on) {
    EXPECT_LT(Angle(g->forward(), start), 3.0f);
  } else {
    EXPECT_GT(Angle(g->forward(), start), 20.0f);
  }
  EXPECT_EQ(g->GetComponentInChildren<rotator>(true)->enabled(), on) << "the rotor spins while it is on";
}

INSTANTIATE_TEST_SUITE_P(Blocks, GyroTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "on" : "off"); });

TEST_F(BlocksTest, AGyroscopeFollowsTheLevelOfItsCommand) {
  Object* g = Place("gyroscope", Root(), "anhor_py");
  auto* gy = g->GetComponent<gyroscope>();
  gy->SetIsOn(1);
  EXPECT_FALSE(gy->is_on) << "nothing before assembly";
  Assemble();
  EXPECT_FALSE(g->Find("arrow")->active_self()) << "the editor's arrow goes";
  for (auto [cmd, on] : {std::pair{0.5f, true}, {0.1f, false}, {-0.2f, true}, {0.0f, false}}) {
    Command(g, cmd);
    Frames(1);
    EXPECT_EQ(gy->is_on, on) << cmd;
  }
}

// ---- hitches ----

class HitchTest : public BlocksTest {
 protected:
  void SetUp() override {
    BlocksTest::SetUp();
    world().SetGravity({0, 0, 0});
    h = Place("hitch", Root(), "anhor_py");
  }
  /// A loose box whose own object carries a body (or none), centred `gap` beyond the hitch's point.
  Object* Box(bool with_body, float gap = 0.25f) {
    Object* b = scene().CreateObject("trailer");
    b->SetPosition(h->Find("point")->position() + h->forward() * gap);
    b->AddComponent<BoxCollider>()->size = {0.4f, 0.4f, 0.4f};
    if (with_body) b->AddComponent<RigidBody>()->use_gravity = false;
    return b;
  }
  /// One press of its control: down for a few frames, then up.
  void Press() {
    Command(h, 1);
    Frames(3);
    Command(h, 0);
    Frames(3);
  }
  hitch* Hitch() { return h->GetComponent<hitch>(); }
  Object* h = nullptr;
};

TEST_F(HitchTest, CouplesOnOnePressAndUncouplesOnTheNext) {
  Assemble();
  EXPECT_FALSE(Hitch()->coupled()) << "nothing was at its point at assembly";
  Object* trailer = Box(true);
  Frames(1);
  Press();
  ASSERT_TRUE(Hitch()->coupled());
  EXPECT_EQ(Hitch()->fj->connected_body.Get(), trailer->GetComponent<RigidBody>());
  // Coupled, the trailer follows the creation.
  RigidBody* body = BodyOf(h);
  body->SetVelocity({0, 0, 2});
  Seconds(0.5f);
  EXPECT_GT(trailer->GetComponent<RigidBody>()->velocity().z, 1.0f);
  Press();
  EXPECT_FALSE(Hitch()->coupled());
  Frames(1);
  EXPECT_EQ(h->GetComponentInParent<RigidBody>()->object()->GetComponent<FixedJoint>(), nullptr);
}

TEST_F(HitchTest, HoldingThePressCouplesOnce) {
  Assemble();
  Box(true);
  Frames(1);
  Command(h, 1);
  Frames(10);
  EXPECT_TRUE(Hitch()->coupled()) << "a held press neither uncouples nor couples twice";
  EXPECT_EQ(BodyOf(h)->object()->GetComponents<FixedJoint>().size(), 1u);
}

TEST_F(HitchTest, APressWithNothingThereIsSpentAndTheNextTriesAgain) {
  Assemble();
  Press();
  EXPECT_FALSE(Hitch()->coupled());
  Box(true);
  Frames(1);
  Press();
  EXPECT_TRUE(Hitch()->coupled());
}

TEST_F(HitchTest, NeverCouplesToABodilessColliderNorItsOwnBody) {
  Assemble();
  Object* wall = Box(false);
  Frames(1);
  Press();
  EXPECT_FALSE(Hitch()->coupled()) << "a collider whose own object has no body";
  scene().Destroy(wall);
  Frames(1);
  // Its own body's collider at the point: the root block, moved there.
  RigidBody* own = BodyOf(h);
  auto* c = own->object()->AddComponent<BoxCollider>();
  c->center = own->object()->InverseTransformPoint(h->Find("point")->position());
  c->size = {0.2f, 0.2f, 0.2f};
  Frames(1);
  Press();
  EXPECT_FALSE(Hitch()->coupled());
}

TEST_F(HitchTest, CouplesAtAssemblyToWhatTouchesItsPoint) {
  Object* trailer = Box(true);
  Frames(1);
  Assemble();
  ASSERT_TRUE(Hitch()->coupled());
  EXPECT_EQ(Hitch()->fj->connected_body.Get(), trailer->GetComponent<RigidBody>());
  Press();
  EXPECT_FALSE(Hitch()->coupled()) << "so the first press uncouples";
}

// ---- lamps ----

TEST_F(BlocksTest, AControlledLampIsDarkAfterAssemblyUntilPressed) {
  Object* l = Place("lamp", Root(), "anhor_py");
  Assemble();
  Frames(1);
  auto lit = [&] {
    return l->Find("bulb")->active_self() && l->Find("volume")->active_self() && l->Find("light")->active_self();
  };
  auto dark = [&] {
    return !l->Find("bulb")->active_self() && !l->Find("volume")->active_self() && !l->Find("light")->active_self();
  };
  EXPECT_TRUE(dark());
  EXPECT_TRUE(l->Find("glass")->active_self()) << "the dark glass stays";
  Command(l, 1);
  Frames(1);
  EXPECT_TRUE(lit());
  Command(l, 0);
  Frames(1);
  EXPECT_TRUE(dark());
}

TEST_F(BlocksTest, ALampWithoutAControlKeepsItsTemplateLookAndSkipsMissingParts) {
  store.Find("lamp")->GetComponent<object_control>()->set_enabled(false);
  Object* l = Place("lamp", Root(), "anhor_py");
  scene().Destroy(l->Find("volume"));
  Assemble();
  Frames(2);
  EXPECT_TRUE(l->Find("bulb")->active_self());
  auto* bulb = l->GetComponent<light_bulb>();
  bulb->SetLit(0);
  EXPECT_FALSE(l->Find("bulb")->active_self());
  EXPECT_FALSE(bulb->is_on);
}

// ---- sensors ----

class SensorTest : public BlocksTest {
 protected:
  /// A sensor and a lamp on the root; the sensor's control drives the lamp.
  void Build(const char* sensor_template) {
    s = Place(sensor_template, Root(), "anhor_py");
    lamp = Place("lamp", Root(), "anhor_px");
    Frames(1);  // the sensor takes its control's record
    auto t = std::make_shared<CustomButtonTarget>();
    t->obj_id = NString(IdOf(lamp));
    t->direction = 1;
    Control()->button_data->targets.Add(t);
  }
  custom_button* Control() { return s->GetComponent<custom_button>(); }
  bool Lit() { return lamp->GetComponent<light_bulb>()->is_on; }
  /// A static box across the ray, `d` in front of the eye.
  Object* Obstacle(float d) {
    Object* o = scene().CreateObject("obstacle");
    o->SetPosition(s->Find("line")->position() + s->forward() * d);
    o->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    return o;
  }
  Object* s = nullptr;
  Object* lamp = nullptr;
};

TEST_F(SensorTest, ItsControlIsInTheRecordUnderItsIdentity) {
  Build("sensor");
  const auto& controls = cr->record().custom_buttons;
  ASSERT_EQ(controls.size(), 1u);
  EXPECT_EQ(controls[0], Control()->button_data);
  EXPECT_TRUE(controls[0]->is_sensor);
  EXPECT_EQ(controls[0]->sensor_obj_id.str(), IdOf(s));
}

TEST_F(SensorTest, PressesWhileSomethingCrossesItsRayAndReleasesWhenClear) {
  Build("sensor");
  world().SetGravity({0, 0, 0});
  Assemble(true);
  Frames(2);
  EXPECT_FALSE(Lit());
  Object* o = Obstacle(2);
  Frames(2);
  EXPECT_TRUE(Lit());
  o->SetPosition(o->position() + Vec3{0, 0, 5});  // beyond the ray's length
  Frames(2);
  EXPECT_FALSE(Lit());
  auto* line = s->Find("line")->GetComponent<LineRenderer>();
  ASSERT_EQ(line->positions.size(), 2u);
  EXPECT_NEAR((line->positions[1] - line->positions[0]).Length(), s->GetComponent<sensor_button>()->ray_length, 1e-4f);
}

TEST_F(SensorTest, ASwitchSensorKeepsItsStateWhileClear) {
  Build("switch_sensor");
  Assemble(true);
  Frames(2);
  Object* o = Obstacle(1.5f);
  Frames(2);
  EXPECT_TRUE(Lit());
  o->SetActive(false);
  Frames(3);
  EXPECT_TRUE(Lit()) << "clear: it keeps its state";
}

TEST_F(SensorTest, NothingHappensBeforeAssembly) {
  Build("sensor");
  Obstacle(1);
  Frames(3);
  EXPECT_FALSE(s->GetComponent<sensor_button>()->is_on);
}

TEST_F(SensorTest, ARemovedSensorWithdrawsItsControl) {
  Build("sensor");
  Assemble(true);
  scene().Destroy(s);
  Frames(1);
  EXPECT_EQ(cr->record().custom_buttons.size(), 0u);
}

TEST_F(SensorTest, ASensorRebuiltWithItsIdentityTakesItsStoredControlBack) {
  Build("sensor");
  auto stored = Control()->button_data;
  std::string id = IdOf(s);
  // The creation is rebuilt from its record: every block goes, the record starts anew, the block comes
  // back with its identity and the record's controls are restored.
  const ConstructionSave record = cr->record();
  cr->ClearCreation(true);
  Frames(1);
  Object* t = store.Find("sensor");
  Object* again = scene().Instantiate(*t, cr->root_cube_inst->position() + Vec3{0, 1, 0}, Quat(), cr->object());
  again->AddComponent<obj_id>()->SetID(id);
  cr->AddCreationBlock(*again);
  cr->RestoreFrom(record);
  Frames(1);
  EXPECT_EQ(again->GetComponent<custom_button>()->button_data, stored);
  EXPECT_EQ(cr->record().custom_buttons.size(), 1u);
}

// ---- camera blocks ----

class CameraTest : public BlocksTest {
 protected:
  void SetUp() override {
    BlocksTest::SetUp();
    Object* m = scene().CreateObject("main_camera");
    m->set_tag("MainCamera");
    main = m->AddComponent<Camera>();
    cam = Place("camera", Root(), "anhor_py");
    Assemble(true);
  }
  Camera* Own() { return cam->GetComponentInChildren<Camera>(true); }
  Camera* main = nullptr;
  Object* cam = nullptr;
};

TEST_F(CameraTest, EachPressSwitchesTheViewOnceAndBack) {
  EXPECT_FALSE(Own()->enabled()) << "a camera block's camera is off until switched to";
  EXPECT_EQ(Camera::MainOf(scene()), main);
  Command(cam, 1);
  Frames(5);  // held: one switch
  EXPECT_TRUE(Own()->enabled());
  EXPECT_FALSE(main->enabled());
  EXPECT_TRUE(cam->GetComponent<custom_camera>()->active_camera);
  Command(cam, 0);
  Frames(1);
  EXPECT_TRUE(Own()->enabled()) << "release keeps the view";
  Command(cam, 1);
  Frames(3);
  EXPECT_FALSE(Own()->enabled());
  EXPECT_TRUE(main->enabled());
  EXPECT_FALSE(cam->GetComponent<custom_camera>()->active_camera);
}

TEST_F(CameraTest, TheMainViewSwitchesEveryCameraBlockOff) {
  Command(cam, 1);
  Frames(1);
  ASSERT_TRUE(cam->GetComponent<custom_camera>()->active_camera);
  ActivateMainCameraView(scene());
  EXPECT_FALSE(cam->GetComponent<custom_camera>()->active_camera);
  EXPECT_FALSE(Own()->enabled());
  EXPECT_TRUE(main->enabled());
  // And a camera switched off by anyone ends the block's view: the next press switches to it again.
  Command(cam, 0);
  Frames(1);
  Command(cam, 1);
  Frames(1);
  EXPECT_TRUE(Own()->enabled());
}

TEST_F(CameraTest, ABlockDestroyedWhileItIsTheViewGivesTheViewBack) {
  Command(cam, 1);
  Frames(1);
  ASSERT_FALSE(main->enabled());
  scene().Destroy(cam);
  Frames(1);
  EXPECT_TRUE(main->enabled()) << "the player is never left without a view";
}

// ---- shapes that move themselves ----

TEST_F(BlocksTest, ASpringCoilStretchesWithItsMovingPart) {
  Object* s = Place("coil_spring", Root(), "anhor_py");
  Object* coil = s->Find("coil");
  Object* part = s->Find("part");
  float z0 = coil->local_scale().z;
  float d0 = (part->position() - s->position()).Length();
  part->SetPosition(part->position() + s->up() * 0.2f);
  Frames(1);
  EXPECT_NEAR(coil->local_scale().z, z0 * (d0 + 0.2f) / d0, 1e-3f);
}

TEST_F(BlocksTest, ASpinnerTurnsAtItsSpeed) {
  Object* f = Place("fan_block", Root(), "anhor_py");
  Object* fan = f->Find("fan");
  auto* r = fan->GetComponent<rotator>();
  Quat before = fan->local_rotation();
  Frames(6);  // 0.1 s
  EXPECT_NEAR(bm::Angle(before, fan->local_rotation()), r->speed * 0.1f, 1.0f);
}

TEST_F(BlocksTest, APathFollowerWalksItsPointsInALoop) {
  Object* walker = scene().CreateObject("walker");
  Object* points = scene().CreateObject("points", walker);
  std::vector<Vec3> at = {{5, 0, 0}, {5, 0, 5}, {0, 0, 5}};
  for (Vec3 p : at) scene().CreateObject("p", points)->SetPosition(p);
  auto* m = walker->AddComponent<move_on_points>();
  m->need_rotate = false;
  m->speed = 10;
  m->max_dist_to_point = 0.3f;
  EXPECT_FALSE(points->child(0)->active_self()) << "its markers are hidden";
  std::vector<int> visited;
  for (int i = 0; i < 600 && visited.size() < 4; ++i) {
    int before = m->cur_point;
    Frames(1);
    if (m->cur_point != before) visited.push_back(before);
  }
  EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 0}));
  // Turning toward its point, it walks forwards and still gets there.
  m->need_rotate = true;
  int from = m->cur_point;
  Seconds(3);
  EXPECT_NE(m->cur_point, from);
}

}  // namespace
}  // namespace bm::test
