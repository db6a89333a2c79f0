// The physics joints of each kind, made by joint_creator between two bodies and by the assembly of
// creations built from the joint block templates.

#include <cmath>

#include "runtime/creation_fixture.h"

namespace bm::test {
namespace {

using M = JointMotion;

// One row of the table below: the motion each kind must give its three linear and three angular
// degrees, then the position spring of the two drives. A spring of 0 means the drive holds no
// position, as for a degree that turns freely.
struct KindCase {
  JointType type;
  M x, y, z, ax, ay, az;
  float x_spring, ax_spring;  // position springs of the two drives
};

// Tuning that tells the fields apart.
JointParams Tuning() {
  JointParams jp;
  // Every number is different, so a swapped field shows at once: 11 can only be a spring, 3 a
  // damper, 70 a drive's greatest force, 40 and -20 the two ends of the range.
  jp.force = 11, jp.dump = 3, jp.max_forse = 70, jp.max_value = 40, jp.min_value = -20;
  jp.axis = {0, 1, 0};
  return jp;
}

// Calls joint_creator directly, without templates or assembly. The base SetUp still makes a
// creation at (0, 5, 0), so the pair stands at x = 10, clear of it.
class JointKindTest : public CreationTest {
 protected:
  /// A kinematic holder and a dynamic box hanging one unit below it.
  std::pair<RigidBody*, RigidBody*> Pair() {
    auto make = [&](const char* name, Vec3 at, bool kinematic) {
      Object* o = scene().CreateObject(name);
      o->SetPosition(at);
      o->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
      auto* b = o->AddComponent<RigidBody>();
      b->is_kinematic = kinematic;
      b->mass = 2;
      return b;
    };
    // The moving body comes first, the order in which the tests unpack the pair and pass it on.
    // The boxes are half a unit high with centres one unit apart, which leaves a gap of 0.5: they
    // never rest on each other, so only a joint can hold the lower one.
    return {make("moving", {10, 4, 0}, false), make("holder", {10, 5, 0}, true)};
  }
};

TEST_F(JointKindTest, EachKindGetsItsDegreesDrivesAndLimits) {
  const KindCase cases[] = {
      {JointType::Fixed, M::Locked, M::Locked, M::Locked, M::Locked, M::Locked, M::Locked, 0, 0},
      {JointType::Linear, M::Free, M::Locked, M::Locked, M::Locked, M::Locked, M::Locked, kJointStiffSpring, 0},
      {JointType::Ang_control, M::Locked, M::Locked, M::Locked, M::Free, M::Locked, M::Locked, 0, kJointStiffSpring},
      {JointType::Ang_free, M::Locked, M::Locked, M::Locked, M::Free, M::Locked, M::Locked, 0, 0},
      {JointType::Ang_lim_control, M::Locked, M::Locked, M::Locked, M::Limited, M::Locked, M::Locked, 0,
       kJointStiffSpring},
      {JointType::Ang_lim_free, M::Locked, M::Locked, M::Locked, M::Free, M::Locked, M::Locked, 0, 0},
      {JointType::Spring, M::Limited, M::Locked, M::Locked, M::Locked, M::Locked, M::Locked, 11, 0},
      {JointType::spring_free, M::Locked, M::Locked, M::Locked, M::Limited, M::Limited, M::Locked, 0, 0},
      {JointType::hingle, M::Locked, M::Locked, M::Locked, M::Limited, M::Limited, M::Locked, 0, 0},
  };
  const JointParams jp = Tuning();
  auto [moving, holder] = Pair();
  // The root kind makes no joint at all, which is why it has no row in the table.
  EXPECT_EQ(joint_creator::CreateJoint(JointType::Root, moving, holder, {}, jp), nullptr);
  for (const KindCase& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.type));
    // The anchor is given in the moving body's frame: from y = 4 it lies at 4.5, halfway to the
    // holder.
    ConfigurableJoint* j = joint_creator::CreateJoint(k.type, moving, holder, {0, 0.5f, 0}, jp);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->object(), moving->object());
    EXPECT_EQ(j->connected_body.Get(), holder);
    EXPECT_EQ(j->anchor, (Vec3{0, 0.5f, 0}));
    EXPECT_TRUE(j->auto_configure_connected_anchor);
    EXPECT_EQ(j->axis, jp.axis);
    EXPECT_EQ(j->secondary_axis, (Vec3{1, 0, 0}));
    EXPECT_EQ(j->x_motion, k.x);
    EXPECT_EQ(j->y_motion, k.y);
    EXPECT_EQ(j->z_motion, k.z);
    EXPECT_EQ(j->angular_x_motion, k.ax);
    EXPECT_EQ(j->angular_y_motion, k.ay);
    EXPECT_EQ(j->angular_z_motion, k.az);
    EXPECT_EQ(j->x_drive.position_spring, k.x_spring);
    EXPECT_EQ(j->angular_x_drive.position_spring, k.ax_spring);
    // The same pair serves every row, so each joint goes before the next is made. No frame runs
    // inside the loop, so the bodies keep their poses from row to row.
    scene().Destroy(j);
  }
  Frames(1);
}

