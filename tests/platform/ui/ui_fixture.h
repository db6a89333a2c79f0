#pragma once
// A scene with one canvas at a chosen screen size, scripted input and helpers that build interface
// objects in one line each.

#include <gtest/gtest.h>

#include "platform/app/app.h"
#include "platform/app/screen.h"
#include "platform/input/input_script.h"
#include "platform/ui/ui.h"

namespace bm::ui::test {

class UiTest : public ::testing::Test {
 protected:
  explicit UiTest(int w = 1920, int h = 1080) {
    Screen::Set(w, h);
    canvas_obj = app.scene().CreateObject("canvas");
    canvas = canvas_obj->AddComponent<Canvas>();
    canvas_obj->AddComponent<RectTransform>();
  }
  ~UiTest() override { Screen::Set(1280, 720); }

  /// An object under `parent` (the canvas by default) with a RectTransform.
  Object* Rect(const char* name, Vec2 anchor_min, Vec2 anchor_max, Vec2 pivot, Vec2 pos, Vec2 size,
               Object* parent = nullptr) {
    Object* o = app.scene().CreateObject(name, parent ? parent : canvas_obj);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchor_min = anchor_min;
    rt->anchor_max = anchor_max;
    rt->pivot = pivot;
    rt->anchored_position = pos;
    rt->size_delta = size;
    return o;
  }
  /// A centred box of `size` at `pos` from the centre of `parent`.
  Object* Box(const char* name, Vec2 pos, Vec2 size, Object* parent = nullptr) {
    return Rect(name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size, parent);
  }
  Button* AddButton(Object* o) {
    o->AddComponent<Image>();
    return o->AddComponent<Button>();
  }
  /// Runs the script for its frames plus one.
  void Play(InputScript& s) {
    s.Attach(app);
    app.RunFrames(s.last_frame() + 2, 0.02f);
  }
  /// The pixel centre of an object's rectangle as laid out now.
  Vec2 Centre(Object* o) {
    bm::Rect r;
    const Canvas* c = nullptr;
    EXPECT_TRUE(ComputeRectOf(o, r, &c));
    float s = c ? c->scale_factor() : 1;
    return {(r.x + r.width / 2) * s, (r.y + r.height / 2) * s};
  }
  UiSystem& ui() { return app.scene().Service<UiSystem>(); }

  App app;
  Object* canvas_obj;
  Canvas* canvas;
};

}  // namespace bm::ui::test
