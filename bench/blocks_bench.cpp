// The cost of the acting blocks in a physics step: a creation of 200 thrusters (all pushing), 200 wings
// and 50 gyroscopes (all on), assembled from the game's templates and falling freely; beside it the same
// creation with the blocks' own components taken off before assembly, so that both steps move the same
// bodies. A step is every component's physics hook and then the physics world's step; every 10 steps
// the bodies go back to their start (not timed), so both runs measure the same stretch of motion.
// Select with --benchmark_filter=ActingBlocks.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/creation.h"
#include "model/obj_info.h"
#include "platform/app/app.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/template.h"
#include "ratio.h"

namespace bm {
namespace {

constexpr float kStep = 0.02f;
constexpr int kStepsPerRun = 10;  // steps from the same start, so that both measure the same motion

struct ActingCreation {
  App app;
  TemplateStore store;
  creation* cr = nullptr;

  /// Builds the grid; with `bare` the blocks' own components are removed before assembly.
  explicit ActingCreation(bool bare) {
    std::string error;
    if (!store.LoadFolder(io::AssetsFolder() / "objs", error)) Log("bench: " + error);
    Scene& s = app.scene();
    cr = s.Instantiate(*Prefab("creation"), {0, 0, 0}, Quat(), nullptr)->GetComponent<creation>();
    app.RunFrames(1, kStep);
    std::vector<std::string> kinds;
    kinds.insert(kinds.end(), 200, "thruster");
    kinds.insert(kinds.end(), 200, "wing");
    kinds.insert(kinds.end(), 50, "gyroscope");
    std::vector<Object*> blocks;
    for (size_t i = 0; i < kinds.size(); ++i) {
      int cell = static_cast<int>(i) + 1;  // the root block holds cell 0
      // In one row, two cells apart: every block is a body of its own, and as thrust pushes across the
      // row none meets another, so both steps move the same free bodies.
      Vec3 at{2.0f * static_cast<float>(cell), 0, 0};
      Object* t = store.Find(kinds[i]);
      Object* b = s.Instantiate(*t, at, Quat(), cr->object());
      b->set_name(t->name());
      b->AddComponent<obj_id>()->SetID("");
      cr->AddCreationBlock(*b);
      blocks.push_back(b);
    }
    app.RunFrames(1, kStep);  // the neighbour scans
    if (bare)
      for (Object* b : blocks)
        for (const char* type : {"force", "wing", "gyroscope", "object_control"})
          for (const auto& c : b->components())
            if (c->type() && c->type()->name == type) s.Destroy(c.get());
    app.RunFrames(1, kStep);
    cr->InitCreation();
    for (Object* b : blocks) SendMessage(*b, "Move", 1.0f);  // throttles up, gyroscopes on
    app.RunFrames(2, kStep);
    for (RigidBody* b : cr->object()->GetComponentsInChildren<RigidBody>())
      start.push_back({b, b->object()->position(), b->object()->rotation()});
  }
  /// Every body back where it was after assembly, at rest.
  void Reset() {
    for (auto& [body, p, r] : start) {
      body->MovePosition(p);
      body->MoveRotation(r);
      body->SetVelocity({});
      body->SetAngularVelocity({});
    }
  }
  struct Start {
    RigidBody* body;
    Vec3 position;
    Quat rotation;
  };
  std::vector<Start> start;
  void Step() {
    Scene& s = app.scene();
    s.RunFixedUpdate(kStep);
    s.Service<PhysicsWorld>().Step(kStep);
  }
};

void Run(benchmark::State& state, bool bare) {
  ActingCreation c(bare);
  int n = 0;
  for (auto _ : state) {
    if (++n % kStepsPerRun == 0) {
      state.PauseTiming();
      c.Reset();
      state.ResumeTiming();
    }
    c.Step();
  }
}

void BM_ActingBlocksStep(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_ActingBlocksStep)->Unit(benchmark::kMicrosecond);

void BM_ActingBlocksStepBareBodies(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_ActingBlocksStepBareBodies)->Unit(benchmark::kMicrosecond);
BM_RATIO(BM_ActingBlocksStep, BM_ActingBlocksStepBareBodies);

}  // namespace
}  // namespace bm
