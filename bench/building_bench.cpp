// Building and saving in the real game scene: placing blocks one after another on a creation (the
// neighbour scan at the end of each frame and the record upkeep included), assembling a 1,000-block
// creation, and saving and loading one with its screenshot beside the file write and read alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>

#include <time.h>

#include "editor/constructor.h"
#include "editor/placement.h"
#include "editor/render_glue.h"
#include "model/creation.h"
#include "model/object_nebrhods.h"
#include "platform/app/app.h"
#include "platform/app/screen.h"
#include "platform/io/files.h"
#include "platform/io/settings.h"
#include "platform/scene/scene.h"
#include "ratio.h"
#include "storage/stream.h"

namespace fs = std::filesystem;

namespace {

struct Game {
  fs::path data;
  bm::App app;
  bm::constructor* ctl = nullptr;
  bm::creation* cr = nullptr;

  static fs::path Fresh() {
    std::random_device r;
    auto p = fs::temp_directory_path() / ("brickmoor-bench-" + std::to_string(r()));
    fs::create_directories(p);
    bm::io::SetDataFolder(p);
    bm::Settings::ResetForTests();
    bm::Screen::Set(1280, 720);
    return p;
  }
  Game() : data(Fresh()) {
    std::string error;
    if (!app.LoadSceneNow("game", error)) return;
    app.RunFrames(2, 1.0f / 60);
    ctl = app.scene().FindObjectOfType<bm::constructor>();
    cr = app.scene().FindObjectOfType<bm::creation>();
    if (ctl && cr) {
      ctl->SelectCreationForEdit(cr);
      ctl->SelectObj(0);
    }
  }
  ~Game() {
    std::error_code ec;
    fs::remove_all(data, ec);
  }
  // Block i of a column grid ten blocks wide growing upwards in layers of `per_layer` blocks (rows of
  // ten), each standing on the one below or beside it.
  std::shared_ptr<bm::ConstructionBlock> Record(int i, int per_layer = 100) const {
    auto r = std::make_shared<bm::ConstructionBlock>();
    r->name = bm::NString("cube");
    r->trs =
        std::make_shared<bm::TRS>(bm::Vec3{float(i % 10), 1.0f + float(i / per_layer), float((i % per_layer) / 10)},
                                  bm::Quat::Identity(), bm::Vec3::One());
    r->color = std::make_shared<bm::ObjectColor>(0.5f, 0.5f, 0.5f, 1);
    return r;
  }
  // One block placed and its frame run (its neighbour scan happens at the end of that frame).
  void Place(int i, float dt = 1.0f / 60, int per_layer = 100) {
    ctl->CreateObject(cr, Record(i, per_layer));
    app.RunFrames(1, dt);
  }
};

// A game whose creation holds `blocks` blocks placed one after another; null (and the benchmark
// skipped) if the scene did not start.
std::unique_ptr<Game> GameWithBlocks(benchmark::State& state, int blocks, int per_layer = 100) {
  auto g = std::make_unique<Game>();
  if (!g->ctl || !g->cr) {
    state.SkipWithError("the game scene did not start");
    return nullptr;
  }
  for (int i = 0; i < blocks; ++i) g->Place(i, 1.0f / 60, per_layer);
  return g;
}

// The main thread's CPU time in seconds: the game's frames run there, and unlike the wall clock it
// does not count the time the shared machine gives to other work.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

constexpr int kPlacingLayer = 50;  // blocks a layer (5 rows of 10) while placing at a size

// One block placed, the frame that finds its neighbours run and the frame after it too (the physics
// moves the new colliders among the resting ones a step later); and a frame with nothing placed. Kept
// apart, so that a profiler can count each alone (callgrind --toggle-collect=*PlaceTimedBlock*).
[[gnu::noinline]] double PlaceTimedBlock(Game& g, int i, float step) {
  double t0 = ThreadSeconds();
  g.Place(i, step, kPlacingLayer);
  g.app.RunFrames(1, step);
  return ThreadSeconds() - t0;
}
[[gnu::noinline]] double IdleTimedFrame(Game& g, float step) {
  double t0 = ThreadSeconds();
  g.app.RunFrames(1, step);
  return ThreadSeconds() - t0;
}

// Placing one block while the creation holds about `state.range(0)` blocks. The creation grows in
// layers of 50; the blocks before, `size - 50` of them, fill whole layers untimed, and the 100 timed go
// on as the next two layers. So at every size each timed block has the same neighbours below and
// beside it, and the creation holds `size` blocks, give or take 50. A timed block is made and the two
// frames that carry its work are run, minus twice the median of three idle frames of the same scene
// measured right after them (the frame's own work over the whole scene), all by the main thread's CPU
// time. The frames are one physics step long, so that each takes exactly one step: at 60 frames a
// second one frame in six takes none, and a placing frame and its idle frames would often differ by a
// whole step over every block, which has nothing to do with placing.
void BM_PlaceBlockAtSize(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const int before = size - kPlacingLayer;
  auto g = GameWithBlocks(state, before, kPlacingLayer);
  if (!g) return;
  int i = before;
  const float step = g->app.clock().fixed_delta_time;
  double frames = 0;
  for (auto _ : state) {
    if (i >= before + 100) {
      state.SkipWithError("ran out of blocks");
      break;
    }
    double place = PlaceTimedBlock(*g, i++, step);
    double idle[3];
    for (double& f : idle) f = IdleTimedFrame(*g, step);
    std::sort(idle, idle + 3);
    frames += idle[1];
    state.SetIterationTime(std::max(place - 2 * idle[1], 0.0));
  }
  state.counters["idle_frame_ms"] = state.iterations() ? 1e3 * frames / state.iterations() : 0;
}
BENCHMARK(BM_PlaceBlockAtSize)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BM_RATIO(BM_PlaceBlockAtSize/1000/iterations:100/manual_time, BM_PlaceBlockAtSize/100/iterations:100/manual_time);
BM_RATIO(BM_PlaceBlockAtSize/2000/iterations:100/manual_time, BM_PlaceBlockAtSize/100/iterations:100/manual_time);

// A screen point on a free anchor of the creation that a tap there would hit (its newest blocks
// first); false if none is in view.
bool AnchorOnScreen(Game& g, bm::Vec3& screen) {
  const auto& blocks = g.cr->creation_objects;
  for (size_t i = blocks.size(); i-- > 0;) {
    bm::Object* b = blocks[i].Get();
    if (!b) continue;
    for (bm::anhor* a : b->GetComponentsInChildren<bm::anhor>()) {
      bm::Vec3 p;
      if (!bm::WorldToScreenPoint(a->object()->position(), p) || p.z <= 0) continue;
      if (p.x < 0 || p.y < 0 || p.x >= 1280 || p.y >= 720) continue;
      if (bm::HitAnchor(g.app.scene(), p, g.ctl->anhors_layer) != a->object()) continue;
      screen = p;
      return true;
    }
  }
  return false;
}

// A tap on an anchor while the creation holds `state.range(0)` blocks: the preview is made and its
// frame run, minus the idle frame after it; the preview is then cancelled, untimed.
void BM_PreviewAtSize(benchmark::State& state) {
  auto g = GameWithBlocks(state, static_cast<int>(state.range(0)));
  if (!g) return;
  const float step = g->app.clock().fixed_delta_time;
  bm::Vec3 screen;
  if (!AnchorOnScreen(*g, screen)) {
    state.SkipWithError("no anchor in view");
    return;
  }
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    g->ctl->CreateObjectPreview(screen);
    g->app.RunFrames(1, step);
    auto t1 = std::chrono::steady_clock::now();
    g->app.RunFrames(1, step);
    auto t2 = std::chrono::steady_clock::now();
    if (!g->ctl->object_preview) {
      state.SkipWithError("the tap made no preview");
      break;
    }
    g->ctl->CanselCreateObject();
    g->app.RunFrames(1, step);
    double preview = std::chrono::duration<double>(t1 - t0).count(),
           idle = std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::max(preview - idle, 0.0));
  }
}
BENCHMARK(BM_PreviewAtSize)->Arg(100)->Arg(2000)->Iterations(50)->UseManualTime()->Unit(benchmark::kMicrosecond);
BM_RATIO(BM_PreviewAtSize/2000/iterations:50/manual_time, BM_PreviewAtSize/100/iterations:50/manual_time);

