// Creations with the blocks that act, built from the catalogue in the real game scene and played
// through their key controls: a plane takes off, a lifting block holds its weight, a gyroscope brings
// a creation back to its heading, a hitch couples and uncouples, a sensor works a lamp, a camera block
// switches the view, and a lamp lights the night.
//
// Pictures for looking at by eye: BRICKMOOR_SHOTS=/tmp/shots build/tests/scenarios/test_scenarios
//   --gtest_filter='ActingBlocks.*'

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "editor/constructor.h"
#include "model/creation.h"
#include "model/obj_info.h"
#include "platform/app/screen.h"
#include "platform/io/files.h"
#include "platform/io/image.h"
#include "platform/physics/collider.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/graphics_context.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"
#include "runtime/blocks/custom_camera.h"
#include "runtime/blocks/editor_buttons.h"
#include "runtime/blocks/hitch.h"
#include "runtime/blocks/light_bulb.h"
#include "runtime/custom_button.h"
#include "scenarios/harness.h"
#include "tools/controls_editor.h"

namespace bm {
namespace {

/// The first creation of the game scene, in its building screen, built block by block from records.
class Builder {
 public:
  explicit Builder(GameHarness& g) : g_(g), c_(g.ctl()) {
    g.EditFirstCreation();
    cr = g.FirstCreation();
    root = cr->root_cube_inst.Get();
    r0 = root->local_position();
  }
  /// Places catalogue block `name` at `local` (cells from the root) turned by `rot`.
  Object* Put(const char* name, Vec3 local, Quat rot = Quat::Identity()) {
    int index = g_.CatalogueIndex(name);
    EXPECT_GE(index, 0) << name;
    if (index < 0) return nullptr;
    c_.SelectObj(index);
    auto r = std::make_shared<ConstructionBlock>();
    r->name = NString(name);
    r->trs = std::make_shared<TRS>(r0 + local, rot, Vec3::One());
    r->color = std::make_shared<ObjectColor>(0.85f, 0.85f, 0.9f, 1);
    Object* b = c_.CreateObject(cr, r);
    EXPECT_NE(b, nullptr) << name;
    return b;
  }
  /// A key control driving `blocks` (direction +1), as the controls editor saves it.
  std::shared_ptr<CustomButtonData> Key(KeyCode key, std::vector<Object*> blocks, bool is_switch = false) {
    auto d = std::make_shared<CustomButtonData>();
    d->keyboard_button = key;
    d->is_swith = is_switch;
    for (Object* b : blocks) d->targets.Add(Target(b));
    cr->AddControl(d);
    return d;
  }
  static std::shared_ptr<CustomButtonTarget> Target(Object* b) {
    auto t = std::make_shared<CustomButtonTarget>();
    t->obj_id = NString(b->GetComponent<obj_id>()->id);
    t->direction = 1;
    return t;
  }
  /// The play action, then `settle` seconds for the creation to come to rest.
  void Play(float settle = 1.0f) {
    g_.Frames(1);  // the neighbour scans
    ASSERT_TRUE(g_.Press("constructor/building/play"));
    g_.Seconds(settle);
    ASSERT_TRUE(cr->inited);
  }
  /// Holds `key` for `seconds`, then lets it go (and runs those frames).
  void Hold(KeyCode key, float seconds) {
    int f = g_.input().frame();
    g_.input().KeyDown(f, key).KeyUp(f + static_cast<int>(seconds * 60), key);
    g_.Seconds(seconds + 0.05f);
  }
  void Tap(KeyCode key) { Hold(key, 0.1f); }

  creation* cr = nullptr;
  Object* root = nullptr;
  Vec3 r0;

 private:
  GameHarness& g_;
  constructor& c_;
};

float AngleBetween(Vec3 a, Vec3 b) {
  float c = Dot(a.Normalized(), b.Normalized());
  return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c))) * kRad2Deg;
}

/// The frame as the player sees it; written as name.jpg when BRICKMOOR_SHOTS names a folder.
bool Picture(GameHarness& g, const std::string& name, Image& image) { return g.Picture(name, image); }

