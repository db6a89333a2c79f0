// Controls driving assembled creations: push buttons, switches, sliders and keys bound to hinges,
// sliders and wheels built from the block templates, laid into a play panel under a canvas.

#include <cmath>

#include "platform/app/screen.h"
#include "platform/input/input_script.h"
#include "platform/ui/ui.h"
#include "runtime/creation_fixture.h"
#include "runtime/custom_button.h"

namespace bm::test {
namespace {

class ControlsTest : public CreationTest {
 protected:
  void SetUp() override {
    Screen::Set(1920, 1080);
    CreationTest::SetUp();
    Object* canvas = scene().CreateObject("canvas");
    canvas->AddComponent<ui::Canvas>();
    canvas->AddComponent<ui::RectTransform>();
    panel = scene().CreateObject("controls_root", canvas);
    panel->AddComponent<ui::RectTransform>()->Stretch();
  }
  void TearDown() override { Screen::Set(1280, 720); }

  static std::string IdOf(Object* block) { return block->GetComponent<obj_id>()->id; }
  static object_control* ControlOf(Object* block) { return block->GetComponent<object_control>(); }

  /// A record of the creation driving `blocks` with `dirs`.
  std::shared_ptr<CustomButtonData> Record(std::vector<Object*> blocks, std::vector<int> dirs = {}) {
    auto d = std::make_shared<CustomButtonData>();
    for (size_t i = 0; i < blocks.size(); ++i) {
      auto t = std::make_shared<CustomButtonTarget>();
      t->obj_id = NString(IdOf(blocks[i]));
      t->direction = i < dirs.size() ? dirs[i] : 1;
      d->targets.Add(t);
    }
    cr->AddControl(d);
    return d;
  }
  /// Lays the creation's controls out for play, as the play panel does.
  std::vector<custom_button*> Play(bool is_pc = false) {
    auto made = LoadCustomButtonsToRect(*cr, panel, "move", is_pc);
    Frames(1);
    return made;
  }
  /// A hinge on the root of a static creation, with a cube on its moving part.
  Object* Hinge() {
    Object* hinge = Place("hinge", Root(), "anhor_py");
    Place("cube", hinge->Find("part"), "anhor_py");
    return hinge;
  }
  Vec2 Centre(Object* o) {
    Rect r;
    const ui::Canvas* c = nullptr;
    EXPECT_TRUE(ui::ComputeRectOf(o, r, &c));
    float s = c ? c->scale_factor() : 1;
    return {(r.x + r.width / 2) * s, (r.y + r.height / 2) * s};
  }

  Object* panel = nullptr;
};

// ---- layout ----

TEST_F(ControlsTest, RecordsBecomeControlsAtTheirPlacesAndSensorsAreLeftToTheirBlocks) {
  Object* hinge = Hinge();
  auto button = Record({hinge});
  button->pos_x = -300, button->pos_y = 120, button->ico_index = 2;
  auto sensor = Record({hinge});
  sensor->is_sensor = true;
  auto slider = Record({hinge});
  slider->is_slider = slider->slider_vertical = true;
  auto made = Play();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0]->object()->name(), "0");
  EXPECT_EQ(made[1]->object()->name(), "2");
  EXPECT_EQ(made[0]->button_data, button) << "bound to the record itself";
  EXPECT_EQ(made[0]->object()->GetComponent<ui::RectTransform>()->anchored_position, (Vec2{-300, 120}));
  // The control's centre sits at its place from the panel's centre.
  Vec2 c = Centre(made[0]->object());
  EXPECT_NEAR(c.x, 960 - 300, 1);
  EXPECT_NEAR(c.y, 540 + 120, 1);
  auto* s = made[1]->object()->GetComponent<ui::Slider>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->direction, ui::SliderDirection::BottomToTop);
  EXPECT_EQ(made[0]->button_state, "move");
  EXPECT_EQ(made[0]->TargetObject(*button->targets[0]), hinge);
  ClearRectFromButtons(panel);
  Frames(1);
  EXPECT_EQ(panel->child_count(), 0u);
}

// ---- hinge: angle control ----

