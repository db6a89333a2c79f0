// Physics layer costs, each beside the same work done directly in Bullet in the same run:
//  - one fixed step of 1,000 boxes in 500 pairs, each pair joined by a configurable joint with a
//    velocity drive (falling, so nothing sleeps);
//  - 1,000 rays into a field of 2,000 static boxes;
//  - a step of a world of 14,000 static colliders and no body (a creation of 2,000 blocks being built,
//    each block and its six anchors), beside the same step with 100: what each resting collider costs.
// The direct Bullet world is set up as the layer sets up its own (no split impulses, bodies without
// gyroscopic forces, the layer's solver and the same soft drive row: a damper of 10 toward 3 rad/s, at
// most 100 N·m), so that both do much the same work. Two things of the layer's are left out of the direct
// world: its bodies' angular drag and the firmer correction of its locked degrees. With them the solver
// meets its joints' rows unsettled at more steps and iterates about three times where the direct world
// iterates about once; the ratio counts that against the layer. Select them with --benchmark_filter=Physics.
// Both step worlds measure the same steps of the same motion: kWarmSteps steps first, then kMeasuredSteps
// timed ones (a fixed count, so that neither runs further into the fall than the other). The layer's step
// is labelled with a hash of the poses after the warm-up, which stays put unless the simulation changed.
// The timed steps go through MeasuredLayerStep and MeasuredBulletStep, kept out of line so that a profiler
// can count them alone, e.g.
//   valgrind --tool=callgrind --toggle-collect='*MeasuredLayerStep*' --toggle-collect='*MeasuredBulletStep*'

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/physics/collider.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/internal/soft_rows.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "ratio.h"

namespace bm {
namespace {

constexpr int kPairs = 500;
constexpr float kStep = 0.02f;
constexpr int kWarmSteps = 100;
constexpr int kMeasuredSteps = 300;

Vec3 PairPlace(int i) { return {static_cast<float>(i % 25) * 4.0f, 0, static_cast<float>(i / 25) * 4.0f}; }

std::vector<Object*> BuildJointedBoxes(Scene& scene) {
  std::vector<Object*> moving;
  for (int i = 0; i < kPairs; ++i) {
    Vec3 p = PairPlace(i);
    Object* a = scene.CreateObject("a");
    a->SetPosition(p);
    a->AddComponent<BoxCollider>();
    auto* ba = a->AddComponent<RigidBody>();
    Object* b = scene.CreateObject("b");
    b->SetPosition(p + Vec3{1.5f, 0, 0});
    b->AddComponent<BoxCollider>();
    b->AddComponent<RigidBody>();
    auto* j = b->AddComponent<ConfigurableJoint>();
    j->connected_body = ba;
    j->x_motion = j->y_motion = j->z_motion = JointMotion::Locked;
    j->angular_y_motion = j->angular_z_motion = JointMotion::Locked;
    j->angular_x_drive = {0, 10, 100};
    j->target_angular_velocity = {3, 0, 0};
    moving.push_back(a);
    moving.push_back(b);
  }
  return moving;
}

// A hash (32 bits, FNV-1a, in hex) of every box's pose: taken after a fixed number of steps from the start,
// a change of it says that a change of the layer changed the simulation, not only its speed.
std::string StateHash(const std::vector<Object*>& boxes) {
  uint32_t h = 2166136261u;
  auto mix = [&h](float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    for (int k = 0; k < 4; ++k) h = (h ^ ((bits >> (8 * k)) & 0xFF)) * 16777619u;
  };
  for (Object* o : boxes) {
    Vec3 p = o->position();
    Quat q = o->rotation();
    for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
  }
  char text[16];
  std::snprintf(text, sizeof text, "%08x", h);
  return text;
}

[[gnu::noinline]] void MeasuredLayerStep(PhysicsWorld& world) { world.Step(kStep); }

void BM_PhysicsLayerStepJointedBoxes(benchmark::State& state) {
  App app;
  std::vector<Object*> boxes = BuildJointedBoxes(app.scene());
  PhysicsWorld& world = app.scene().Service<PhysicsWorld>();
  for (int i = 0; i < kWarmSteps; ++i) world.Step(kStep);
  state.SetLabel("state " + StateHash(boxes));
  for (auto _ : state) MeasuredLayerStep(world);
}
BENCHMARK(BM_PhysicsLayerStepJointedBoxes)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredSteps);

struct RawWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  physics::IslandSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
  std::vector<std::unique_ptr<btDefaultMotionState>> motions;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btTypedConstraint>> joints;
  RawWorld() {
    world.setGravity({0, -9.81f, 0});
    world.getSolverInfo().m_splitImpulse = false;
  }
  ~RawWorld() {
    for (auto& j : joints) world.removeConstraint(j.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }
  btRigidBody* Add(btVector3 at, float mass) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) box.calculateLocalInertia(mass, inertia);
    motions.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), at)));
    bodies.push_back(std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(mass, motions.back().get(), &box, inertia)));
    bodies.back()->setFlags(0);  // no gyroscopic term, as the layer's bodies
    world.addRigidBody(bodies.back().get());
    return bodies.back().get();
  }
};

