/*
 * Free helper functions over the interface and its scene objects. Most find the object's
 * RectTransform or canvas and return a neutral result when it is absent, so callers need not test
 * for it. To make an element follow a world point, pass x and y of WorldToScreenPoint through
 * ScreenToCanvasPosition and the result to SetAnchoredPosition.
 */
#include "platform/ui/ui.h"

#include "platform/app/app.h"
#include "platform/app/screen.h"

namespace bm::ui {

UiSystem* System() {
  App* app = App::Current();
  return app ? &app->scene().Service<UiSystem>() : nullptr;
}

bool PointerOverUi(int pointer_id) {
  UiSystem* s = System();
  return s && s->IsPointerOverUI(pointer_id);
}

bool ScreenToRectLocal(const Object* o, Vec2 screen, Vec2& local) {
  const RectTransform* rt = o ? static_cast<RectTransform*>(FindElement(o, Element::kRect)) : nullptr;
  return rt && rt->ScreenToLocal(screen, local);
}

Vec2 RectSize(const Object* o) {
  Rect r;
  // If no rectangle can be computed, size_delta stands in for it, which leaves out any stretch
  // from the anchors.
  if (!o || !ComputeRectOf(o, r)) {
    const RectTransform* rt = o ? static_cast<RectTransform*>(FindElement(o, Element::kRect)) : nullptr;
    return rt ? rt->size_delta : Vec2{};
  }
  return {r.width, r.height};
}

void SetAnchoredPosition(Object* o, Vec2 p) {
  if (auto* rt = o ? static_cast<RectTransform*>(FindElement(o, Element::kRect)) : nullptr) rt->anchored_position = p;
}

Vec2 ScreenToCanvasPosition(const Object* o, Vec2 screen) {
  const RectTransform* rt = o ? static_cast<RectTransform*>(FindElement(o, Element::kRect)) : nullptr;
  Rect parent;
  const Canvas* c = nullptr;
  if (!rt || !ComputeRectOf(o->parent(), parent, &c) || !c) return {};
  Vec2 p = screen / c->scale_factor();
  Vec2 a0{parent.x + rt->anchor_min.x * parent.width, parent.y + rt->anchor_min.y * parent.height};
  Vec2 a1{parent.x + rt->anchor_max.x * parent.width, parent.y + rt->anchor_max.y * parent.height};
  // The point the pivot is measured from: the pivot's fraction of the way between the two anchors.
  // In an 800 by 600 parent at the origin with both anchors at (1, 0), it is (800, 0), so canvas
  // point (760, 40) gives (-40, 40).
  Vec2 ref{a0.x + (a1.x - a0.x) * rt->pivot.x, a0.y + (a1.y - a0.y) * rt->pivot.y};
  return p - ref;
}

Vec3 WorldToScreenPoint(const Mat4& vp, Vec3 world, Vec2 size) {
  Vec4 clip = vp * Vec4{world.x, world.y, world.z, 1};
  // Avoids the division by zero; the returned z of 0 also fails a caller's z > 0 test.
  if (clip.w == 0) return {0, 0, 0};
  float nx = clip.x / clip.w, ny = clip.y / clip.w;
  // Maps -1..1 to 0..size: at width 800, nx = 0.5 gives 600. Points behind the camera also get an
  // x and y, so check z before using them.
  return {(nx * 0.5f + 0.5f) * size.x, (ny * 0.5f + 0.5f) * size.y, clip.w};
}

Vec3 WorldToScreenPoint(const Mat4& vp, Vec3 world) {
  return WorldToScreenPoint(vp, world, {float(Screen::width), float(Screen::height)});
}

bool IsVisible(const Object* o) {
  if (!o || !o->active_in_hierarchy()) return false;
  // The nearest canvas at or above the object decides; canvases further up are not asked.
  for (const Object* p = o; p; p = p->parent())
    if (Element* c = FindElement(p, Element::kCanvas)) return c->enabled();
  return false;
}

}  // namespace bm::ui