TEST_F(ControlsTest, AHeldButtonTurnsAHingeToItsLimitAndReleasingHoldsTheAngle) {
  Object* hinge = Hinge();
  Record({hinge}, {-1});
  joint* j = JointOf(hinge);
  Assemble(true);
  object_control* ctl = ControlOf(hinge);
  ASSERT_TRUE(ctl && ctl->cj && j->phys_joint);
  EXPECT_EQ(ctl->cj.Get(), j->phys_joint.Get());
  EXPECT_FLOAT_EQ(ctl->max_value, 90);
  EXPECT_FLOAT_EQ(ctl->min_value, -90);
  EXPECT_FLOAT_EQ(j->my_body->max_angular_velocity, ctl->max_angular_velocity);
  auto made = Play();
  Object* button = made[0]->object();

  // A real finger on the on-screen button: down for 0.5 s.
  InputScript script;
  Vec2 at = Centre(button);
  script.TouchBegin(0, 0, at).TouchEnd(30, 0, at);
  script.Attach(app);
  Frames(15);
  EXPECT_FLOAT_EQ(ctl->direction, -1);
  Frames(25);
  EXPECT_FLOAT_EQ(ctl->direction, 0) << "released";
  float held = ctl->target_vector.x;
  EXPECT_NEAR(held, -30, 2);  // 60 degrees a second for half a second
  Seconds(1);
  EXPECT_FLOAT_EQ(ctl->target_vector.x, held) << "the target stays after release";
  EXPECT_NEAR(j->phys_joint->angle_x(), held, 2);

  // Held long enough, the target stops at the limit whatever the command.
  made[0]->Move();
  Seconds(3);
  EXPECT_FLOAT_EQ(ctl->target_vector.x, -90);
  EXPECT_NEAR(j->phys_joint->angle_x(), -90, 3);
  made[0]->Stop();
  ctl->Move(40);
  Frames(30);
  EXPECT_FLOAT_EQ(ctl->target_vector.x, 90);
}

TEST_F(ControlsTest, AnAutoReturningHingeSpringsBackWhenReleasedOrWhenItsSliderIsAtZero) {
  Object* hinge = Hinge();
  auto slider = Record({hinge});
  slider->is_slider = true;
  joint* j = JointOf(hinge);
  Assemble(true);
  object_control* ctl = ControlOf(hinge);
  ctl->auto_return = true;
  ctl->return_speed = 2;
  auto made = Play();
  auto* s = made[0]->object()->GetComponent<ui::Slider>();
  s->Set(0.5f);
  EXPECT_FLOAT_EQ(ctl->direction, 0.5f) << "direction × value";
  Seconds(1);
  float up = ctl->target_vector.x;
  EXPECT_GT(up, 20);
  s->Set(0);
  EXPECT_FLOAT_EQ(ctl->direction, 0);
  Seconds(0.5f);
  EXPECT_LT(ctl->target_vector.x, up * 0.45f);
  Seconds(3);
  EXPECT_NEAR(ctl->target_vector.x, 0, 0.1f);
  EXPECT_NEAR(j->phys_joint->angle_x(), 0, 2);
}

TEST_F(ControlsTest, ASwitchKeepsDrivingAfterReleaseUntilPressedAgain) {
  Object* hinge = Hinge();
  auto sw = Record({hinge});
  sw->is_swith = true;
  Assemble(true);
  object_control* ctl = ControlOf(hinge);
  custom_button* cb = Play()[0];
  cb->Move();
  cb->Stop();
  EXPECT_TRUE(sw->is_on);
  EXPECT_TRUE(cb->switch_on->active_self());
  Seconds(0.5f);
  EXPECT_FLOAT_EQ(ctl->direction, 1) << "a switch ignores the release";
  EXPECT_NEAR(ctl->target_vector.x, 30, 2);
  cb->Move();
  EXPECT_FALSE(sw->is_on);
  EXPECT_FALSE(cb->switch_on->active_self());
  EXPECT_FLOAT_EQ(ctl->direction, 0);
  // Outside play the control does nothing.
  cb->button_state = "wait";
  cb->Move();
  EXPECT_FALSE(sw->is_on);
  EXPECT_FLOAT_EQ(ctl->direction, 0);
}

TEST_F(ControlsTest, AFreeAngleTargetGrowsWithoutBound) {
  Object* hinge = Hinge();
  ControlOf(hinge)->c_type = ControlType::angle_free;
  Record({hinge});
  Assemble(true);
  ASSERT_TRUE(ControlOf(hinge)->has_joint());
  Play()[0]->Move();
  Seconds(2);
  EXPECT_NEAR(ControlOf(hinge)->target_vector.x, 120, 2);
}