[[gnu::noinline]] void MeasuredBulletStep(btDiscreteDynamicsWorld& world) { world.stepSimulation(kStep, 0, kStep); }

void BM_PhysicsBulletStepJointedBoxes(benchmark::State& state) {
  RawWorld raw;
  for (int i = 0; i < kPairs; ++i) {
    Vec3 p = PairPlace(i);
    btRigidBody* a = raw.Add({p.x, p.y, p.z}, 1);
    btRigidBody* b = raw.Add({p.x + 1.5f, p.y, p.z}, 1);
    btTransform fa(btQuaternion::getIdentity(), btVector3(1.5f, 0, 0)), fb = btTransform::getIdentity();
    auto j = std::make_unique<btGeneric6DofSpring2Constraint>(*a, *b, fa, fb, RO_XYZ);
    for (int k = 0; k < 6; ++k) j->setLimit(k, 0, 0);
    j->setLimit(3, 1, -1);
    j->enableMotor(3, true);
    j->setTargetVelocity(3, -3);
    j->setMaxMotorForce(3, 100);
    j->setParam(BT_CONSTRAINT_CFM, -physics::SoftStepOf(0, 10, kStep).softness, 3);
    raw.world.addConstraint(j.get(), true);
    raw.joints.push_back(std::move(j));
  }
  for (int i = 0; i < kWarmSteps; ++i) raw.world.stepSimulation(kStep, 0, kStep);
  for (auto _ : state) MeasuredBulletStep(raw.world);
}
BENCHMARK(BM_PhysicsBulletStepJointedBoxes)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredSteps);
BM_RATIO(BM_PhysicsLayerStepJointedBoxes, BM_PhysicsBulletStepJointedBoxes);

constexpr int kStaticBoxes = 2000;
constexpr int kRays = 1000;

Vec3 StaticPlace(int i) { return {static_cast<float>(i % 50) * 2.0f, 0, static_cast<float>(i / 50) * 2.0f}; }
Vec3 RayFrom(int i) { return {static_cast<float>(i % 97) * 1.03f, 20, static_cast<float>(i % 83) * 0.97f}; }

void BM_PhysicsLayerRaycastStaticBoxes(benchmark::State& state) {
  App app;
  Scene& scene = app.scene();
  PhysicsWorld& world = scene.Service<PhysicsWorld>();
  for (int i = 0; i < kStaticBoxes; ++i) {
    Object* o = scene.CreateObject("box");
    o->SetPosition(StaticPlace(i));
    o->AddComponent<BoxCollider>();
  }
  world.SyncTransforms();
  int hits = 0;
  for (auto _ : state) {
    RaycastHit hit;
    for (int i = 0; i < kRays; ++i) hits += world.Raycast(RayFrom(i), {0.1f, -1, 0.05f}, &hit, 50);
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_PhysicsLayerRaycastStaticBoxes)->Unit(benchmark::kMicrosecond);

void BM_PhysicsBulletRaycastStaticBoxes(benchmark::State& state) {
  RawWorld raw;
  for (int i = 0; i < kStaticBoxes; ++i) {
    Vec3 p = StaticPlace(i);
    raw.Add({p.x, p.y, p.z}, 0);
  }
  int hits = 0;
  btVector3 dir = btVector3(0.1f, -1, 0.05f).normalized() * 50;
  for (auto _ : state) {
    for (int i = 0; i < kRays; ++i) {
      Vec3 f = RayFrom(i);
      btVector3 from(f.x, f.y, f.z);
      btCollisionWorld::ClosestRayResultCallback cb(from, from + dir);
      raw.world.rayTest(from, from + dir, cb);
      hits += cb.hasHit();
    }
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_PhysicsBulletRaycastStaticBoxes)->Unit(benchmark::kMicrosecond);
BM_RATIO(BM_PhysicsLayerRaycastStaticBoxes, BM_PhysicsBulletRaycastStaticBoxes);

// A step of a world of static colliders only, as in the editor, where nothing moves: solid boxes, each
// with six triggers above it for its anchors. The step should cost next to nothing per collider: compare
// the row of 14,000 with that of 100.
void BM_PhysicsLayerStepStaticColliders(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  App app;
  Scene& scene = app.scene();
  PhysicsWorld& world = scene.Service<PhysicsWorld>();
  for (int i = 0; i < count; ++i) {
    Object* o = scene.CreateObject("collider");
    o->SetPosition(StaticPlace(i / 7) + Vec3{0, static_cast<float>(i % 7), 0});
    auto* box = o->AddComponent<BoxCollider>();
    box->is_trigger = i % 7 != 0;
  }
  world.Step(kStep);
  world.Step(kStep);
  for (auto _ : state) world.Step(kStep);
}
BENCHMARK(BM_PhysicsLayerStepStaticColliders)->Arg(100)->Arg(14000)->Unit(benchmark::kMicrosecond);
BM_RATIO(BM_PhysicsLayerStepStaticColliders/14000, BM_PhysicsLayerStepStaticColliders/100);

}  // namespace
}  // namespace bm
