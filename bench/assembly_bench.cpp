// Assembly of a creation into bodies, as play entry does it: a creation of 2,000 cubes (one body), and
// of 2,000 blocks with 40 wheels (41 bodies, 40 joints), each beside Bullet building the same compound
// (and the same jointed wheels) directly in the same run. The frame after assembly (the anchors going)
// is reported as a counter. The creations are built untimed, block by block from the game's templates,
// and then the tenth of a second that play entry waits before assembling passes.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "model/creation.h"
#include "model/obj_info.h"
#include "platform/app/app.h"
#include "platform/io/files.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/scene.h"
#include "platform/scene/template.h"
#include "ratio.h"

namespace {

constexpr int kSide = 10, kLength = 20, kLayers = 10;  // 2,000 cubes: 10 across, 20 long, 10 high
constexpr float kFrame = 1.0f / 60;

struct Build {
  bm::App app;
  bm::TemplateStore store;
  bm::creation* cr = nullptr;

  explicit Build(bool wheels) {
    std::string error;
    if (!store.LoadFolder(bm::io::AssetsFolder() / "objs", error)) return;
    bm::Object* proto = bm::Prefab("creation");
    if (!proto) return;
    cr = app.scene().Instantiate(*proto, {0, 1, 0}, bm::Quat(), nullptr)->GetComponent<bm::creation>();
    app.RunFrames(1, kFrame);
    bm::Object* root = cr->root_cube_inst.Get();
    if (!root) return;
    bm::Vec3 origin = root->position();
    for (int y = 0; y < kLayers; ++y)
      for (int z = 0; z < kLength; ++z)
        for (int x = 0; x < kSide; ++x) {
          bool first = x == 0 && y == 0 && z == 0;  // the root cube is there already
          bm::Object* b = first ? root : Place("cube", origin + bm::Vec3{float(x), float(y), float(z)}, bm::Quat());
          if (wheels && y == 0 && (x == 0 || x == kSide - 1)) {
            bm::Object* a = b->Find(x == 0 ? "anhor_nx" : "anhor_px");
            if (a) Place("wheel", a->position(), a->rotation());
          }
        }
    app.RunFrames(1, kFrame);  // the neighbour scans
    // Play entry waits a tenth of a second after the tap before it assembles.
    app.RunSeconds(0.1f, kFrame);
  }
  bm::Object* Place(const char* name, bm::Vec3 at, bm::Quat rotation) {
    bm::Object* t = store.Find(name);
    bm::Object* b = app.scene().Instantiate(*t, at, rotation, cr->object());
    b->set_name(t->name());
    b->AddComponent<bm::obj_id>()->SetID("");
    cr->AddCreationBlock(*b);
    return b;
  }
};

// Its own function so that a profiler can pick out the frame after assembly.
[[gnu::noinline]] void FrameAfterAssembly(bm::App& app) { app.RunFrames(1, kFrame); }

void Assemble(benchmark::State& state, bool wheels) {
  double next_frame = 0;
  size_t bodies = 0, joints = 0;
  for (auto _ : state) {
    Build b(wheels);
    if (!b.cr) {
      state.SkipWithError("no creation");
      return;
    }
    auto t0 = std::chrono::steady_clock::now();
    b.cr->InitCreation();
    auto t1 = std::chrono::steady_clock::now();
    FrameAfterAssembly(b.app);
    auto t2 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    next_frame += std::chrono::duration<double>(t2 - t1).count();
    bodies = b.cr->object()->GetComponentsInChildren<bm::RigidBody>().size();
    joints = b.cr->object()->GetComponentsInChildren<bm::ConfigurableJoint>().size();
  }
  state.counters["next_frame_ms"] = state.iterations() ? 1e3 * next_frame / state.iterations() : 0;
  state.counters["bodies"] = double(bodies);
  state.counters["joints"] = double(joints);
}

void BM_AssembleCubes2000(benchmark::State& state) { Assemble(state, false); }
BENCHMARK(BM_AssembleCubes2000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
void BM_AssembleCubes2000With40Wheels(benchmark::State& state) { Assemble(state, true); }
BENCHMARK(BM_AssembleCubes2000With40Wheels)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Bullet alone: the compound of the cubes as one body, and the wheels as bodies on six-degree joints.
void BulletBuild(benchmark::State& state, bool wheels) {
  for (auto _ : state) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    btSphereShape tyre(0.5f);
    auto start = std::chrono::steady_clock::now();
    btCompoundShape compound;
    for (int i = 0; i < kSide * kLength * kLayers; ++i)
      compound.addChildShape(
          btTransform(btQuaternion::getIdentity(),
                      btVector3(float(i % kSide), float(i / (kSide * kLength)), float((i / kSide) % kLength))),
          &box);
    btVector3 inertia;
    compound.calculateLocalInertia(2000, inertia);
    btDefaultMotionState motion;
    btRigidBody body(2000, &motion, &compound, inertia);
    world.addRigidBody(&body);
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> wheel_bodies;
    std::vector<std::unique_ptr<btGeneric6DofSpring2Constraint>> joints;
    if (wheels)
      for (int i = 0; i < 2 * kLength; ++i) {
        btVector3 at(i % 2 ? kSide : -1.0f, 0, float(i / 2));
        motions.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), at)));
        btVector3 wi;
        tyre.calculateLocalInertia(1, wi);
        wheel_bodies.push_back(std::make_unique<btRigidBody>(1, motions.back().get(), &tyre, wi));
        world.addRigidBody(wheel_bodies.back().get());
        joints.push_back(std::make_unique<btGeneric6DofSpring2Constraint>(body, *wheel_bodies.back(),
                                                                          btTransform(btQuaternion::getIdentity(), at),
                                                                          btTransform::getIdentity(), RO_XYZ));
        world.addConstraint(joints.back().get(), true);
      }
    world.updateAabbs();
    auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    for (auto& j : joints) world.removeConstraint(j.get());
    for (auto& w : wheel_bodies) world.removeRigidBody(w.get());
    world.removeRigidBody(&body);
  }
}
void BM_BulletBuildCompound2000(benchmark::State& state) { BulletBuild(state, false); }
BENCHMARK(BM_BulletBuildCompound2000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
void BM_BulletBuildCompound2000With40Wheels(benchmark::State& state) { BulletBuild(state, true); }
BENCHMARK(BM_BulletBuildCompound2000With40Wheels)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BM_RATIO(BM_AssembleCubes2000, BM_BulletBuildCompound2000);
BM_RATIO(BM_AssembleCubes2000With40Wheels, BM_BulletBuildCompound2000With40Wheels);

}  // namespace
