// Drawing the real game scene at 1280×720 on whatever GL the machine has (the software renderer on a
// machine without a GPU), each beside a baseline measured in the same run:
//  - the default world as a player first sees it  vs  the same world drawn as it was before (lit grid
//    ground under anisotropic filtering, casting shadows)  and  vs  the same camera looking at the sky;
//  - the editor with a 1,000-block creation (anchor marks included)  vs  the same triangles merged into
//    one mesh per material (main-thread CPU), and  vs  the empty world (the whole frame);
// each reports its draw calls per frame.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "editor/constructor.h"
#include "model/creation.h"
#include "platform/app/app.h"
#include "platform/app/screen.h"
#include "platform/io/files.h"
#include "platform/io/image.h"
#include "platform/io/settings.h"
#include "platform/render/camera.h"
#include "platform/render/graphics_context.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/scene/object.h"
#include "ratio.h"
#include "storage/stream.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct World {
  fs::path data;
  bm::App app;
  bm::constructor* ctl = nullptr;
  bm::creation* cr = nullptr;
  bool ok = false;

  static fs::path Fresh() {
    std::random_device r;
    auto p = fs::temp_directory_path() / ("brickmoor-bench-" + std::to_string(r()));
    fs::create_directories(p);
    bm::io::SetDataFolder(p);
    bm::Settings::ResetForTests();
    bm::Screen::Set(kWidth, kHeight);
    return p;
  }
  World() : data(Fresh()) {
    std::string error;
    if (!app.LoadSceneNow("game", error)) return;
    app.RunFrames(2, 1.0f / 60);
    ctl = app.scene().FindObjectOfType<bm::constructor>();
    cr = app.scene().FindObjectOfType<bm::creation>();
    ok = ctl && cr;
  }
  ~World() {
    std::error_code ec;
    fs::remove_all(data, ec);
  }
  // A 10 × 10 column grid growing upwards, in ten colours, being edited (its anchor marks show).
  void Build1000Blocks() {
    ctl->SelectCreationForEdit(cr);
    ctl->SelectObj(0);
    for (int i = 0; i < 1000; ++i) {
      auto r = std::make_shared<bm::ConstructionBlock>();
      r->name = bm::NString("cube");
      r->trs = std::make_shared<bm::TRS>(bm::Vec3{float(i % 10), 1.0f + float(i / 100), float((i / 10) % 10)},
                                         bm::Quat::Identity(), bm::Vec3::One());
      float c = float(i % 10) / 10;
      r->color = std::make_shared<bm::ObjectColor>(c, 0.5f, 1 - c, 1);
      ctl->CreateObject(cr, r);
    }
    app.RunFrames(3, 1.0f / 60);
  }
  // Every enabled renderer merged into one mesh per (material, layer) and switched off.
  void MergeEverything() {
    std::map<std::pair<bm::Material*, int>, std::vector<bm::MeshPiece>> groups;
    std::map<bm::Material*, std::shared_ptr<bm::Material>> keep;
    for (auto* r : app.scene().FindObjectsOfType<bm::MeshRenderer>()) {
      if (!r->mesh || !r->enabled() || r->GetComponent<bm::Camera>()) continue;
      if (r->mesh->vertex_count() > 20000) continue;  // the terrain stays as it is
      groups[{r->shared_material.get(), r->object()->layer()}].push_back({r->mesh, r->object()->local_to_world()});
      keep[r->shared_material.get()] = r->shared_material;
      r->set_enabled(false);
    }
    for (auto& [key, pieces] : groups) {
      bm::Object* o = app.scene().CreateObject("merged");
      o->set_layer(key.second);
      auto* m = o->AddComponent<bm::MeshRenderer>();
      m->mesh = bm::MergeMeshes(pieces);
      m->shared_material = keep[key.first];
    }
  }
  bm::Camera* MainCamera() {
    bm::Object* o = app.scene().FindWithTag("MainCamera");
    return o ? o->GetComponent<bm::Camera>() : nullptr;
  }
};

void Report(benchmark::State& state, bm::Renderer& r) {
  state.counters["draw_calls"] = r.stats().draw_calls;
  state.counters["surface_draw_calls"] = r.stats().surface_draw_calls;
  state.counters["triangles"] = r.stats().triangles;
}

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// With BRICKMOOR_BENCH_SHOTS set to a folder, the first frame of each world benchmark is kept there as
// `<name>.ppm` (lossless, for comparing pictures before and after a change to the renderer).
void KeepShot(const char* name, const bm::Image& image) {
  const char* folder = std::getenv("BRICKMOOR_BENCH_SHOTS");
  if (!folder || !*folder || image.empty()) return;
  std::ofstream out(fs::path(folder) / (std::string(name) + ".ppm"), std::ios::binary);
  out << "P6\n" << image.width << " " << image.height << "\n255\n";
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) out.write(reinterpret_cast<const char*>(image.At(x, y)), 3);
}

// Renders frames of the world (with its interface) off-screen, waiting for each to finish.
void DrawWorld(benchmark::State& state, World& w, bool run_frames, const char* name) {
  bm::GraphicsContext* gl = bm::GraphicsContext::SharedOffscreen();
  if (!gl || !w.ok) {
    state.SkipWithError("no OpenGL context or the game scene did not start");
    return;
  }
  bm::Renderer& renderer = gl->renderer();
  bm::Image image;
  renderer.RenderToImage(w.app.scene(), nullptr, kWidth, kHeight, true, image);
  KeepShot(name, image);  // before the frames run on: the same picture from one build to the next
  const double cpu_start = ProcessCpuMs();
  for (auto _ : state) {
    if (run_frames) w.app.RunFrames(1, 1.0f / 60);
    renderer.RenderToImage(w.app.scene(), nullptr, kWidth, kHeight, true, image);
    renderer.Finish();
  }
  // The software renderer shades on threads of its own: their work, steadier than the wall clock on a
  // shared machine, is the whole process's CPU time.
  if (state.iterations() > 0)
    state.counters["all_threads_cpu_ms"] = (ProcessCpuMs() - cpu_start) / double(state.iterations());
  state.SetItemsProcessed(state.iterations());
  Report(state, renderer);
}