/// Mean brightness (0..255) of the square of half-size `r` pixels around a screen point (from the
/// bottom-left, as the camera gives it).
float Brightness(const Image& im, Vec3 screen, int r) {
  int cx = static_cast<int>(screen.x), cy = im.height - 1 - static_cast<int>(screen.y);
  double sum = 0;
  int n = 0;
  for (int y = std::max(0, cy - r); y <= std::min(im.height - 1, cy + r); ++y)
    for (int x = std::max(0, cx - r); x <= std::min(im.width - 1, cx + r); ++x) {
      const uint8_t* p = im.At(x, y);
      sum += (p[0] + p[1] + p[2]) / 3.0;
      ++n;
    }
  return n ? static_cast<float>(sum / n) : 0;
}

// ---- flying ----

/// A plane heading +z: a fuselage of three blocks, two tilted wings on each side, a thruster beside
/// the tail on each side and a gyroscope on the nose holding its heading. W throttles up and switches
/// the gyroscope on.
struct Plane {
  explicit Plane(Builder& b) {
    Quat tilt = Quat::Euler(-12, 0, 0);  // leading edges up
    b.Put("cube", {0, 0, 1});
    b.Put("cube", {0, 0, -1});
    for (float x : {1.0f, 2.0f, -1.0f, -2.0f}) b.Put("wing", {x, 0, 0}, tilt);
    thrusters = {b.Put("thruster", {1, 0, -1}), b.Put("thruster", {-1, 0, -1})};
    gyro = b.Put("gyroscope", {0, 1, 1});
    std::vector<Object*> targets = thrusters;
    targets.push_back(gyro);
    b.Key(KeyCode::W, targets);
  }
  std::vector<Object*> thrusters;
  Object* gyro = nullptr;
};

TEST(ActingBlocks, APlaneOfWingsAndThrustersRunsAlongTheGroundAndRisesOnlyWithThrust) {
  for (bool thrust : {false, true}) {
    SCOPED_TRACE(thrust ? "with thrust" : "without");
    GameHarness g;
    Builder b(g);
    // A runway clear of the castle that stands ahead of the start.
    b.cr->object()->Translate({-22, 0, 0});
    g.Frames(1);
    Plane plane(b);
    b.Play();
    Vec3 from = b.root->position();
    float ground = from.y;
    float top = ground;
    if (thrust) {
      int f = g.input().frame();
      g.input().KeyDown(f, KeyCode::W).KeyUp(f + 60 * 6, KeyCode::W);
    }
    float speed_at_1s = 0;
    for (int i = 0; i < 60 * 6; ++i) {
      g.Frames(1);
      top = std::max(top, b.root->position().y);
      if (i == 60) speed_at_1s = (b.root->position() - from).Length();
    }
    Vec3 moved = b.root->position() - from;
    if (thrust) {
      EXPECT_GT(moved.z, 10.0f) << "it runs forwards";
      EXPECT_GT(top - ground, 3.0f) << "and rises";
      EXPECT_GT(b.root->up().y, 0.8f) << "level, held by its gyroscope";
      EXPECT_GT(speed_at_1s, 0.5f);
      Image image;
      if (Picture(g, "plane_in_the_air", image)) {
        EXPECT_EQ(image.width, Screen::width);
      }
    } else {
      EXPECT_LT(std::fabs(moved.z), 0.3f);
      EXPECT_LT(top - ground, 0.3f) << "no height without thrust";
    }
  }
}