// All five joints pile up on one pair. That is harmless only because no frame runs here: the
// fields are read as they were set, before physics acts on them.
TEST_F(JointKindTest, TuningReachesTheLimitsAndSpringsOfItsKind) {
  const JointParams jp = Tuning();
  auto [moving, holder] = Pair();
  ConfigurableJoint* wheel = joint_creator::CreateAngularFree(moving, holder, {}, jp);
  // A drive lists spring, damper and greatest force. The free wheel takes only the 70 from the
  // tuning: it has no spring, and its damper is 1, not the 3 of dump.
  EXPECT_EQ(wheel->angular_x_drive, (JointDrive{0, 1, 70}));
  ConfigurableJoint* spring = joint_creator::CreateSpring(moving, holder, {}, jp);
  EXPECT_EQ(spring->x_drive, (JointDrive{11, 3, 70}));
  EXPECT_EQ(spring->linear_limit.limit, 40);
  ConfigurableJoint* limited = joint_creator::CreateAngularLimitedControled(moving, holder, {}, jp);
  EXPECT_EQ(limited->low_angular_x_limit.limit, -20);
  EXPECT_EQ(limited->high_angular_x_limit.limit, 40);
  // A controlled joint takes its range from the tuning but its drive from the stiff constants, so
  // force, dump and max_forse do not reach it.
  EXPECT_EQ(limited->angular_x_drive, (JointDrive{kJointStiffSpring, kJointStiffDamper, kJointStiffForce}));
  ConfigurableJoint* swing = joint_creator::CreateSpringFree(moving, holder, {}, jp);
  EXPECT_EQ(swing->angular_y_limit.limit, 40);
  EXPECT_EQ(swing->angular_z_limit.limit, 40);
  // Here force and dump soften the limits instead of feeding a drive.
  EXPECT_EQ(swing->angular_x_limit_spring, (SoftJointLimitSpring{11, 3}));
  EXPECT_EQ(swing->angular_yz_limit_spring, (SoftJointLimitSpring{11, 3}));
  ConfigurableJoint* ball = joint_creator::CreateHinge(moving, holder, {}, jp);
  EXPECT_EQ(ball->angular_y_limit.limit, 40);
  // Unlike the swing above, the ball takes 40 about y only, and its limit spring stays at the
  // default, not {11, 3}.
  EXPECT_EQ(ball->angular_z_limit.limit, 0);
  EXPECT_EQ(ball->angular_x_limit_spring, SoftJointLimitSpring{});
  EXPECT_EQ(ball->low_angular_x_limit.limit, -20);
}

TEST_F(JointKindTest, AFixedPairHolds) {
  auto [moving, holder] = Pair();
  joint_creator::CreateFixed(moving, holder, {}, JointParams{});
  Seconds(1);
  // In one second of free fall the box would drop about 4.9 units, so 0.02 leaves room only for
  // the solver's give.
  EXPECT_NEAR((moving->object()->position() - Vec3{10, 4, 0}).Length(), 0, 0.02f);
  // w is the cosine of half the angle turned: 0.9999 allows about 1.6 degrees.
  EXPECT_GT(moving->object()->rotation().w, 0.9999f);
}

// ---- joint blocks of a static creation ----

