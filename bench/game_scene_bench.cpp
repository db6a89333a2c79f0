// Start-up of the game scene: the scene file alone, then the whole start (controller, catalogue with
// its icons, settings) with the icon cache cold and with it filled (warmed by an untimed start).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>

#include "editor/icon_cache.h"
#include "platform/app/app.h"
#include "platform/io/files.h"
#include "platform/io/settings.h"
#include "platform/scene/object.h"
#include "platform/scene/template.h"
#include "ratio.h"

namespace fs = std::filesystem;

namespace {

fs::path FreshDataFolder() {
  std::random_device r;
  auto p = fs::temp_directory_path() / ("brickmoor-bench-" + std::to_string(r()));
  fs::create_directories(p);
  bm::io::SetDataFolder(p);
  bm::Settings::ResetForTests();
  return p;
}

void BM_GameSceneFileOnly(benchmark::State& state) {
  auto path = bm::io::AssetsFolder() / "scenes" / "game.json";
  for (auto _ : state) {
    auto text = bm::io::ReadFile(path);
    std::string error;
    std::vector<std::unique_ptr<bm::Object>> roots;
    bool ok = bm::ParseSceneObjects(*text, path.string(), roots, error);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_GameSceneFileOnly)->Unit(benchmark::kMillisecond);

// Where a start's time goes, summed over the timed starts (milliseconds), and the page faults of
// the process while the game starts (its end not counted).
struct Phases {
  double load = 0, first_frame = 0, teardown = 0, page_faults = 0;
};

long PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// A start of the game: the App made, the scene loaded with every object awake and the first frame.
// The player waits for that, not for the end of the game: with `state` the App's teardown runs with
// the clock paused (it is reported apart, as teardown_ms).
bool StartOnce(std::string& error, benchmark::State* state = nullptr, Phases* phases = nullptr) {
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  const long faults = PageFaults();
  const Clock::time_point begin = Clock::now();
  auto app = std::make_unique<bm::App>();
  if (!app->LoadSceneNow("game", error)) return false;
  const Clock::time_point loaded = Clock::now();
  app->RunFrames(1, 1.0f / 60);  // Start runs in the first frame: catalogue, icons, settings
  const Clock::time_point framed = Clock::now();
  const long start_faults = PageFaults() - faults;
  if (state) state->PauseTiming();
  app.reset();
  const Clock::time_point ended = Clock::now();
  if (state) state->ResumeTiming();
  if (phases) {
    phases->load += ms(begin, loaded);
    phases->first_frame += ms(loaded, framed);
    phases->teardown += ms(framed, ended);
    phases->page_faults += static_cast<double>(start_faults);
  }
  return true;
}

void StartGame(benchmark::State& state, bool cold_icons) {
  fs::path data = FreshDataFolder();
  // One data folder for the whole run, its icon cache filled by a start before the timed ones.
  std::string warm_error;
  if (!cold_icons && !StartOnce(warm_error)) {
    state.SkipWithError(warm_error.c_str());
    return;
  }
  Phases phases;
  for (auto _ : state) {
    if (cold_icons) {
      state.PauseTiming();
      std::error_code ec;
      fs::remove_all(data / "icons", ec);
      state.ResumeTiming();
    }
    std::string error;
    if (!StartOnce(error, &state, &phases)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  // The scene loaded with every object awake (the terrain, the languages among them), the first
  // frame, and the end of the game (not in the timed start).
  const double n = std::max<double>(1, static_cast<double>(state.iterations()));
  state.counters["load_ms"] = phases.load / n;
  state.counters["first_frame_ms"] = phases.first_frame / n;
  state.counters["teardown_ms"] = phases.teardown / n;
  state.counters["page_faults"] = phases.page_faults / n;
  std::error_code ec;
  fs::remove_all(data, ec);
}

void BM_GameStartIconsCold(benchmark::State& state) { StartGame(state, true); }
void BM_GameStartIconsCached(benchmark::State& state) { StartGame(state, false); }
BENCHMARK(BM_GameStartIconsCold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GameStartIconsCached)->Unit(benchmark::kMillisecond)->Iterations(20);
BM_RATIO(BM_GameStartIconsCold, BM_GameSceneFileOnly);
BM_RATIO(BM_GameStartIconsCached, BM_GameSceneFileOnly);

}  // namespace