TEST(ActingBlocks, ALiftingBlockCancelsItsBlocksWeight) {
  // The same creation twice, once with a cube and once with a lifting block on top, lifted clear of
  // the ground after play: the lifting block's body falls slower by its block's weight and one newton.
  float accel[2] = {0, 0};
  float mass[2] = {0, 0};
  float g_down = 0;
  for (int lift = 0; lift < 2; ++lift) {
    GameHarness g;
    Builder b(g);
    b.Put(lift ? "lift_block" : "cube", {0, 1, 0});
    b.Play(0.3f);
    RigidBody* body = b.root->GetComponentInParent<RigidBody>();
    ASSERT_NE(body, nullptr);
    body->object()->SetPosition(body->object()->position() + Vec3{0, 20, 0});
    body->SetVelocity({0, 0, 0});
    body->SetAngularVelocity({0, 0, 0});
    g.Frames(2);
    PhysicsWorld& w = g.scene().Service<PhysicsWorld>();
    g_down = -w.gravity().y;
    float v0 = body->velocity().y;
    uint64_t s0 = w.step_count();
    g.Seconds(0.5f);
    accel[lift] = (body->velocity().y - v0) / (static_cast<float>(w.step_count() - s0) * 0.02f);
    mass[lift] = body->mass;
  }
  EXPECT_NEAR(accel[0], -g_down, 0.02f * g_down) << "the cube's creation falls freely";
  ASSERT_NEAR(mass[0], mass[1], 1e-3f);
  EXPECT_NEAR((accel[1] - accel[0]) * mass[1], g_down + 1, 0.03f * (g_down + 1));
}

TEST(ActingBlocks, ABalloonLiftsTheRootBlockOffTheGround) {
  GameHarness g;
  Builder b(g);
  b.Put("balloon", {0, 1, 0});
  b.Play(0.1f);
  float from = b.root->position().y;
  g.Seconds(2);
  EXPECT_GT(b.root->position().y - from, 2.0f);
}

TEST(ActingBlocks, AGyroscopeOnTurnsACreationBackToItsHeadingOffItDoesNot) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    GameHarness g;
    Builder b(g);
    b.Put("cube", {0, 0, 1});
    b.Put("cube", {0, 0, -1});
    Object* gyro = b.Put("gyroscope", {0, 1, 0});
    b.Key(KeyCode::G, {gyro}, true);
    b.Play();
    Vec3 heading = b.root->forward();
    // Knocked round about the vertical: it stays turned on the ground by itself.
    RigidBody* body = b.root->GetComponentInParent<RigidBody>();
    body->SetAngularVelocity({0, 2.5f, 0});
    g.Seconds(1.0f);
    ASSERT_GT(AngleBetween(b.root->forward(), heading), 15.0f);
    if (on) b.Tap(KeyCode::G);
    g.Seconds(3.0f);
    float left = AngleBetween(b.root->forward(), heading);
    if (on) {
      EXPECT_LT(left, 4.0f);
    } else {
      EXPECT_GT(left, 15.0f);
    }
  }
}

// ---- mechanisms ----

TEST(ActingBlocks, AHitchCouplesOnTheFirstPressUncouplesOnTheNextAndNeverTakesItsOwnBody) {
  GameHarness g;
  Builder b(g);
  b.Put("cube", {0, 0, -1});
  Object* h = b.Put("hitch", {0, 0, -2}, Quat::AngleAxis(180, {0, 1, 0}));  // hook to the back
  b.Key(KeyCode::H, {h});
  b.Play();
  auto* hook = h->GetComponent<hitch>();
  ASSERT_TRUE(hook->init);
  EXPECT_FALSE(hook->coupled()) << "nothing at its point at assembly";
  b.Tap(KeyCode::H);
  EXPECT_FALSE(hook->coupled()) << "its own blocks are no trailer";

  // A cart rolled up to the hook.
  Object* cart = g.scene().CreateObject("cart");
  cart->SetPosition(h->Find("point")->position() + h->forward() * 0.3f);
  cart->AddComponent<BoxCollider>()->size = {0.6f, 0.6f, 0.6f};
  auto* cart_body = cart->AddComponent<RigidBody>();
  cart_body->use_gravity = false;
  g.Frames(1);
  b.Tap(KeyCode::H);
  ASSERT_TRUE(hook->coupled());
  EXPECT_EQ(hook->fj->connected_body.Get(), cart_body);
  // The cart follows the truck when it is pulled away.
  Vec3 gap = cart->position() - h->position();
  RigidBody* truck = b.root->GetComponentInParent<RigidBody>();
  truck->object()->SetPosition(truck->object()->position() + Vec3{0, 0, 0.5f});
  g.Seconds(0.5f);
  EXPECT_LT(((cart->position() - h->position()) - gap).Length(), 0.2f);
  b.Tap(KeyCode::H);
  EXPECT_FALSE(hook->coupled());
  b.Tap(KeyCode::H);
  EXPECT_TRUE(hook->coupled()) << "and couples again on the press after";
}