class JointBlockTest : public CreationTest {
 protected:
  /// A joint block on the root of a static creation, with a cube on its moving part; returns its joint.
  joint* Mechanism(const std::string& name) {
    // The joint is looked up before assembly, while it still sits under its block; assembly can
    // give a moving part another parent, as the captured joint's test shows.
    block = Place(name, Root(), "anhor_py");
    load = Place("cube", block->Find("part"), "anhor_py");
    joint* j = JointOf(block);
    Assemble(true);
    // ASSERT cannot be used in a function that returns a value, so this only records the failure;
    // callers assert phys_joint again before they use it.
    EXPECT_TRUE(j && j->phys_joint);
    return j;
  }
  Object* block = nullptr;
  Object* load = nullptr;
};

TEST_F(JointBlockTest, AHingeTurnsAboutItsAxisOnly) {
  joint* j = Mechanism("hinge");
  ASSERT_TRUE(j->phys_joint);
  Object* part = j->object();
  Vec3 at = part->position();
  // The hinge's control holds the joint's target angle.
  block->GetComponent<object_control>()->target_vector = {30, 0, 0};
  Seconds(1.5f);
  EXPECT_NEAR(j->phys_joint->angle_x(), 30, 1.5f);
  // Checks the pose apart from the joint's own reading: up turned 30 degrees about x is (0, 0.87,
  // 0.5), and atan2(0.5, 0.87) gives 30 back, sign included.
  Vec3 up = part->up();
  EXPECT_NEAR(std::atan2(up.z, up.y) * kRad2Deg, 30, 1.5f);
  EXPECT_NEAR(up.x, 0, 0.01f);
  EXPECT_NEAR(part->right().x, 1, 0.001f);
  EXPECT_NEAR((part->position() - at).Length(), 0, 0.02f);
}

TEST_F(JointBlockTest, ASpringSagsUnderItsLoadGivesUnderAPushAndReturns) {
  joint* j = Mechanism("spring");
  ASSERT_TRUE(j->phys_joint);
  // Read straight after assembly, before the spring has had time to sag.
  float unloaded = load->position().y;
  Seconds(4);
  float rest = load->position().y;
  RigidBody* body = j->my_body.Get();
  ASSERT_NE(body, nullptr);
  // The spring carries its moving part and the cube on it: it settles lower by their weight / k.
  float sag = body->mass * 9.81f / j->joint_params.force;
  EXPECT_NEAR(unloaded - rest, sag, 0.05f * sag);
  body->AddForce({0, -20, 0}, ForceMode::Impulse);
  float lowest = rest;
  // The lowest point falls somewhere between the push and the return, so the height is sampled all
  // along the way.
  for (int i = 0; i < 20; ++i) {
    Seconds(0.02f);
    lowest = std::min(lowest, load->position().y);
  }
  EXPECT_LT(lowest, rest - 0.05f);
  EXPECT_GT(lowest, unloaded - j->joint_params.max_value - 0.05f);  // within the spring's travel
  Seconds(4);
  EXPECT_NEAR(load->position().y, rest, 0.02f);
}

TEST_F(JointBlockTest, ABallJointSwingsWithinItsLimits) {
  joint* j = Mechanism("ball_joint");
  ASSERT_TRUE(j->phys_joint);
  RigidBody* body = j->my_body.Get();
  ASSERT_NE(body, nullptr);
  for (int i = 0; i < 120; ++i) {
    // Pushed anew before every frame, so the joint is measured while still pressed against its
    // limit.
    body->AddTorque({400, 0, 0});
    Frames(1);
  }
  float angle = j->phys_joint->angle_x();
  EXPECT_GT(std::fabs(angle), 20);
  // 45 degrees of travel, and 3 for the give of the limit under a steady torque.
  EXPECT_LT(std::fabs(angle), 45 + 3);
}

TEST_F(JointBlockTest, AFreeWheelSpinsUnderItsDrive) {
  Object* wheel = Place("wheel", Root(), "anhor_px");
  joint* j = JointOf(wheel);
  Assemble(true);
  ASSERT_TRUE(j && j->phys_joint);
  RigidBody* body = j->my_body.Get();
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(body->is_kinematic);
  // 1 for the body itself and 1 for the wheel's share, with nothing mounted on it.
  EXPECT_FLOAT_EQ(body->mass, 2);
  auto* motor = wheel->GetComponent<object_control>();
  ASSERT_NE(motor, nullptr);
  motor->speed = 5;
  motor->Move(1);
  Seconds(3);
  Vec3 w = body->angular_velocity();
  // The wheel sits on the root's x face, so its spin is about x; spin about y or z would be
  // wobble.
  EXPECT_NEAR(std::fabs(w.x), 5, 0.3f);
  EXPECT_NEAR(w.y, 0, 0.05f);
  EXPECT_NEAR(w.z, 0, 0.05f);
  // The wheel stays on its hub.
  EXPECT_NEAR((j->object()->position() - (Root()->position() + Vec3{1.45f, 0, 0})).Length(), 0, 0.02f);
}

