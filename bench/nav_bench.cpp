// Navigation in the real game world: baking its navigation mesh beside loading the same mesh from the
// cache, and a frame with 50 walkers (their crowd update included) beside an idle frame.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "model/creation.h"
#include "platform/app/app.h"
#include "platform/app/screen.h"
#include "platform/io/files.h"
#include "platform/io/settings.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_world.h"
#include "ratio.h"

namespace fs = std::filesystem;

namespace {

// Runs the game scene from a throwaway data folder so that navigation work is timed on real
// content. Each benchmark builds its own World, gives up with an error if the scene did not load,
// and bakes through the scene's NavWorld with the same gather options, so the cases work on the
// same geometry. The frame cases share one routine and differ just in the number of walkers, zero
// being the idle baseline.
struct World {
  fs::path data;
  bm::App app;
  bool ok = false;
  bm::NavGatherOptions gather;

  World() {
    std::random_device r;
    data = fs::temp_directory_path() / ("brickmoor-nav-bench-" + std::to_string(r()));
    fs::create_directories(data);
    bm::io::SetDataFolder(data);
    bm::Settings::ResetForTests();
    bm::Screen::Set(1280, 720);
    std::string error;
    ok = app.LoadSceneNow("game", error);
    app.RunFrames(2, 1.0f / 60);
    // Objects that carry a creation component stay out of the mesh; both bake benchmarks and the
    // frame cases pass this same filter.
    gather.skip = [](const bm::Object& o) { return o.GetComponent<bm::creation>() != nullptr; };
  }
  ~World() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(data, ec);
  }
};

void BM_NavBakeGameWorld(benchmark::State& state) {
  World w;
  if (!w.ok) return state.SkipWithError("the game scene did not start");
  auto& nav = w.app.scene().Service<bm::NavWorld>();
  for (auto _ : state) benchmark::DoNotOptimize(nav.BakeFromScene(w.app.scene(), w.gather, {}, false));
  state.counters["polygons"] = nav.mesh().polygon_count();
}
BENCHMARK(BM_NavBakeGameWorld)->Unit(benchmark::kMillisecond);

void BM_NavLoadCachedGameWorld(benchmark::State& state) {
  World w;
  if (!w.ok) return state.SkipWithError("the game scene did not start");
  auto& nav = w.app.scene().Service<bm::NavWorld>();
  // This untimed call comes first so that the timed ones can find its mesh in the cache; the check
  // after the loop confirms that the last of them did.
  nav.BakeFromScene(w.app.scene(), w.gather);
  for (auto _ : state) benchmark::DoNotOptimize(nav.BakeFromScene(w.app.scene(), w.gather));
  if (nav.last_bake() != "cached") state.SkipWithError("the cache was not used");
}
BENCHMARK(BM_NavLoadCachedGameWorld)->Unit(benchmark::kMillisecond);
BM_RATIO(BM_NavBakeGameWorld, BM_NavLoadCachedGameWorld);

void Frames(benchmark::State& state, int walkers) {
  World w;
  if (!w.ok) return state.SkipWithError("the game scene did not start");
  auto& nav = w.app.scene().Service<bm::NavWorld>();
  if (!nav.BakeFromScene(w.app.scene(), w.gather)) return state.SkipWithError("no navigation mesh");
  // The fixed seed repeats the same sequence of places and destinations from run to run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> spot(-30, 30);
  std::vector<bm::nav_agent*> agents;
  for (int i = 0; i < walkers; ++i) {
    bm::Object* o = w.app.scene().CreateObject("walker");
    o->SetPosition({spot(rng), 2, spot(rng)});
    agents.push_back(o->AddComponent<bm::nav_agent>());
  }
  // The new agents' first frame is run here, outside the timing and before they get a destination.
  w.app.RunFrames(1, 1.0f / 60);
  int frame = 0;
  for (auto _ : state) {
    // True on timed frames 0, 120, 240 and so on, which is every 2 simulated seconds at 1/60 s a
    // frame. Choosing the destinations is part of the measured time.
    if (frame++ % 120 == 0)
      for (bm::nav_agent* a : agents) a->SetDestination({spot(rng), 0, spot(rng)});
    w.app.Frame(1.0f / 60);
  }
}

void BM_NavFrame50Walkers(benchmark::State& state) { Frames(state, 50); }
BENCHMARK(BM_NavFrame50Walkers)->Unit(benchmark::kMicrosecond);
void BM_NavFrameIdle(benchmark::State& state) { Frames(state, 0); }
BENCHMARK(BM_NavFrameIdle)->Unit(benchmark::kMicrosecond);
BM_RATIO(BM_NavFrame50Walkers, BM_NavFrameIdle);

}  // namespace