// ---- sensors ----

TEST(ActingBlocks, ASensorPressesItsControlWhileABlockCrossesItsRay) {
  GameHarness g;
  Builder b(g);
  Object* eye = b.Put("sensor", {0, 1, 0});
  Object* lamp = b.Put("lamp", {1, 0, 0});
  g.Frames(2);  // the sensor's control joins the record
  const auto& controls = b.cr->record().custom_buttons;
  ASSERT_EQ(controls.size(), 1u);
  ASSERT_TRUE(controls[0]->is_sensor);
  EXPECT_EQ(controls[0]->sensor_obj_id.str(), eye->GetComponent<obj_id>()->id);
  controls[0]->targets.Add(Builder::Target(lamp));
  b.Play();
  auto* bulb = lamp->GetComponent<light_bulb>();
  EXPECT_FALSE(bulb->is_on);
  // A cube from the catalogue set across the ray, then taken away.
  int cube = g.CatalogueIndex("cube");
  ASSERT_GE(cube, 0);
  Object* block = g.scene().Instantiate(*g.ctl().all_objs[cube], eye->Find("line")->position() + eye->forward() * 1.5f,
                                        Quat::Identity());
  g.Frames(3);
  EXPECT_TRUE(bulb->is_on);
  g.scene().Destroy(block);
  g.Frames(3);
  EXPECT_FALSE(bulb->is_on);
}

TEST(ActingBlocks, ASensorsControlOutlivesLeavingPlayAndEditingAgainAndGoesWithItsBlock) {
  GameHarness g;
  Builder b(g);
  b.Put("sensor", {0, 1, 0});
  Object* lamp = b.Put("lamp", {1, 0, 0});
  g.Frames(2);
  const auto& controls = b.cr->record().custom_buttons;
  ASSERT_EQ(controls.size(), 1u);
  std::shared_ptr<CustomButtonData> record = controls[0];
  std::string lamp_id = lamp->GetComponent<obj_id>()->id;
  b.cr->SetControlTarget(record, lamp_id, true);
  b.Play();
  g.ctl().LeaveCreation();
  g.Frames(1);
  // Editing again rebuilds every block from the record; the rebuilt sensor takes its control back.
  g.ctl().SelectCreationForEdit(b.cr);
  g.Seconds(1);
  ASSERT_EQ(b.cr->record().custom_buttons.size(), 1u);
  EXPECT_EQ(b.cr->record().custom_buttons[0], record);
  ASSERT_EQ(record->targets.size(), 1u);
  EXPECT_EQ(record->targets[0]->obj_id.str(), lamp_id);
  Object* eye = nullptr;
  for (custom_button* cb : b.cr->object()->GetComponentsInChildren<custom_button>())
    if (cb->button_data == record) eye = cb->object();
  ASSERT_NE(eye, nullptr) << "the rebuilt sensor block owns the stored control";
  EXPECT_EQ(record->sensor_obj_id.str(), eye->GetComponent<obj_id>()->id);
  // Deleting the sensor block takes its control out of the record.
  g.scene().Destroy(eye);
  g.Frames(2);
  EXPECT_EQ(b.cr->record().custom_buttons.size(), 0u);
}