TEST_F(JointBlockTest, ACapturedJointSharesItsCaptorsBodyAndHoldsItsOwnBaseToIt) {
  Object* first = Place("hinge", Root(), "anhor_py");
  Object* arm = Place("cube", first->Find("part"), "anhor_py");
  Object* second = Place("hinge", Root(), "anhor_px");
  Object* second_part = second->Find("part");
  // The first hinge's arm also touches the second hinge's moving part.
  arm->GetComponent<object_nebrhods>()->nebrhoods.emplace_back(second_part);
  joint* captor = JointOf(first);
  joint* j = JointOf(second);
  // Taken before assembly: the axis is stored in the frame of the part, and capture moves it into
  // the captor's frame. The numbers may change, the direction in the world must not.
  Vec3 world_axis = second_part->TransformDirection(j->joint_params.axis);
  Assemble();
  EXPECT_EQ(j->captured_joint.Get(), captor);
  EXPECT_TRUE(j->captured);
  EXPECT_EQ(j->my_body.Get(), captor->my_body.Get());
  EXPECT_EQ(second_part->parent(), captor->object());
  EXPECT_EQ(j->anhor_pos, second_part->local_position());
  Vec3 axis_now = captor->object()->TransformDirection(j->joint_params.axis);
  EXPECT_NEAR((axis_now - world_axis).Length(), 0, 1e-4f);
  // The captor's body weighs both joints' shares: 1 + (1 + arm) + (1 + nothing).
  EXPECT_FLOAT_EQ(captor->my_body->mass, 1 + captor->body_mass + j->body_mass);
  EXPECT_FLOAT_EQ(captor->my_body->mass, 4);
  ASSERT_TRUE(j->phys_joint);
  EXPECT_EQ(j->phys_joint->object(), captor->object());
  EXPECT_EQ(j->phys_joint->connected_body.Get(), BodyOf(second));
  EXPECT_EQ(BodyOf(second), BodyOf(Root()));
  EXPECT_EQ(PhysJoints().size(), 2u);
}

// ---- driving ----

class DrivingTest : public CreationTest {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, which places the creation at start.
    start = {0, 0.75f, 0};
    CreationTest::SetUp();
  }
};

TEST_F(DrivingTest, ACreationOnFourDrivenWheelsRollsAlongTheGround) {
  Floor();
  Object* front = Place("cube", Root(), "anhor_pz");
  Object* back = Place("cube", Root(), "anhor_nz");
  std::vector<joint*> wheels;
  for (Object* axle_block : {front, back}) {
    wheels.push_back(JointOf(Place("wheel", axle_block, "anhor_px")));
    wheels.push_back(JointOf(Place("wheel", axle_block, "anhor_nx")));
  }
  Assemble();
  // The three cubes share one body, and each wheel has its own: 1 + 4.
  ASSERT_EQ(Bodies().size(), 5u);
  Seconds(1);  // settles on its wheels
  // Taken after settling, so the drop onto the wheels does not count as travel.
  Vec3 from = Root()->position();
  for (joint* w : wheels) {
    ASSERT_TRUE(w && w->phys_joint);
    // Every wheel turns the same way in the world, whichever side it sits on.
    float side = w->object()->up().x > 0 ? 1.0f : -1.0f;  // the axle: the wheel's up axis
    // Wheels on opposite sides have opposite axles: one whose up points to -x gets Move(-1), and
    // so pushes the same way as its partner given Move(1).
    w->root_mesh->GetComponent<object_control>()->Move(side);
  }
  Seconds(3);
  Vec3 moved = Root()->position() - from;
  // Either way along z will do; what counts is the distance, with little drift sideways.
  EXPECT_GT(std::fabs(moved.z), 3) << moved.x << " " << moved.y << " " << moved.z;
  EXPECT_LT(std::fabs(moved.x), 0.3f * std::fabs(moved.z));
  EXPECT_GT(Root()->up().y, 0.95f);  // upright
}

}  // namespace
}  // namespace bm::test