TEST_F(ControlsTest, AHingeWithoutAPhysicsJointTakesCommandsButMovesNothing) {
  Object* rigid = Hinge();
  Object* top = nullptr;  // the cube on its moving part
  for (const Handle<Object>& h : cr->creation_objects)
    if (h && h->name() == "cube") top = h.Get();
  ASSERT_NE(top, nullptr);
  // The block on the moving part also touches the root group: one body, no physics joint.
  top->GetComponent<object_nebrhods>()->nebrhoods.emplace_back(Root());
  Root()->GetComponent<object_nebrhods>()->nebrhoods.emplace_back(top);
  Record({rigid});
  joint* rigid_joint = JointOf(rigid);
  Assemble();
  ASSERT_FALSE(rigid_joint->phys_joint);
  EXPECT_FALSE(ControlOf(rigid)->has_joint());
  Play()[0]->Move();
  Seconds(0.5f);
  EXPECT_FLOAT_EQ(ControlOf(rigid)->direction, 1);
  EXPECT_FLOAT_EQ(ControlOf(rigid)->target_vector.x, 0);
}

// ---- slider: linear control ----

TEST_F(ControlsTest, ALinearControlMovesTheSliderWithinItsTravel) {
  Object* slider = Place("slider", Root(), "anhor_py");
  Object* top = Place("cube", slider->Find("part"), "anhor_py");
  Record({slider});
  Assemble(true);
  object_control* ctl = ControlOf(slider);
  EXPECT_FLOAT_EQ(ctl->max_value, 0.5f);
  EXPECT_FLOAT_EQ(ctl->min_value, -0.5f);
  float rest = top->position().y;
  Play()[0]->Move();
  Seconds(3);
  EXPECT_FLOAT_EQ(ctl->target_vector.x, 0.5f);
  EXPECT_NEAR(top->position().y - rest, 0.5f, 0.05f);
}

// ---- wheels: force control ----

class DrivingControlsTest : public ControlsTest {
 protected:
  void SetUp() override {
    start = {0, 0.75f, 0};
    ControlsTest::SetUp();
  }
};

TEST_F(DrivingControlsTest, ForwardAndBackButtonsDriveACarOnItsWheelMotors) {
  Floor();
  Object* front = Place("cube", Root(), "anhor_pz");
  Object* back = Place("cube", Root(), "anhor_nz");
  std::vector<Object*> wheels;
  for (Object* axle_block : {front, back}) {
    wheels.push_back(Place("wheel", axle_block, "anhor_px"));
    wheels.push_back(Place("wheel", axle_block, "anhor_nx"));
  }
  std::vector<joint*> joints;
  for (Object* w : wheels) joints.push_back(JointOf(w));
  Assemble();
  // Wheels on the left turn the other way about their own axis for the same way in the world.
  std::vector<int> fwd, rev;
  for (joint* w : joints) {
    int side = w->object()->up().x > 0 ? 1 : -1;  // the axle: the wheel's up axis
    fwd.push_back(side);
    rev.push_back(-side);
  }
  Record(wheels, fwd);
  Record(wheels, rev);
  auto made = Play();
  ASSERT_EQ(made.size(), 2u);
  Seconds(1);  // settles on its wheels

  Vec3 from = Root()->position();
  made[0]->Move();
  Seconds(0.1f);
  object_control* motor = ControlOf(wheels[0]);
  EXPECT_FLOAT_EQ(motor->cj->target_angular_velocity.x, motor->speed * fwd[0]);
  Seconds(2.9f);
  made[0]->Stop();
  float forward = (Root()->position() - from).z;
  EXPECT_GT(std::fabs(forward), 3);
  Seconds(1);
  EXPECT_FLOAT_EQ(motor->angular_force.x, 0) << "released: the motor holds still";

  // Released, the wheels' dampers brake it gently: it may still roll on when the other button is
  // pressed, so the way back is counted from where it turns.
  made[1]->Move();
  float turn = Root()->position().z;
  for (int since_turn = 0; since_turn < 3 * 60; ++since_turn) {
    Frames(1);
    float z = Root()->position().z;
    if (forward > 0 ? z >= turn : z <= turn) turn = z, since_turn = 0;
  }
  made[1]->Stop();
  float backward = Root()->position().z - turn;
  EXPECT_GT(std::fabs(backward), 3);
  EXPECT_LT(forward * backward, 0) << "the other way";
  EXPECT_GT(Root()->up().y, 0.95f);
  for (joint* w : joints) EXPECT_LE(w->my_body->angular_velocity().Length(), 7.05f);
}

TEST_F(ControlsTest, ASliderSetsAMotorSpeedInProportion) {
  Object* wheel = Place("wheel", Root(), "anhor_px");
  auto slider = Record({wheel}, {-1});
  slider->is_slider = true;
  Assemble(true);
  object_control* motor = ControlOf(wheel);
  auto* s = Play()[0]->object()->GetComponent<ui::Slider>();
  for (float v : {0.5f, 1.0f, -0.25f, 0.0f}) {
    s->Set(v);
    Seconds(0.05f);  // at least one physics step
    EXPECT_FLOAT_EQ(motor->cj->target_angular_velocity.x, -v * motor->speed) << v;
  }
}