// What a player's tap costs: placing with its whole frame, blocks before placed untimed.
void BM_PlaceBlockWithAFrameAtSize(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto g = std::make_unique<Game>();
    if (!g->ctl || !g->cr) {
      state.SkipWithError("the game scene did not start");
      break;
    }
    for (int i = 0; i < size - 100; ++i) g->Place(i);
    state.ResumeTiming();
    for (int i = size - 100; i < size; ++i) g->Place(i);
    state.PauseTiming();
    g.reset();  // the teardown is not part of placing
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 100);  // items/s: blocks per second
}
BENCHMARK(BM_PlaceBlockWithAFrameAtSize)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A frame of the game scene with nothing placed: what each placing frame costs anyway.
void BM_Baseline_EmptyGameFrame(benchmark::State& state) {
  Game g;
  for (auto _ : state) g.app.RunFrames(1, 1.0f / 60);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Baseline_EmptyGameFrame)->Unit(benchmark::kMillisecond);
BM_RATIO(BM_PlaceBlockWithAFrameAtSize/1000/iterations:1, BM_PlaceBlockWithAFrameAtSize/100/iterations:1);

// A frame of the game scene while a creation of 1,000 blocks stands in it (nothing changes).
void BM_IdleFrameWith1000Blocks(benchmark::State& state) {
  Game g;
  if (!g.ctl || !g.cr) {
    state.SkipWithError("the game scene did not start");
    return;
  }
  for (int i = 0; i < 1000; ++i) g.ctl->CreateObject(g.cr, g.Record(i));
  g.app.RunFrames(3, 1.0f / 60);
  for (auto _ : state) g.app.RunFrames(1, 1.0f / 60);
}
BENCHMARK(BM_IdleFrameWith1000Blocks)->Unit(benchmark::kMillisecond);
BM_RATIO(BM_IdleFrameWith1000Blocks, BM_Baseline_EmptyGameFrame);

