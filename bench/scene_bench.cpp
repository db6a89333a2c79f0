// Scene model hot paths, each beside a baseline measured in the same run:
//  - instantiating copies of a 20-object template  vs  allocating the same objects plainly;
//  - finding every component of a type among 10,000 objects  vs  walking a flat vector of them;
//  - one frame of updates over 10,000 components  vs  calling the same virtual through a flat vector.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/app/app.h"
#include "platform/scene/registry.h"
#include "ratio.h"

namespace bm {
namespace {

class spinner : public Component {
 public:
  float angle = 0;
  float speed = 1;
  void Update(float dt) override { angle += speed * dt; }
};
class marker : public Component {
 public:
  int value = 0;
};

BM_REGISTER(bench_scene) {
  RegisterComponent<spinner>("spinner").Field("angle", &spinner::angle).Field("speed", &spinner::speed);
  RegisterComponent<marker>("marker").Field("value", &marker::value);
}

std::unique_ptr<Object> MakeTemplate() {
  // A block-like tree: root, 4 parts, each with 4 pieces (1 + 4 + 16 = 21 → trim to 20).
  auto root = Object::CreateDetached("block");
  root->AddComponent<spinner>();
  int count = 1;
  for (int i = 0; i < 4 && count < 20; ++i) {
    Object* part = root->AddChild(Object::CreateDetached("part"));
    part->AddComponent<marker>();
    ++count;
    for (int j = 0; j < 4 && count < 20; ++j, ++count)
      part->AddChild(Object::CreateDetached("piece"))->AddComponent<marker>();
  }
  return root;
}

void BM_Instantiate1000Copies(benchmark::State& state) {
  auto tmpl = MakeTemplate();
  for (auto _ : state) {
    App app;
    for (int i = 0; i < 1000; ++i) app.scene().Instantiate(*tmpl, {float(i), 0, 0}, Quat::Identity());
    benchmark::DoNotOptimize(app.scene().roots().size());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Instantiate1000Copies)->Unit(benchmark::kMillisecond);

// Baseline: the same 20,000 objects and components allocated directly.
void BM_Baseline_Allocate1000x20(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::unique_ptr<Object>> objs;
    objs.reserve(20000);
    for (int i = 0; i < 20000; ++i) {
      objs.push_back(Object::CreateDetached("piece"));
      objs.back()->AddComponent<marker>();
    }
    benchmark::DoNotOptimize(objs.data());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Baseline_Allocate1000x20)->Unit(benchmark::kMillisecond);
BM_RATIO(BM_Instantiate1000Copies, BM_Baseline_Allocate1000x20);

struct BigScene {
  App app;
  std::vector<marker*> flat;
  BigScene() {
    for (int i = 0; i < 100; ++i) {
      Object* group = app.scene().CreateObject("group");
      for (int j = 0; j < 100; ++j) {
        Object* o = app.scene().CreateObject("o", group);
        if (j % 2 == 0) flat.push_back(o->AddComponent<marker>());
        o->AddComponent<spinner>();
      }
    }
    app.Frame(0.02f);
  }
};

void BM_FindAllOfType10000(benchmark::State& state) {
  BigScene s;
  for (auto _ : state) benchmark::DoNotOptimize(s.app.scene().FindObjectsOfType<marker>().size());
}
BENCHMARK(BM_FindAllOfType10000)->Unit(benchmark::kMicrosecond);

void BM_Baseline_FlatVector10000(benchmark::State& state) {
  BigScene s;
  for (auto _ : state) {
    std::vector<marker*> out;
    for (marker* m : s.flat)
      if (m->enabled()) out.push_back(m);
    benchmark::DoNotOptimize(out.size());
  }
}
BENCHMARK(BM_Baseline_FlatVector10000)->Unit(benchmark::kMicrosecond);
BM_RATIO(BM_FindAllOfType10000, BM_Baseline_FlatVector10000);

void BM_UpdateFrame10000(benchmark::State& state) {
  BigScene s;
  for (auto _ : state) s.app.scene().RunUpdate(0.016f);
}
BENCHMARK(BM_UpdateFrame10000)->Unit(benchmark::kMicrosecond);

void BM_Baseline_VirtualCalls10000(benchmark::State& state) {
  BigScene s;
  std::vector<Component*> all;
  for (auto& g : s.app.scene().roots())
    for (auto& o : g->children())
      for (auto& c : o->components()) all.push_back(c.get());
  for (auto _ : state)
    for (Component* c : all) c->Update(0.016f);
}
BENCHMARK(BM_Baseline_VirtualCalls10000)->Unit(benchmark::kMicrosecond);
BM_RATIO(BM_UpdateFrame10000, BM_Baseline_VirtualCalls10000);

}  // namespace
}  // namespace bm
