#pragma once
// The interface's per-scene pass (a scene service): lays out every canvas, routes pointers and text
// to elements, and fills the draw list. The app runs it right after input is polled (layout, then
// events, before any Update) and again before rendering (layout, then drawing). Headless runs and tests
// use it the same way; nothing here needs the renderer.

#include <unordered_map>
#include <vector>

#include "platform/scene/handle.h"
#include "platform/scene/scene.h"
#include "platform/ui/element.h"

namespace bm::ui {

class Canvas;
class Graphic;

class UiSystem : public SceneService {
 public:
  /// Pixels a pressed pointer must move before it becomes a drag.
  float drag_threshold = 10;

  /// Lays out, then routes this frame's pointers, wheel and text.
  void ProcessInput(Scene& scene);
  /// Lays out, then fills the scene's DrawList2D.
  void Draw(Scene& scene);
  /// Computes every rectangle and the drawing and hit order.
  void Layout(Scene& scene);

  /// The topmost raycast target under a screen point (as of the last layout), or nullptr.
  Graphic* Raycast(Vec2 screen) const;
  /// The element at or above `g` that takes events of `kind` (Element::Kind), or nullptr.
  static Element* HandlerAbove(const Graphic* g, unsigned kind);
  /// True if the pointer (-1: the mouse; otherwise a finger id) was over a raycast target this frame (at
  /// its position now, also while a slider or list it pressed keeps following it).
  bool IsPointerOverUI(int pointer_id) const;
  /// The element with the keyboard focus (an InputField), or nullptr.
  Element* focused() const { return static_cast<Element*>(focus_.Get()); }
  void SetFocus(Element* e);

  // Canvases register themselves while enabled.
  void AddCanvas(Canvas* c);
  void RemoveCanvas(Canvas* c);

  /// Pointer events by hand (tests, tools): a pointer goes down, moves, goes up at a screen point.
  void PointerDown(int id, Vec2 p);
  void PointerMove(int id, Vec2 p);
  void PointerUp(int id, Vec2 p, bool cancelled = false);

 private:
  struct DrawItem {
    Element* element;
    Rect pixels;
    Rect clip;
    bool clipped;
    float alpha;
    float scale;
    bool late;
  };
  struct HitItem {
    Graphic* graphic;
    Rect pixels;
    Rect clip;
    bool clipped;
  };
  struct VisitState {
    float scale;
    Rect canvas;
    Rect clip;
    bool clipped;
    float alpha;
    bool blocks;
  };
  struct PointerState {
    bool down = false;
    bool dragging = false;
    bool over_ui = false;
    Vec2 press;
    Vec2 last;
    Handle<Component> press_target;
    Handle<Component> drag_target;
    Handle<Component> hover;
  };
  void Visit(Object& o, const Rect& parent, VisitState st, bool root);
  PointerState& Pointer(int id) { return pointers_[id]; }
  void Hover(int id, Vec2 p);

  std::vector<Handle<Component>> canvases_;
  std::vector<DrawItem> draw_;
  std::vector<HitItem> hits_;
  std::unordered_map<int, PointerState> pointers_;
  Handle<Component> focus_;
  bool scanned_ = false;
};

}  // namespace bm::ui