TEST(ActingBlocks, ASensorsEditButtonPicksItsControlForEditingOnceBound) {
  GameHarness g;
  Builder b(g);
  Object* eye = b.Put("sensor", {0, 1, 0});
  g.Frames(2);
  auto* control = eye->GetComponent<custom_button>();
  // The small button that follows the sensor on screen while the controls are edited.
  Object* o = g.scene().CreateObject("sensor_edit");
  auto* button = o->AddComponent<ui::Button>();
  auto* edit = o->AddComponent<sensor_config_butoon>();
  g.Frames(1);
  ASSERT_TRUE(button->clicked_fn);
  button->clicked_fn();
  EXPECT_EQ(controls_editor::Of(g.ctl())->temp_button.Get(), nullptr) << "a click before it is bound does nothing";
  edit->Init(control);
  button->clicked_fn();
  EXPECT_EQ(controls_editor::Of(g.ctl())->temp_button.Get(), control);
  EXPECT_EQ(control->button_state, "wait");
}

// ---- the camera ----

TEST(ActingBlocks, ACameraControlSwitchesTheViewOncePerPressAndLeavingPlayReturnsTheMainCamera) {
  GameHarness g;
  Builder b(g);
  Object* cam = b.Put("camera", {0, 1, 0});
  b.Key(KeyCode::C, {cam});
  b.Play();
  Camera* main = Camera::MainOf(g.scene());
  ASSERT_NE(main, nullptr);
  Camera* own = cam->GetComponentInChildren<Camera>(true);
  EXPECT_FALSE(own->enabled());
  Image main_view, block_view;
  bool pictures = Picture(g, "main_view", main_view);
  b.Hold(KeyCode::C, 0.5f);  // held: one switch
  EXPECT_TRUE(own->enabled());
  EXPECT_FALSE(main->enabled());
  if (pictures && Picture(g, "camera_block_view", block_view)) {
    // The player sees the world from the block: a different picture (the interface stays the same).
    double diff = 0;
    for (size_t i = 0; i < main_view.pixels.size(); ++i)
      diff += std::abs(int(main_view.pixels[i]) - int(block_view.pixels[i]));
    EXPECT_GT(diff / static_cast<double>(main_view.pixels.size()), 8.0);
  }
  b.Tap(KeyCode::C);
  EXPECT_FALSE(own->enabled());
  EXPECT_TRUE(main->enabled());
  b.Tap(KeyCode::C);
  ASSERT_TRUE(own->enabled());
  ASSERT_TRUE(g.Press("controls/leave"));
  g.Frames(2);
  EXPECT_TRUE(main->enabled());
  EXPECT_FALSE(own->enabled());
  EXPECT_FALSE(cam->GetComponent<custom_camera>()->active_camera);
}

// ---- lamps ----

TEST(ActingBlocks, AControlledLampIsDarkAfterPlayUntilPressedAndLightsTheNight) {
  GameHarness g;
  Builder b(g);
  Object* lamp = b.Put("lamp", {0, 1, 0});
  b.Key(KeyCode::L, {lamp}, true);
  g.ctl().SetNight(true);
  b.Play();
  auto* bulb = lamp->GetComponent<light_bulb>();
  EXPECT_FALSE(bulb->is_on);
  Image dark, lit;
  bool pictures = Picture(g, "lamp_dark_at_night", dark);
  b.Tap(KeyCode::L);
  EXPECT_TRUE(bulb->is_on);
  if (!pictures || !Picture(g, "lamp_lit_at_night", lit)) GTEST_SKIP() << "no graphics context";
  Camera* cam = Camera::MainOf(g.scene());
  Vec3 at = cam->WorldToScreenPoint(lamp->Find("bulb")->position());
  ASSERT_GT(at.z, 0) << "the lamp is in view";
  float before = Brightness(dark, at, 6), after = Brightness(lit, at, 6);
  EXPECT_GT(after, before + 60) << "the bulb glows";
  // Its light volume brightens the night around it.
  Vec3 beside = cam->WorldToScreenPoint(lamp->position() + Vec3{1.0f, -0.6f, 0});
  EXPECT_GT(Brightness(lit, beside, 10), Brightness(dark, beside, 10) + 10);
}

}  // namespace
}  // namespace bm
