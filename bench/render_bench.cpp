// Drawing 2,000 boxes in 20 materials at 1280×720 off-screen, each beside a baseline measured in the same
// run:
//  - instanced batches of equal mesh-and-material pairs  vs  one draw call per renderer (every renderer
//    with its own material copy, so nothing can be batched);
//  - the same instanced scene  vs  the same triangles merged into one mesh per material.
// Each reports its draw calls per frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/app/app.h"
#include "platform/io/image.h"
#include "platform/render/camera.h"
#include "platform/render/graphics_context.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/scene/object.h"
#include "ratio.h"

namespace bm {
namespace {

constexpr int kBlocks = 2000, kMaterials = 20, kWidth = 1280, kHeight = 720;

enum class Layout { Instanced, OneDrawEach, Merged };

Vec3 BlockPosition(int i) { return {float(i % 50) - 25, float((i / 50) % 4), float(i / 200) * 2 + 5}; }

void SetUpScene(Scene& scene, Layout layout) {
  Object* cam = scene.CreateObject("camera");
  cam->set_tag("MainCamera");
  cam->SetPosition({0, 18, -22});
  cam->SetRotation(LookRotation(Vec3{0, -18, 32}.Normalized()));
  cam->AddComponent<Camera>();
  scene.CreateObject("sun")->AddComponent<Light>()->object()->SetRotation(
      LookRotation(Vec3{0.4f, -1, 0.5f}.Normalized()));
  std::vector<std::shared_ptr<Material>> materials;
  for (int m = 0; m < kMaterials; ++m) {
    auto mat = FindMaterial("plastic")->Clone();
    mat->color = {0.2f + 0.04f * m, 0.9f - 0.03f * m, 0.5f, 1};
    materials.push_back(mat);
  }
  auto box = SharedPrimitive("box");
  if (layout == Layout::Merged) {
    std::vector<std::vector<MeshPiece>> pieces(kMaterials);
    for (int i = 0; i < kBlocks; ++i)
      pieces[size_t(i % kMaterials)].push_back({box, Mat4::TRS(BlockPosition(i), Quat::Identity(), Vec3::One())});
    for (int m = 0; m < kMaterials; ++m) {
      auto* r = scene.CreateObject("merged")->AddComponent<MeshRenderer>();
      r->mesh = MergeMeshes(pieces[size_t(m)]);
      r->shared_material = materials[size_t(m)];
    }
    return;
  }
  for (int i = 0; i < kBlocks; ++i) {
    Object* o = scene.CreateObject("block");
    o->SetPosition(BlockPosition(i));
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = box;
    r->shared_material = materials[size_t(i % kMaterials)];
    if (layout == Layout::OneDrawEach) r->material();  // its own copy: a batch of one
  }
}

void RenderBlocks(benchmark::State& state, Layout layout) {
  GraphicsContext* gl = GraphicsContext::SharedOffscreen();
  if (!gl) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  App app;
  SetUpScene(app.scene(), layout);
  Renderer& renderer = gl->renderer();
  Image image;
  // The off-screen target at full size, rendered into without reading back each frame.
  renderer.RenderToImage(app.scene(), nullptr, kWidth, kHeight, false, image);
  for (auto _ : state) {
    renderer.RenderToImage(app.scene(), nullptr, kWidth, kHeight, false, image);
    renderer.Finish();
  }
  state.counters["draw_calls"] = renderer.stats().draw_calls;
  state.counters["surface_draw_calls"] = renderer.stats().surface_draw_calls;
  state.counters["triangles"] = renderer.stats().triangles;
}

void BM_Render2000BlocksInstanced(benchmark::State& state) { RenderBlocks(state, Layout::Instanced); }
void BM_Baseline_Render2000BlocksOneDrawEach(benchmark::State& state) { RenderBlocks(state, Layout::OneDrawEach); }
void BM_Baseline_Render2000BlocksMerged(benchmark::State& state) { RenderBlocks(state, Layout::Merged); }

BENCHMARK(BM_Render2000BlocksInstanced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_Render2000BlocksOneDrawEach)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_Render2000BlocksMerged)->Unit(benchmark::kMillisecond);
BM_RATIO(BM_Render2000BlocksInstanced, BM_Baseline_Render2000BlocksOneDrawEach);
BM_RATIO(BM_Render2000BlocksInstanced, BM_Baseline_Render2000BlocksMerged);

}  // namespace
}  // namespace bm
