// Buoyancy's cost: one physics step of 500 floating blocks in the water (each block's floating
// component pushing its body over its eight voxels and setting its drags, then the world's step),
// beside the same step of the same 500 bodies in the same water without buoyancy. Both keep their
// bodies awake and inside the water's trigger, so the difference is the floating components' work.
// Select them with --benchmark_filter=Water.

#include <benchmark/benchmark.h>

#include <vector>

#include "model/object_nebrhods.h"
#include "platform/app/app.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "ratio.h"
#include "runtime/water/floating_object.h"
#include "runtime/water/water_trigger.h"
#include "runtime/water/water_volume.h"

namespace bm {
namespace {

constexpr int kBlocks = 500;
constexpr float kStep = 0.02f;

struct Sea {
  App app;
  std::vector<RigidBody*> bodies;
  std::vector<floating_object*> floats;

  explicit Sea(bool buoyancy) {
    Scene& s = app.scene();
    Object* w = s.CreateObject("water");
    w->set_tag(kWaterVolumeTag);
    w->AddComponent<water_volume>();
    auto* inside = w->AddComponent<BoxCollider>();
    inside->is_trigger = true;
    inside->center = {0, -10, 0};
    inside->size = {200, 20, 200};
    w->AddComponent<water_trigger>();
    for (int i = 0; i < kBlocks; ++i) {
      Object* o = s.CreateObject("block");
      o->SetPosition({static_cast<float>(i % 25) * 2.5f - 30, -0.1f, static_cast<float>(i / 25) * 2.5f - 25});
      o->AddComponent<BoxCollider>();
      o->AddComponent<object_nebrhods>();
      auto* b = o->AddComponent<RigidBody>();
      b->use_gravity = buoyancy;  // without buoyancy nothing holds them up: they wait in the water
      bodies.push_back(b);
      if (!buoyancy) continue;
      auto* f = o->AddComponent<floating_object>();
      f->density = 0.5f;
      floats.push_back(f);
    }
    s.Service<PhysicsWorld>().Step(kStep);
    for (floating_object* f : floats) f->InitFloattingObject();
    for (int i = 0; i < 50; ++i) Step();  // into the trigger, afloat
  }

  void Step() {
    for (RigidBody* b : bodies) b->WakeUp();
    for (floating_object* f : floats) f->FixedUpdate(kStep);
    app.scene().Service<PhysicsWorld>().Step(kStep);
  }
};

void BM_WaterStep500FloatingBlocks(benchmark::State& state) {
  Sea sea(true);
  int afloat = 0;
  for (floating_object* f : sea.floats) afloat += f->in_water && f->voxels.size() == 8;
  if (afloat != kBlocks) state.SkipWithError("not every block is afloat");
  for (auto _ : state) sea.Step();
}
BENCHMARK(BM_WaterStep500FloatingBlocks)->Unit(benchmark::kMicrosecond);

void BM_Baseline_WaterStep500Bodies(benchmark::State& state) {
  Sea sea(false);
  for (auto _ : state) sea.Step();
}
BENCHMARK(BM_Baseline_WaterStep500Bodies)->Unit(benchmark::kMicrosecond);

BM_RATIO(BM_WaterStep500FloatingBlocks, BM_Baseline_WaterStep500Bodies);

}  // namespace
}  // namespace bm