void BM_DefaultWorldFrame(benchmark::State& state) {
  World w;
  DrawWorld(state, w, false, "DefaultWorldFrame");
}
BENCHMARK(BM_DefaultWorldFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same world drawn the way it was before the ground got its own shader: the lit ground material
// with a grid texture under 8× anisotropic filtering, and the ground drawn into the shadow map too.
void BM_Baseline_DefaultWorldFrameAsBefore(benchmark::State& state) {
  World w;
  if (w.ok) {
    bm::RenderSettings::Of(w.app.scene()).texture_anisotropy = 8;
    if (bm::Object* ground = w.app.scene().Find("ground"))
      if (auto* r = ground->GetComponent<bm::MeshRenderer>()) {
        auto grid = bm::FindMaterial("default")->Clone();
        grid->color = {0.42f, 0.6f, 0.32f, 1};
        grid->smoothness = 0.15f;
        grid->base_map = bm::FindTexture("grid");
        grid->tiling = {100, 100};
        r->shared_material = grid;
        r->cast_shadows = true;
      }
  }
  DrawWorld(state, w, false, "Baseline_DefaultWorldFrameAsBefore");
}
BENCHMARK(BM_Baseline_DefaultWorldFrameAsBefore)->Unit(benchmark::kMillisecond)->UseRealTime();
// clang-format off
BM_RATIO(BM_DefaultWorldFrame/real_time, BM_Baseline_DefaultWorldFrameAsBefore/real_time);
// clang-format on

// The same camera turned up to look at the sky alone: what a frame costs without the ground.
void BM_Baseline_SkyOnlyFrame(benchmark::State& state) {
  World w;
  if (bm::Camera* cam = w.ok ? w.MainCamera() : nullptr)
    cam->object()->SetRotation(bm::LookRotation(bm::Vec3{0, 1, 0.3f}.Normalized()));
  DrawWorld(state, w, false, "Baseline_SkyOnlyFrame");
}
BENCHMARK(BM_Baseline_SkyOnlyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
// clang-format off
BM_RATIO(BM_DefaultWorldFrame/real_time, BM_Baseline_SkyOnlyFrame/real_time);
// clang-format on

// The editor frame (game frame and drawing) with a 1,000-block creation under edit.
void BM_EditorFrameWith1000Blocks(benchmark::State& state) {
  World w;
  if (w.ok) w.Build1000Blocks();
  DrawWorld(state, w, true, "EditorFrameWith1000Blocks");
}
BENCHMARK(BM_EditorFrameWith1000Blocks)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Baseline_EditorFrameEmptyWorld(benchmark::State& state) {
  World w;
  DrawWorld(state, w, true, "Baseline_EditorFrameEmptyWorld");
}
BENCHMARK(BM_Baseline_EditorFrameEmptyWorld)->Unit(benchmark::kMillisecond)->UseRealTime();
// clang-format off
BM_RATIO(BM_EditorFrameWith1000Blocks/real_time, BM_Baseline_EditorFrameEmptyWorld/real_time);
// clang-format on

// Main-thread CPU of drawing the 1,000-block creation (the GPU's work not waited for): the blocks as
// they are  vs  the same triangles merged into one mesh per material.
void DrawCpu(benchmark::State& state, bool merged) {
  World w;
  bm::GraphicsContext* gl = bm::GraphicsContext::SharedOffscreen();
  if (!gl || !w.ok) {
    state.SkipWithError("no OpenGL context or the game scene did not start");
    return;
  }
  w.Build1000Blocks();
  if (merged) w.MergeEverything();
  bm::Renderer& renderer = gl->renderer();
  bm::Image image;
  // Warm: the driver builds its pipelines for the window's framebuffer on the first frames drawn there.
  for (int i = 0; i < 3; ++i) renderer.RenderFrame(w.app.scene(), kWidth, kHeight, false);
  renderer.Finish();
  for (auto _ : state) {
    renderer.RenderFrame(w.app.scene(), kWidth, kHeight, false);
    state.PauseTiming();
    renderer.Finish();
    state.ResumeTiming();
  }
  Report(state, renderer);
  // Distinct mesh-and-material pairs among what is drawn: the goal is one call each and a constant.
  std::set<std::pair<const void*, const void*>> pairs;
  for (auto* r : w.app.scene().FindObjectsOfType<bm::MeshRenderer>())
    if (r->enabled() && r->mesh) pairs.insert({r->mesh.get(), r->shared_material.get()});
  state.counters["mesh_material_pairs"] = double(pairs.size());
}
void BM_Draw1000BlocksCpu(benchmark::State& state) { DrawCpu(state, false); }
void BM_Baseline_Draw1000BlocksMergedCpu(benchmark::State& state) { DrawCpu(state, true); }
BENCHMARK(BM_Draw1000BlocksCpu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_Draw1000BlocksMergedCpu)->Unit(benchmark::kMillisecond);
BM_RATIO(BM_Draw1000BlocksCpu, BM_Baseline_Draw1000BlocksMergedCpu);

}  // namespace
