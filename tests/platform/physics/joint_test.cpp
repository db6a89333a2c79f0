#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/internal/world_impl.h"
#include "platform/physics/physics_fixture.h"

namespace bm::test {
namespace {

// The drive constants of the game's controlled joints.
constexpr JointDrive kStiff{1000000, 1000, 1000000};

class JointTest : public PhysicsTest {
 protected:
  /// A body on a joint to the world at its own centre, turning about world X.
  ConfigurableJoint* Hinge(RigidBody* b) {
    auto* j = b->object()->AddComponent<ConfigurableJoint>();
    j->axis = {1, 0, 0};
    j->secondary_axis = {1, 0, 0};  // parallel, as the game sets them: completed from the object's axes
    j->x_motion = j->y_motion = j->z_motion = JointMotion::Locked;
    j->angular_x_motion = JointMotion::Free;
    j->angular_y_motion = j->angular_z_motion = JointMotion::Locked;
    return j;
  }
  float TurnAboutX(Object* o) {
    Vec3 up = o->up();
    return std::atan2(up.z, up.y) * kRad2Deg;
  }
};

TEST_F(JointTest, PositionDriveTurnsToItsTargetAndHoldsItUnderLoad) {
  RigidBody* b = Box("arm", {0, 5, 0}, {0.5f, 2, 0.5f}, 10);
  ConfigurableJoint* j = Hinge(b);
  j->angular_x_drive = kStiff;
  j->target_rotation = Quat::AngleAxis(45, {1, 0, 0});
  Seconds(0.5f);
  EXPECT_NEAR(j->angle_x(), 45, 1);
  EXPECT_NEAR(TurnAboutX(b->object()), 45, 1);
  EXPECT_NEAR(b->object()->position().y, 5, 0.001f);
  for (int i = 0; i < 50; ++i) {
    b->AddTorque({50, 0, 0});
    Steps(1);
    EXPECT_NEAR(j->angle_x(), 45, 1);
  }
  j->target_rotation = Quat::AngleAxis(-30, {1, 0, 0});
  Seconds(0.5f);
  EXPECT_NEAR(TurnAboutX(b->object()), -30, 1);
}

TEST_F(JointTest, VelocityDriveSpinsAFreeWheelCappedByItsGreatestForce) {
  RigidBody* wheel = Ball("wheel", {0, 5, 0}, 0.5f, 2);
  wheel->max_angular_velocity = 100;
  wheel->angular_drag = 0;
  ConfigurableJoint* j = Hinge(wheel);
  j->angular_x_drive = {0, 1, 1};  // damper 1, at most 1 N·m
  j->target_angular_velocity = {5, 0, 0};
  // I = 2/5 m r² = 0.2: 1 N·m gives at most 5 rad/s² (0.1 rad/s per step).
  Steps(5);
  float w = wheel->angular_velocity().x;
  EXPECT_GT(w, 0.01f);
  EXPECT_LE(w, 0.5f + 1e-3f);
  Seconds(10);
  EXPECT_NEAR(wheel->angular_velocity().x, 5, 0.1f);
  EXPECT_NEAR(wheel->angular_velocity().y, 0, 1e-3f);
}

TEST_F(JointTest, DrivenWheelsMoveACarAlongTheGround) {
  Floor();
  RigidBody* chassis = Box("chassis", {0, 0.8f, 0}, {1, 0.3f, 3}, 20);
  for (float z : {-1.2f, 1.2f})
    for (float x : {-0.8f, 0.8f}) {
      Object* w = scene.CreateObject("wheel");
      w->SetPosition({x, 0.4f, z});
      w->AddComponent<SphereCollider>()->radius = 0.4f;
      auto* wb = w->AddComponent<RigidBody>();
      wb->mass = 2;
      wb->max_angular_velocity = 50;
      auto* j = w->AddComponent<ConfigurableJoint>();
      j->connected_body = chassis;
      j->axis = {1, 0, 0};
      j->x_motion = j->y_motion = j->z_motion = JointMotion::Locked;
      j->angular_x_motion = JointMotion::Free;
      j->angular_y_motion = j->angular_z_motion = JointMotion::Locked;
      j->angular_x_drive = {0, 1000, 200};
      j->target_angular_velocity = {10, 0, 0};
    }
  Seconds(3);
  // Turning +X with the ground below rolls the wheels toward +Z.
  EXPECT_GT(chassis->object()->position().z, 3);
  EXPECT_NEAR(chassis->object()->position().y, 0.8f, 0.15f);
}

TEST_F(JointTest, LimitedHingeStaysWithinItsLimitsWhenDrivenPastThem) {
  RigidBody* b = Box("flap", {0, 5, 0}, {0.5f, 2, 0.5f}, 5);
  ConfigurableJoint* j = Hinge(b);
  j->angular_x_motion = JointMotion::Limited;
  j->low_angular_x_limit.limit = -20;
  j->high_angular_x_limit.limit = 30;
  j->angular_x_drive = kStiff;
  for (float target : {90.0f, -90.0f}) {
    j->target_rotation = Quat::AngleAxis(target, {1, 0, 0});
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 50; ++i) {
      Steps(1);
      lo = std::min(lo, j->angle_x());
      hi = std::max(hi, j->angle_x());
    }
    EXPECT_GE(lo, -21);
    EXPECT_LE(hi, 31);
    EXPECT_NEAR(j->angle_x(), target > 0 ? 30 : -20, 1);
    EXPECT_NEAR(TurnAboutX(b->object()), target > 0 ? 30 : -20, 1);
  }
}

TEST_F(JointTest, LinearDriveReachesItsTargetPosition) {
  RigidBody* b = Box("slider", {0, 5, 0}, Vec3::One(), 5);
  auto* j = b->object()->AddComponent<ConfigurableJoint>();
  j->axis = {0, 0, 1};
  j->x_motion = JointMotion::Free;
  j->y_motion = j->z_motion = JointMotion::Locked;
  j->angular_x_motion = j->angular_y_motion = j->angular_z_motion = JointMotion::Locked;
  j->x_drive = kStiff;
  j->target_position = {0.7f, 0, 0};
  Seconds(1);
  EXPECT_NEAR(j->position_x(), 0.7f, 0.01f);
  EXPECT_NEAR(b->object()->position().z, 5.7f - 5, 0.01f);
  EXPECT_NEAR(b->object()->position().y, 5, 0.01f);
}

TEST_F(JointTest, FixedJointHoldsAPairTogetherWhileItFallsAndLands) {
  Floor();
  RigidBody* a = Box("a", {0, 3, 0}, Vec3::One(), 10);
  RigidBody* b = Box("b", {1.2f, 3.5f, 0}, {0.5f, 0.5f, 0.5f}, 2);
  b->object()->SetRotation(Quat::Euler(0, 0, 30));
  auto* j = b->object()->AddComponent<FixedJoint>();
  j->connected_body = a;
  Vec3 rel0 = a->object()->InverseTransformPoint(b->object()->position());
  Quat rot0 = a->object()->rotation().Inverse() * b->object()->rotation();
  for (int i = 0; i < 150; ++i) {
    Steps(1);
    Vec3 rel = a->object()->InverseTransformPoint(b->object()->position());
    Quat rot = a->object()->rotation().Inverse() * b->object()->rotation();
    ASSERT_LT(Distance(rel, rel0), 0.001f) << "step " << i;
    ASSERT_LT(Angle(rot, rot0), 0.5f) << "step " << i;
  }
  EXPECT_TRUE(j->is_built());
  EXPECT_LT(a->object()->position().y, 1);  // it did fall and land
}

// Many separate jointed groups make many simulation islands, each solved with its own joints (and the
// islands batched together): every group must keep its shape. Pairs, chains of three and boxes held to
// the world, their joints made in an order other than their bodies', beside loose boxes that do fall. Only
// the first box of a pair or chain feels gravity, so a joint left out lets its boxes part.
TEST_F(JointTest, EveryIslandKeepsItsJointsAmongHundredsOfIslands) {
  struct Group {
    std::vector<RigidBody*> boxes;
    std::vector<Vec3> start;
  };
  std::vector<Group> groups;
  std::vector<RigidBody*> loose;
  std::vector<std::pair<RigidBody*, RigidBody*>> joins;  // own, connected (nullptr: the world)
  for (int i = 0; i < 240; ++i) {
    Vec3 at{static_cast<float>(i % 16) * 5, 10, static_cast<float>(i / 16) * 5};
    Group g;
    int kind = i % 4;
    int count = kind == 0 ? 1 : kind == 1 ? 2 : 3;  // kind 3: a loose box, no joint
    for (int k = 0; k < count && kind != 3; ++k) {
      g.boxes.push_back(Box("part", at + Vec3{1.5f * k, 0, 0}));
      g.boxes.back()->use_gravity = k == 0;
    }
    if (kind == 3) loose.push_back(Box("loose", at));
    if (kind == 0) joins.push_back({g.boxes[0], nullptr});
    for (size_t k = 1; k < g.boxes.size(); ++k) joins.push_back({g.boxes[k], g.boxes[k - 1]});
    for (RigidBody* b : g.boxes) g.start.push_back(b->object()->position());
    if (!g.boxes.empty()) groups.push_back(g);
  }
  std::reverse(joins.begin(), joins.end());
  for (auto [own, connected] : joins) own->object()->AddComponent<FixedJoint>()->connected_body = connected;
  Steps(50);
  for (size_t gi = 0; gi < groups.size(); ++gi) {
    const Group& g = groups[gi];
    if (g.boxes.size() == 1) {
      EXPECT_LT(Distance(g.boxes[0]->object()->position(), g.start[0]), 0.05f)
          << "group " << gi << " held to the world";
      continue;
    }
    for (size_t k = 1; k < g.boxes.size(); ++k) {
      // The group turns as it falls (pulled at one end): the gaps between its boxes hold.
      float gap = Distance(g.boxes[k]->object()->position(), g.boxes[k - 1]->object()->position());
      EXPECT_NEAR(gap, Distance(g.start[k], g.start[k - 1]), 0.01f) << "group " << gi << " part " << k;
    }
    EXPECT_LT(g.boxes[0]->object()->position().y, 9) << "group " << gi << " falls";
  }
  for (RigidBody* b : loose) EXPECT_LT(b->object()->position().y, 6);
}

TEST_F(JointTest, JointBreaksCleanlyWhenItsConnectedBodyIsDestroyed) {
  RigidBody* a = Box("a", {0, 3, 0});
  RigidBody* b = Box("b", {1, 3, 0});
  a->use_gravity = false;
  auto* j = b->object()->AddComponent<FixedJoint>();
  j->connected_body = a;
  Steps(5);
  EXPECT_TRUE(j->is_built());
  scene.Destroy(a->object());
  scene.FlushDestroyed();
  Steps(5);
  EXPECT_TRUE(j->broken());
  EXPECT_FALSE(j->is_built());
  EXPECT_LT(b->object()->position().y, 3);  // falls free
}

// ---- the drive law under load ----

/// A box of `mass` at (0, 5, 0) without drag, held to the world by a joint about or along `axis`
/// (the joint's X) with every degree locked; each test frees the ones it measures.
struct Rig {
  RigidBody* body;
  ConfigurableJoint* joint;
};
Rig Held(Scene& s, float mass, Vec3 axis) {
  Object* o = s.CreateObject("held");
  o->SetPosition({0, 5, 0});
  o->AddComponent<BoxCollider>();
  auto* b = o->AddComponent<RigidBody>();
  b->mass = mass;
  b->drag = b->angular_drag = 0;
  b->max_angular_velocity = 1000;
  auto* j = o->AddComponent<ConfigurableJoint>();
  j->axis = axis;
  j->secondary_axis = axis;
  j->x_motion = j->y_motion = j->z_motion = JointMotion::Locked;
  j->angular_x_motion = j->angular_y_motion = j->angular_z_motion = JointMotion::Locked;
  return {b, j};
}

class DriveLawTest : public JointTest {};

// A steady load settles a sprung drive at load / k, for soft and stiff springs alike.
TEST_F(DriveLawTest, SpringSagsByTheLoadOverItsStiffness) {
  struct Case {
    bool angular;
    float k;
    float load;  // N down along the slide (its weight), or N·m about the hinge
  };
  const Case cases[] = {{false, 100, 5 * 9.81f},   {false, 400, 5 * 9.81f},    {false, 1e3f, 20 * 9.81f},
                        {false, 1e4f, 50 * 9.81f}, {false, 1e5f, 200 * 9.81f}, {true, 100, 3},
                        {true, 1e3f, 30},          {true, 1e4f, 100},          {true, 1e5f, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE((c.angular ? "angular k " : "linear k ") + std::to_string(c.k));
    App fresh;
    PhysicsWorld& w = fresh.scene().Service<PhysicsWorld>();
    auto [b, j] = Held(fresh.scene(), c.angular ? 1.0f : c.load / 9.81f, c.angular ? Vec3{1, 0, 0} : Vec3{0, 1, 0});
    b->use_gravity = !c.angular;
    // Near critical damping, so that it settles within the run.
    float inertia = c.angular ? b->mass / 6 : b->mass;
    JointDrive d{c.k, 2 * std::sqrt(c.k * inertia), 1e9f};
    (c.angular ? j->angular_x_motion : j->x_motion) = JointMotion::Free;
    (c.angular ? j->angular_x_drive : j->x_drive) = d;
    for (int i = 0; i < 400; ++i) {
      if (c.angular) b->AddTorque({c.load, 0, 0});
      w.Step(kStep);
    }
    float expected = c.load / c.k;  // m, or rad
    float sag = c.angular ? j->angle_x() * kDeg2Rad : -j->position_x();
    EXPECT_NEAR(sag, expected, 0.05f * expected);
  }
}

// A pure damper under a steady torque turns at torque / d, whatever the body's inertia.
TEST_F(DriveLawTest, DamperUnderASteadyTorqueTurnsAtTorqueOverDamper) {
  struct Case {
    float damper, torque, mass;
  };
  for (const Case& c : {Case{1, 3, 2}, Case{10, 3, 2}, Case{50, 100, 20}, Case{1, 0.5f, 0.2f}}) {
    SCOPED_TRACE("d " + std::to_string(c.damper) + " torque " + std::to_string(c.torque));
    App fresh;
    auto [b, j] = Held(fresh.scene(), c.mass, {1, 0, 0});
    b->use_gravity = false;
    j->angular_x_motion = JointMotion::Free;
    j->angular_x_drive = {0, c.damper, 1e9f};
    for (int i = 0; i < 300; ++i) {
      b->AddTorque({c.torque, 0, 0});
      fresh.scene().Service<PhysicsWorld>().Step(kStep);
    }
    float expected = c.torque / c.damper;
    EXPECT_NEAR(b->angular_velocity().x, expected, 0.05f * expected);
  }
}

// The greatest force caps the drive: past it the load wins at the rate the difference gives.
TEST_F(DriveLawTest, LoadBeyondTheGreatestForceAcceleratesByTheDifference) {
  auto [b, j] = Held(scene, 10, {0, 1, 0});
  j->x_motion = JointMotion::Free;
  j->x_drive = {1e5f, 1000, 40};  // holds at most 40 N of its 98 N weight
  Steps(50);
  // a = (98.1 − 40) / 10 ≈ 5.8 m/s² downwards.
  EXPECT_NEAR(b->velocity().y, -(98.1f - 40) / 10 * 50 * kStep, 0.1f);
  EXPECT_LT(j->position_x(), -2);
}

// A car on four damper-driven wheels gains speed as the drive law gives: each wheel pushes with
// d × (target − its turning speed), capped, and rolls the car's mass and its own inertia along.
TEST_F(DriveLawTest, CarSpeedAfterTwoSecondsFollowsTheDriveLaw) {
  constexpr float kChassis = 20, kWheel = 2, kRadius = 0.4f, kDamper = 1, kTarget = 6, kCap = 3;
  Floor();
  RigidBody* chassis = Box("chassis", {0, 0.8f, 0}, {1, 0.3f, 3}, kChassis);
  chassis->drag = chassis->angular_drag = 0;
  for (float z : {-1.2f, 1.2f})
    for (float x : {-0.8f, 0.8f}) {
      RigidBody* w = Ball("wheel", {x, kRadius, z}, kRadius, kWheel);
      w->drag = w->angular_drag = 0;
      w->max_angular_velocity = 100;
      auto* j = w->object()->AddComponent<ConfigurableJoint>();
      j->connected_body = chassis;
      j->axis = {1, 0, 0};
      j->x_motion = j->y_motion = j->z_motion = JointMotion::Locked;
      j->angular_x_motion = JointMotion::Free;
      j->angular_y_motion = j->angular_z_motion = JointMotion::Locked;
      j->angular_x_drive = {0, kDamper, kCap};
    }
  Seconds(0.5f);  // settles on its wheels, the drives holding them still
  for (auto* j : scene.FindObjectsOfType<ConfigurableJoint>()) j->target_angular_velocity = {kTarget, 0, 0};
  float v0 = chassis->velocity().z;
  Seconds(2);
  // By hand: (M + 4 I / r²) dv/dt = 4 τ / r, τ = min(cap, d (target − v / r)), I = 2/5 m r².
  float mass = kChassis + 4 * kWheel + 4 * (0.4f * kWheel * kRadius * kRadius) / (kRadius * kRadius);
  float v = v0;
  for (int i = 0; i < 20000; ++i) {
    float torque = std::min(kCap, kDamper * (kTarget - v / kRadius));
    v += 4 * torque / kRadius / mass * (2.0f / 20000);
  }
  EXPECT_NEAR(chassis->velocity().z, v, 0.1f * v);
}

// Stiff drives stay stable in a chain: ten hinges at k = 1e6 hold a horizontal arm of ten links, and
// the arm's tip sags as far as the ten springs give under the weight beyond each.
TEST_F(DriveLawTest, ChainOfStiffHingesHoldsItsPose) {
  constexpr int kLinks = 10;
  constexpr float kMass = 2;
  RigidBody* previous = nullptr;
  std::vector<RigidBody*> links;
  for (int i = 0; i < kLinks; ++i) {
    RigidBody* b = Box("link", {0, 5, 0.5f + i * 1.0f}, {0.3f, 0.3f, 1}, kMass);
    auto* j = b->object()->AddComponent<ConfigurableJoint>();
    j->connected_body = previous;
    j->anchor = {0, 0, -0.5f};
    j->axis = {1, 0, 0};
    j->secondary_axis = j->axis;
    j->x_motion = j->y_motion = j->z_motion = JointMotion::Locked;
    j->angular_y_motion = j->angular_z_motion = JointMotion::Locked;
    j->angular_x_motion = JointMotion::Free;
    j->angular_x_drive = kStiff;
    previous = b;
    links.push_back(b);
  }
  for (int i = 0; i < 150; ++i) {
    Steps(1);
    for (size_t k = 0; k < links.size(); ++k) {
      Vec3 p = links[k]->object()->position();
      ASSERT_TRUE(std::isfinite(p.y) && std::isfinite(p.z)) << "link " << k << " step " << i;
      ASSERT_NEAR(p.y, 5, 0.1f) << "link " << k << " step " << i;
      ASSERT_NEAR(p.z, 0.5f + k, 0.05f) << "link " << k << " step " << i;
    }
  }
  // Joint j (at z = j) carries the weight of the links beyond it and turns by that torque / k.
  float tip = 0;
  for (int j = 0; j < kLinks; ++j) {
    float torque = 0;
    for (int i = j; i < kLinks; ++i) torque += kMass * 9.81f * (i + 0.5f - j);
    tip += torque / kStiff.position_spring * (kLinks - 0.5f - j);
  }
  EXPECT_NEAR(5 - links.back()->object()->position().y, tip, 0.1f * tip);
  EXPECT_LT(links.back()->velocity().Length(), 0.05f);
}

// A limit with a spring lets a degree past the limit by load / spring; the locked degrees beside it
// hold under the same load.
TEST_F(DriveLawTest, LimitSpringYieldsByTheLawAndLockedDegreesHold) {
  struct Case {
    float spring, torque;
  };
  for (const Case& c : {Case{500, 50}, Case{2000, 200}, Case{20000, 500}}) {
    SCOPED_TRACE("spring " + std::to_string(c.spring));
    App fresh;
    PhysicsWorld& w = fresh.scene().Service<PhysicsWorld>();
    auto [b, j] = Held(fresh.scene(), 5, {1, 0, 0});
    b->use_gravity = false;
    j->angular_x_motion = j->angular_y_motion = JointMotion::Limited;
    j->low_angular_x_limit.limit = -10;
    j->high_angular_x_limit.limit = 10;
    j->angular_y_limit.limit = 10;
    j->angular_x_limit_spring = j->angular_yz_limit_spring = {c.spring, 2 * std::sqrt(c.spring)};
    for (int i = 0; i < 400; ++i) {
      b->AddTorque({c.torque, 0, 0});
      w.Step(kStep);
    }
    float past = j->angle_x() - 10;
    float expected = c.torque / c.spring * kRad2Deg;
    EXPECT_NEAR(past, expected, 0.05f * expected);
    // The same torque about the locked Z degree (the body's forward axis stays put).
    for (int i = 0; i < 100; ++i) {
      b->AddTorque({c.torque, 0, 200});
      w.Step(kStep);
    }
    Vec3 right = b->object()->right();
    EXPECT_LT(std::fabs(std::asin(std::clamp(right.y, -1.0f, 1.0f))) * kRad2Deg, 0.5f);
  }
}

// The drives read the joint's X position and angle without the constraint's full update; they must
// read what the constraint itself works out, across turned frames and bodies, near and past the
// lock of its XYZ angles.
TEST(JointMeasure, MatchesTheConstraintsOwnPoseOfTheXDegrees) {
  btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
  btVector3 inertia;
  box.calculateLocalInertia(1, inertia);
  btDefaultMotionState ma, mb;
  btRigidBody a(1, &ma, &box, inertia), b(1, &mb, &box, inertia);
  struct Case {
    btQuaternion ra, rb, fa, fb;
    btVector3 pa, pb;
  };
  btQuaternion id = btQuaternion::getIdentity();
  std::vector<Case> cases = {
      {id, id, id, id, {0, 0, 0}, {1, 0, 0}},
      {btQuaternion(btVector3(1, 0, 0), 0.7f), id, id, id, {0, 1, 0}, {1.5f, 1, 0}},
      {btQuaternion(btVector3(0, 1, 0), 2.5f),
       btQuaternion(btVector3(1, 1, 0).normalized(), -1.2f),
       btQuaternion(btVector3(0, 0, 1), 0.3f),
       btQuaternion(btVector3(1, 0, 0), 3.0f),
       {2, -1, 3},
       {-1, 4, 0.5f}},
      {id, btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI - 0.01f), id, id, {0, 0, 0}, {0, 0, 1}},  // near the lock
      {id, btQuaternion(btVector3(0.1f, 1, 0).normalized(), -SIMD_HALF_PI - 0.3f), id, id, {0, 0, 0}, {0, 0, 1}},
      {btQuaternion(btVector3(1, 2, 3).normalized(), 1.0f),
       btQuaternion(btVector3(-3, 1, 2).normalized(), 2.0f),
       btQuaternion(btVector3(0, 1, 1).normalized(), -0.4f),
       btQuaternion(btVector3(2, 0, 1).normalized(), 0.9f),
       {0.1f, 0.2f, 0.3f},
       {5, 5, 5}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& k = cases[i];
    a.setCenterOfMassTransform(btTransform(k.ra, k.pa));
    b.setCenterOfMassTransform(btTransform(k.rb, k.pb));
    btGeneric6DofSpring2Constraint c(a, b, btTransform(k.fa, btVector3(0.5f, 0, 0)),
                                     btTransform(k.fb, btVector3(0, -0.25f, 0)), RO_XYZ);
    physics::JointPoseX m = physics::MeasureJointX(c, true);
    c.calculateTransforms();
    SCOPED_TRACE("case " + std::to_string(i));
    for (int r = 0; r < 3; ++r) {
      EXPECT_NEAR(m.a.getOrigin()[r], c.getCalculatedTransformA().getOrigin()[r], 1e-5f);
      EXPECT_NEAR(m.b.getOrigin()[r], c.getCalculatedTransformB().getOrigin()[r], 1e-5f);
      EXPECT_NEAR(m.a.getBasis().getColumn(0)[r], c.getCalculatedTransformA().getBasis().getColumn(0)[r], 1e-5f);
      EXPECT_NEAR(m.axis[r], c.getAxis(0)[r], 1e-5f);
    }
    EXPECT_NEAR(m.position, c.getRelativePivotPosition(0), 1e-5f);
    EXPECT_NEAR(m.angle, c.getAngle(0), 1e-5f);
  }
}

}  // namespace
}  // namespace bm::test