// ---- keys ----

TEST_F(ControlsTest, KeyboardButtonsActWhileHeldAndKeyboardSwitchesTogglePerPress) {
  Object* hinge = Hinge();
  Object* wheel = Place("wheel", Root(), "anhor_px");
  auto key_button = Record({hinge});
  key_button->keyboard_button = KeyCode::W;
  auto key_switch = Record({wheel});
  key_switch->keyboard_button = KeyCode::Space;
  key_switch->is_swith = true;
  Assemble(true);
  object_control* arm = ControlOf(hinge);
  object_control* motor = ControlOf(wheel);
  auto made = Play(true);
  // With keys, buttons and switches show nothing while playing.
  EXPECT_FALSE(made[0]->img->enabled());
  EXPECT_FALSE(made[0]->ico->object()->active_self());
  EXPECT_FALSE(made[0]->key_ico->object()->active_self());

  InputScript script;
  script.KeyDown(0, KeyCode::W).KeyUp(20, KeyCode::W);
  script.KeyDown(2, KeyCode::Space).KeyUp(12, KeyCode::Space);  // one long press: one toggle
  script.Call(10, [&] { arm->direction = 0; });                 // a held key sends "Move" every frame
  script.Call(11, [&] { EXPECT_FLOAT_EQ(arm->direction, 1); });
  // A key has no place on the screen: held or switched on, it lights no marker there.
  script.Call(11, [&] {
    EXPECT_FALSE(made[0]->switch_on->active_in_hierarchy());
    EXPECT_FALSE(made[1]->switch_on->active_in_hierarchy());
  });
  script.KeyPress(30, KeyCode::Space);
  script.Attach(app);
  Frames(15);
  EXPECT_FLOAT_EQ(arm->direction, 1);
  EXPECT_TRUE(key_switch->is_on);
  EXPECT_FLOAT_EQ(motor->direction, 1);
  Frames(10);
  EXPECT_FLOAT_EQ(arm->direction, 0) << "key up";
  EXPECT_TRUE(key_switch->is_on) << "a switch keeps its state when its key is up";
  Frames(10);
  EXPECT_FALSE(key_switch->is_on);
  EXPECT_FLOAT_EQ(motor->direction, 0);

  // In the editor's lists the key's name is shown instead.
  ClearRectFromButtons(panel);
  Frames(1);
  auto listed = LoadCustomButtonsToRect(*cr, panel, "wait", true);
  EXPECT_TRUE(listed[0]->key_ico->object()->active_self());
  EXPECT_EQ(listed[0]->key_ico->text, "W");
  EXPECT_TRUE(listed[0]->img->enabled());
}

// ---- targets ----

TEST_F(ControlsTest, TargetsAreFoundByIdentityAfterARebuild) {
  Object* hinge = Hinge();
  Object* side = Place("cube", Root(), "anhor_px");
  std::string id = IdOf(hinge);
  auto d = Record({hinge, side});
  auto gone = std::make_shared<CustomButtonTarget>();
  gone->obj_id = NString("NoSuchBlk0");
  gone->direction = 1;
  d->targets.Add(gone);
  custom_button* cb = LoadCustomButtonsToRect(*cr, panel, "move", false)[0];
  EXPECT_EQ(cb->TargetObject(*d->targets[0]), hinge);
  EXPECT_EQ(cb->TargetObject(*d->targets[1]), side);
  EXPECT_EQ(cb->TargetObject(*d->targets[2]), nullptr);

  // The hinge is made anew with the same identity, and the controls come back from the saved record
  // (removing a block while editing also drops it from the live record's targets).
  auto saved = d->targets;
  scene().Destroy(hinge);
  Frames(1);
  EXPECT_EQ(cb->TargetObject(*saved[0]), nullptr);
  d->targets = saved;
  Object* again = PlaceAt("hinge", Root()->position() + Vec3{0, 1, 0}, Quat());
  again->GetComponent<obj_id>()->SetID(id);
  ClearRectFromButtons(panel);
  Frames(1);
  cb = LoadCustomButtonsToRect(*cr, panel, "move", false)[0];
  EXPECT_EQ(cb->TargetObject(*d->targets[0]), again);
  cb->Move();  // the missing target receives nothing
  EXPECT_FLOAT_EQ(ControlOf(again)->direction, 1);
}

}  // namespace
}  // namespace bm::test
