// Start-up of the game scene: the scene file alone, then the whole start (controller, catalogue with
// its icons, settings) with the icon cache cold and with it filled (warmed by an untimed start).

#include <benchmark/benchmark.h>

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

bool StartOnce(std::string& error) {
  bm::App app;
  if (!app.LoadSceneNow("game", error)) return false;
  app.RunFrames(1, 1.0f / 60);  // Start runs in the first frame: catalogue, icons, settings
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
  for (auto _ : state) {
    if (cold_icons) {
      state.PauseTiming();
      std::error_code ec;
      fs::remove_all(data / "icons", ec);
      state.ResumeTiming();
    }
    std::string error;
    if (!StartOnce(error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  std::error_code ec;
  fs::remove_all(data, ec);
}

void BM_GameStartIconsCold(benchmark::State& state) { StartGame(state, true); }
void BM_GameStartIconsCached(benchmark::State& state) { StartGame(state, false); }
BENCHMARK(BM_GameStartIconsCold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GameStartIconsCached)->Unit(benchmark::kMillisecond)->Iterations(5);
BM_RATIO(BM_GameStartIconsCold, BM_GameSceneFileOnly);
BM_RATIO(BM_GameStartIconsCached, BM_GameSceneFileOnly);

}  // namespace
