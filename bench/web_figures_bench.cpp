// The native side of the browser build's figures (tests/web/smoke.mjs prints the browser's): frames of
// the game scene drawn at the smoke test's 640×360, whole (game frame and picture) beside the game frame
// alone, as frames per second.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "platform/app/app.h"
#include "platform/app/screen.h"
#include "platform/io/files.h"
#include "platform/io/image.h"
#include "platform/io/settings.h"
#include "platform/render/graphics_context.h"
#include "platform/render/renderer.h"
#include "ratio.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 640, kHeight = 360;

void GameSceneFrames(benchmark::State& state, bool draw) {
  std::random_device r;
  fs::path data = fs::temp_directory_path() / ("brickmoor-bench-web-" + std::to_string(r()));
  bm::io::SetDataFolder(data);
  bm::Settings::ResetForTests();
  bm::GraphicsContext* g = bm::GraphicsContext::SharedOffscreen();
  if (!g) {
    state.SkipWithError("no off-screen graphics");
    return;
  }
  bm::Screen::Set(kWidth, kHeight);
  bm::App app;
  std::string error;
  if (!app.LoadSceneNow("game", error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  app.RunFrames(30, 1.0f / 60);
  bm::Image image;
  for (auto _ : state) {
    app.Frame(1.0f / 60);
    if (draw) g->renderer().RenderToImage(app.scene(), nullptr, kWidth, kHeight, true, image);
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  std::error_code ec;
  fs::remove_all(data, ec);
}

void BM_GameSceneFrameDrawn640x360(benchmark::State& state) { GameSceneFrames(state, true); }
void BM_Baseline_GameSceneFrameUndrawn(benchmark::State& state) { GameSceneFrames(state, false); }
BENCHMARK(BM_GameSceneFrameDrawn640x360)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_Baseline_GameSceneFrameUndrawn)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BM_RATIO(BM_GameSceneFrameDrawn640x360, BM_Baseline_GameSceneFrameUndrawn);

}  // namespace