// The assembly of a 1,000-block creation on the play action (bodies, joints, anchors gone), the blocks
// placed and their neighbours found untimed.
void BM_Assemble1000Blocks(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto g = std::make_unique<Game>();
    if (!g->ctl || !g->cr) {
      state.SkipWithError("the game scene did not start");
      break;
    }
    for (int i = 0; i < 1000; ++i) g->ctl->CreateObject(g->cr, g->Record(i));
    g->app.RunFrames(2, 1.0f / 60);
    state.ResumeTiming();
    g->cr->InitCreation();
    state.PauseTiming();
    g.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Assemble1000Blocks)->Unit(benchmark::kMillisecond)->Iterations(3);
BM_RATIO(BM_Assemble1000Blocks/iterations:3, BM_IdleFrameWith1000Blocks);

// Saving (record and screenshot) and loading (read and rebuild) a 1,000-block construction.
void BM_SaveAndLoad1000Blocks(benchmark::State& state) {
  Game g;
  if (!g.ctl || !g.cr) {
    state.SkipWithError("the game scene did not start");
    return;
  }
  for (int i = 0; i < 1000; ++i) g.ctl->CreateObject(g.cr, g.Record(i));
  g.app.RunFrames(1, 1.0f / 60);
  for (auto _ : state) {
    g.ctl->Save("Bench");
    g.ctl->CaptureScreen("Bench", g.ctl->save_folder_name);
    g.ctl->Load("Bench");
    g.app.RunFrames(2, 1.0f / 60);  // the rebuild happens at the end of the frame
  }
}
BENCHMARK(BM_SaveAndLoad1000Blocks)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same record's bytes written atomically and read back, nothing else.
void BM_Baseline_WriteAndRead1000BlockFile(benchmark::State& state) {
  Game g;
  if (!g.ctl || !g.cr) {
    state.SkipWithError("the game scene did not start");
    return;
  }
  for (int i = 0; i < 1000; ++i) g.ctl->CreateObject(g.cr, g.Record(i));
  std::string bytes = bm::WriteStream(g.cr->record());
  fs::path file = g.data / "bench.qm2";
  for (auto _ : state) {
    bm::io::WriteFileAtomic(file, bytes);
    auto back = bm::io::ReadFile(file);
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_Baseline_WriteAndRead1000BlockFile)->Unit(benchmark::kMillisecond);
BM_RATIO(BM_SaveAndLoad1000Blocks/iterations:3, BM_Baseline_WriteAndRead1000BlockFile);

}  // namespace
