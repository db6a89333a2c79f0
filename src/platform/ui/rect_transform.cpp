#include "platform/ui/rect_transform.h"

#include <algorithm>

#include "platform/scene/object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout.h"

namespace bm::ui {

Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x_max(), b.x_max()), y1 = std::min(a.y_max(), b.y_max());
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Rect RectTransform::Place(const Rect& parent) const {
  Vec2 a0{parent.x + anchor_min.x * parent.width, parent.y + anchor_min.y * parent.height};
  Vec2 a1{parent.x + anchor_max.x * parent.width, parent.y + anchor_max.y * parent.height};
  Vec2 box = a1 - a0;
  Vec2 size = box + size_delta;
  Vec2 pivot_point{a0.x + box.x * pivot.x + anchored_position.x, a0.y + box.y * pivot.y + anchored_position.y};
  return {pivot_point.x - size.x * pivot.x, pivot_point.y - size.y * pivot.y, size.x, size.y};
}

namespace {

const Canvas* CanvasAbove(const Object* o) {
  for (const Object* p = o ? o->parent() : nullptr; p; p = p->parent())
    if (auto* c = p->GetComponent<Canvas>()) return c;
  return nullptr;
}

bool IsFullScreen(const Object& o) {
  for (auto& c : o.components())
    if (auto* e = dynamic_cast<const Element*>(c.get()); e && e->enabled() && (e->kinds() & Element::kFullScreen))
      return true;
  return false;
}

}  // namespace

bool ComputeRectOf(const Object* o, Rect& rect, const Canvas** canvas) {
  if (!o) return false;
  if (auto* c = o->GetComponent<Canvas>(); c && !CanvasAbove(o)) {
    rect = c->CanvasRect();
    if (canvas) *canvas = c;
    return true;
  }
  Rect parent;
  const Canvas* cv = nullptr;
  if (!ComputeRectOf(o->parent(), parent, &cv)) return false;
  if (canvas) *canvas = cv;
  if (IsFullScreen(*o)) {
    rect = cv->CanvasRect();
    return true;
  }
  if (auto* rt = o->GetComponent<RectTransform>()) {
    rect = rt->Place(parent);
    if (FitToContent(*rt, parent)) rect = rt->Place(parent);
  } else {
    rect = parent;
  }
  return true;
}

Rect RectTransform::ComputeWorldRect() const {
  Rect r;
  if (!ComputeRectOf(object(), r)) return Place({0, 0, 0, 0});
  return r;
}

Vec2 RectTransform::size() const {
  Rect r = ComputeWorldRect();
  return {r.width, r.height};
}

Vec2 RectTransform::PivotPoint() const {
  Rect r = ComputeWorldRect();
  return {r.x + r.width * pivot.x, r.y + r.height * pivot.y};
}

float RectTransform::scale() const {
  Rect r;
  const Canvas* c = nullptr;
  if (!ComputeRectOf(object(), r, &c) || !c) return 1;
  return c->scale_factor();
}

bool RectTransform::ScreenToLocal(Vec2 screen, Vec2& local) const {
  Rect r;
  const Canvas* c = nullptr;
  if (!ComputeRectOf(object(), r, &c) || !c) return false;
  float s = c->scale_factor();
  Vec2 p = screen / s;
  local = {p.x - (r.x + r.width * pivot.x), p.y - (r.y + r.height * pivot.y)};
  return true;
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
  Rect r;
  const Canvas* c = nullptr;
  if (!ComputeRectOf(object(), r, &c) || !c) return false;
  return r.Contains(screen / c->scale_factor());
}

}  // namespace bm::ui
