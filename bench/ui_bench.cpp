// Interface hot paths, each beside a baseline measured in the same run:
//  - layout and draw-list fill of a 200-row list (panel, icon, label per row)  vs  writing the same
//    number of quads from precomputed rectangles;
//  - layout and 10 hit tests (a frame's pointer events) on a screen of 2,000 elements  vs  the same
//    rectangle arithmetic and containment tests over a flat array;
//  - laying out and drawing 10,000 characters of Latin and Cyrillic text  vs  copying 10,000 quads.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/app/screen.h"
#include "platform/ui/ui.h"
#include "ratio.h"

namespace bm {
namespace {

using namespace bm::ui;

Object* AddRect(Scene& s, Object* parent, Vec2 amin, Vec2 amax, Vec2 pos, Vec2 size) {
  Object* o = s.CreateObject("e", parent);
  auto* rt = o->AddComponent<RectTransform>();
  rt->anchor_min = amin;
  rt->anchor_max = amax;
  rt->anchored_position = pos;
  rt->size_delta = size;
  return o;
}

Object* MakeCanvas(App& app) {
  Screen::Set(1920, 1080);
  Object* root = app.scene().CreateObject("canvas");
  root->AddComponent<Canvas>();
  return root;
}

// A scroll view of 200 rows: each a panel with a button, an icon and a label.
void BuildList(App& app, int rows) {
  Object* root = MakeCanvas(app);
  Object* view = AddRect(app.scene(), root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 900});
  view->AddComponent<Image>();
  auto* scroll = view->AddComponent<ScrollRect>();
  Object* content = AddRect(app.scene(), view, {0, 1}, {1, 1}, {0, 0}, {0, 0});
  content->GetComponent<RectTransform>()->pivot = {0.5f, 1};
  content->AddComponent<VerticalLayoutGroup>()->spacing = 4;
  content->AddComponent<ContentSizeFitter>();
  scroll->content = content->GetComponent<RectTransform>();
  auto icon = Texture::Create(8, 8);
  for (int i = 0; i < rows; ++i) {
    Object* row = AddRect(app.scene(), content, {0, 1}, {0, 1}, {0, 0}, {800, 120});
    row->AddComponent<Image>();
    row->AddComponent<Button>();
    Object* pic = AddRect(app.scene(), row, {0, 0.5f}, {0, 0.5f}, {70, 0}, {100, 100});
    pic->AddComponent<Image>()->set_texture(icon);
    Object* label = AddRect(app.scene(), row, {0, 0}, {1, 1}, {70, 0}, {-160, 0});
    auto* t = label->AddComponent<Text>();
    t->text = "Машина " + std::to_string(i);
    t->alignment = TextAnchor::MiddleLeft;
  }
}

void BM_UiList200RowsLayoutAndDraw(benchmark::State& state) {
  App app;
  BuildList(app, 200);
  UiSystem& ui = app.scene().Service<UiSystem>();
  ui.Draw(app.scene());  // glyphs rasterised once
  size_t quads = 0;
  for (auto _ : state) {
    ui.Draw(app.scene());
    quads = app.scene().Service<DrawList2D>().quads.size();
    benchmark::DoNotOptimize(quads);
  }
  state.counters["quads"] = double(quads);
}
BENCHMARK(BM_UiList200RowsLayoutAndDraw)->Unit(benchmark::kMicrosecond);

// Baseline: the same number of quads written from rectangles already known.
void BM_Baseline_Write200RowQuads(benchmark::State& state) {
  App app;
  BuildList(app, 200);
  UiSystem& ui = app.scene().Service<UiSystem>();
  ui.Draw(app.scene());
  std::vector<Quad2D> prepared = app.scene().Service<DrawList2D>().quads;
  DrawList2D list;
  for (auto _ : state) {
    list.Clear();
    for (const Quad2D& q : prepared) {
      Rect r{q.corners[0].x, q.corners[0].y, q.corners[2].x - q.corners[0].x, q.corners[2].y - q.corners[0].y};
      list.AddRect(r, q.color, q.texture, q.uv_min, q.uv_max);
    }
    benchmark::DoNotOptimize(list.quads.data());
  }
}
BENCHMARK(BM_Baseline_Write200RowQuads)->Unit(benchmark::kMicrosecond);
BM_RATIO(BM_UiList200RowsLayoutAndDraw, BM_Baseline_Write200RowQuads);

// 2,000 elements: 40 panels of 49 buttons with their images.
void BuildGrid(App& app) {
  Object* root = MakeCanvas(app);
  for (int p = 0; p < 40; ++p) {
    Object* panel =
        AddRect(app.scene(), root, {0, 0}, {0, 0}, {float(p % 8) * 240 + 120, float(p / 8) * 216 + 108}, {230, 206});
    panel->AddComponent<Image>();
    for (int b = 0; b < 49; ++b) {
      Object* o =
          AddRect(app.scene(), panel, {0, 0}, {0, 0}, {float(b % 7) * 32 + 16, float(b / 7) * 29 + 15}, {30, 27});
      o->AddComponent<Image>();
      o->AddComponent<Button>();
    }
  }
}

void BM_UiLayoutAndHitTest2000Elements(benchmark::State& state) {
  App app;
  BuildGrid(app);
  UiSystem& ui = app.scene().Service<UiSystem>();
  int hits = 0;
  for (auto _ : state) {
    ui.Layout(app.scene());
    for (int i = 0; i < 10; ++i) hits += ui.Raycast({float(i * 191 + 7), float(i * 103 + 5)}) != nullptr;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_UiLayoutAndHitTest2000Elements)->Unit(benchmark::kMicrosecond);

// Baseline: placing 2,000 rectangles from flat anchor data and testing 10 points against them.
void BM_Baseline_Flat2000Rects(benchmark::State& state) {
  struct R {
    Vec2 pos, size;
  };
  std::vector<R> in(2000);
  for (int i = 0; i < 2000; ++i) in[i] = {{float(i % 60) * 32, float(i / 60) * 29}, {30, 27}};
  std::vector<Rect> out(2000);
  int hits = 0;
  for (auto _ : state) {
    for (int i = 0; i < 2000; ++i)
      out[i] = {in[i].pos.x - in[i].size.x * 0.5f, in[i].pos.y - in[i].size.y * 0.5f, in[i].size.x, in[i].size.y};
    for (int k = 0; k < 10; ++k) {
      Vec2 p{float(k * 191 + 7), float(k * 103 + 5)};
      for (int i = 1999; i >= 0; --i)
        if (out[i].Contains(p)) {
          ++hits;
          break;
        }
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_Baseline_Flat2000Rects)->Unit(benchmark::kMicrosecond);
BM_RATIO(BM_UiLayoutAndHitTest2000Elements, BM_Baseline_Flat2000Rects);

std::string TenThousandGlyphs() {
  std::string s;
  const char* words[] = {"Brickmoor ", "машина ", "wheel ", "колесо ", "rocket ", "ракета "};
  size_t n = 0;
  for (int i = 0; n < 10000; ++i) {
    const char* w = words[i % 6];
    s += w;
    n += CodepointCount(w);
  }
  while (CodepointCount(s) > 10000) PopCodepoint(s);
  return s;
}

// Laid out anew (the alignment changes every time, so nothing is cached) and written as quads.
void BM_UiText10000Glyphs(benchmark::State& state) {
  Text t;
  t.text = TenThousandGlyphs();
  t.font_size = 24;
  DrawList2D list;
  DrawContext ctx;
  ctx.list = &list;
  t.Draw(ctx, {0, 0, 1800, 1000});  // rasterised once
  size_t quads = 0;
  bool left = false;
  for (auto _ : state) {
    list.Clear();
    t.alignment = (left = !left) ? TextAnchor::UpperLeft : TextAnchor::UpperCenter;
    t.Draw(ctx, {0, 0, 1800, 1000});
    quads = list.quads.size();
    benchmark::DoNotOptimize(list.quads.data());
  }
  state.counters["quads"] = double(quads);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_UiText10000Glyphs)->Unit(benchmark::kMicrosecond);

// Baseline: copying 10,000 quads into a draw list.
void BM_Baseline_Copy10000Quads(benchmark::State& state) {
  DrawList2D list;
  Quad2D q;
  for (auto _ : state) {
    list.Clear();
    for (int i = 0; i < 10000; ++i) {
      q.corners[0].x = float(i);
      list.Add(q);
    }
    benchmark::DoNotOptimize(list.quads.data());
  }
}
BENCHMARK(BM_Baseline_Copy10000Quads)->Unit(benchmark::kMicrosecond);
BM_RATIO(BM_UiText10000Glyphs, BM_Baseline_Copy10000Quads);

}  // namespace
}  // namespace bm
