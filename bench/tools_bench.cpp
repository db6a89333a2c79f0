// The editing tools in the real game scene: moving a 200-block selection one step (the gizmo moved and
// the frame run) and undoing a delete-all of 1,000 blocks (until the creation stands again), each
// beside placing as many blocks with a frame each.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "editor/constructor.h"
#include "model/creation.h"
#include "platform/app/app.h"
#include "platform/app/screen.h"
#include "platform/io/files.h"
#include "platform/io/settings.h"
#include "ratio.h"
#include "tools/edit_history.h"
#include "tools/group_correction.h"
#include "tools/manipulator.h"

namespace fs = std::filesystem;

namespace {

// Runs the game scene headlessly in a throwaway data folder, with the constructor already editing
// one creation. The benchmarks below build an Editor, check ok(), fill it through Place and then
// time placing, a gizmo step or an undo. Setup stops at the first thing it cannot load or find and
// leaves the remaining pointers null, so nothing else may be called until ok() has returned true.
struct Editor {
  fs::path data;
  bm::App app;
  bm::constructor* ctl = nullptr;
  bm::creation* cr = nullptr;
  bm::group_correction* gc = nullptr;
  bm::edit_history* history = nullptr;

  Editor() {
    std::random_device r;
    data = fs::temp_directory_path() / ("brickmoor-tools-bench-" + std::to_string(r()));
    fs::create_directories(data);
    // The data folder and settings are global, so they are switched before the scene loads and can
    // read them.
    bm::io::SetDataFolder(data);
    bm::Settings::ResetForTests();
    bm::Screen::Set(1280, 720);
    std::string error;
    if (!app.LoadSceneNow("game", error)) return;
    app.RunFrames(2, 1.0f / 60);
    ctl = app.scene().FindObjectOfType<bm::constructor>();
    cr = app.scene().FindObjectOfType<bm::creation>();
    if (!ctl || !cr) return;
    gc = ctl->object()->GetComponent<bm::group_correction>();
    history = ctl->object()->GetComponent<bm::edit_history>();
    ctl->SelectCreationForEdit(cr);
    ctl->EditCreation();
    ctl->SelectObj(0);
    app.RunFrames(2, 1.0f / 60);
  }
  ~Editor() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(data, ec);
  }
  bool ok() const { return ctl && cr && gc && history; }
  // Fills 10 × 10 layers from the bottom up, so no two indices share a cell: i = 237 lands at x 7,
  // y 3, z 3. The frame run after each block is part of the placing cost.
  void Place(int i) {
    auto r = std::make_shared<bm::ConstructionBlock>();
    r->name = bm::NString("cube");
    r->trs = std::make_shared<bm::TRS>(bm::Vec3{float(i % 10), 1.0f + float(i / 100), float((i / 10) % 10)},
                                       bm::Quat::Identity(), bm::Vec3::One());
    r->color = std::make_shared<bm::ObjectColor>(0.5f, 0.5f, 0.5f, 1);
    ctl->CreateObject(cr, r);
    app.RunFrames(1, 1.0f / 60);
  }
};

void PlaceBlocks(benchmark::State& state, int n) {
  for (auto _ : state) {
    state.PauseTiming();
    // A new scene for each iteration, so every one starts without the blocks of the last.
    auto e = std::make_unique<Editor>();
    if (!e->ok()) return state.SkipWithError("the game scene did not start");
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) e->Place(i);
    state.PauseTiming();
    e.reset();  // the teardown is not part of placing
    state.ResumeTiming();
  }
}

void BM_ToolsPlace200Blocks(benchmark::State& state) { PlaceBlocks(state, 200); }
BENCHMARK(BM_ToolsPlace200Blocks)->Iterations(2)->Unit(benchmark::kMillisecond);
void BM_ToolsPlace1000Blocks(benchmark::State& state) { PlaceBlocks(state, 1000); }
BENCHMARK(BM_ToolsPlace1000Blocks)->Iterations(1)->Unit(benchmark::kMillisecond);

// One step of a held move arrow with 200 previews under the gizmo.
void BM_ToolsMove200BlockSelectionOneStep(benchmark::State& state) {
  Editor e;
  if (!e.ok()) return state.SkipWithError("the game scene did not start");
  for (int i = 0; i < 200; ++i) e.Place(i);
  e.gc->OpenCorrecting();
  e.gc->CorrectSelectAll();
  e.gc->CorrectObjects();
  e.app.RunFrames(2, 1.0f / 60);
  // Set once, before the loop: the timed part is only the frame that carries the held direction
  // out.
  e.gc->GetCorrectionDir({1, 0, 0}, 1);
  for (auto _ : state) e.app.Frame(1.0f / 60);
}
BENCHMARK(BM_ToolsMove200BlockSelectionOneStep)->Unit(benchmark::kMillisecond);
// The library appends a fixed iteration count to the benchmark's name, so this suffix must follow
// the Iterations(2) above.
BM_RATIO(BM_ToolsMove200BlockSelectionOneStep, BM_ToolsPlace200Blocks/iterations:2);

void BM_ToolsUndoDeleteAllOf1000Blocks(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto e = std::make_unique<Editor>();
    if (!e->ok()) return state.SkipWithError("the game scene did not start");
    for (int i = 0; i < 1000; ++i) e->Place(i);
    e->ctl->DeleteAllOk();
    e->app.RunFrames(2, 1.0f / 60);
    state.ResumeTiming();
    e->history->Undo();
    // The size is tested first, so an undo that completes at once runs no frame; one that never
    // completes stops after 100 frames and is reported by the check below.
    int frames = 0;
    while (e->cr->record().blocks.size() < 1000 && frames++ < 100) e->app.Frame(1.0f / 60);
    state.PauseTiming();
    if (e->cr->record().blocks.size() != 1000) state.SkipWithError("the undo did not bring the blocks back");
    e.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ToolsUndoDeleteAllOf1000Blocks)->Iterations(1)->Unit(benchmark::kMillisecond);
BM_RATIO(BM_ToolsUndoDeleteAllOf1000Blocks/iterations:1, BM_ToolsPlace1000Blocks/iterations:1);

}  // namespace
