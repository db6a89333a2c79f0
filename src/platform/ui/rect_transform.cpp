/*
 * Works out where interface objects lie by walking up to the outermost canvas and placing each
 * rectangle in its parent's on the way back down. The queries on RectTransform go through
 * ComputeRectOf, so they reflect the current fields rather than the last layout pass. Rectangles
 * are in canvas units with y upwards; screen points are divided by the canvas scale before they
 * are compared.
 */
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <unordered_map>

#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout.h"

namespace bm::ui {

// Rectangles that do not overlap give zero width or height, never a negative one: spans 0 to 10
// and 20 to 30 meet in width 0.
Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x_max(), b.x_max()), y1 = std::min(a.y_max(), b.y_max());
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// In a 200x100 parent at the origin, anchors 0 to 1, size_delta (-20, -20) and a centred pivot
// give size 180x80 around (100, 50), so the corner is at (10, 10).
Rect RectTransform::Place(const Rect& parent) const {
  Vec2 a0{parent.x + anchor_min.x * parent.width, parent.y + anchor_min.y * parent.height};
  Vec2 a1{parent.x + anchor_max.x * parent.width, parent.y + anchor_max.y * parent.height};
  Vec2 box = a1 - a0;
  Vec2 size = box + size_delta;
  Vec2 pivot_point{a0.x + box.x * pivot.x + anchored_position.x, a0.y + box.y * pivot.y + anchored_position.y};
  return {pivot_point.x - size.x * pivot.x, pivot_point.y - size.y * pivot.y, size.x, size.y};
}

Element* AsElement(Component* c) {
  const TypeInfo* t = c->type();
  if (!t) return dynamic_cast<Element*>(c);
  // Whether a type is an element is the same for all its instances, so the dynamic_cast runs once
  // per TypeInfo.
  static std::unordered_map<const TypeInfo*, bool> is_element;
  auto [it, added] = is_element.try_emplace(t, false);
  if (added) it->second = dynamic_cast<Element*>(c) != nullptr;
  return it->second ? static_cast<Element*>(c) : nullptr;
}

// Returns the first match even if it is disabled; callers that care test enabled(). They also cast
// the result statically, so a class may report a kind only if it can be cast to that kind's class.
Element* FindElement(const Object* o, unsigned kind) {
  if (!o) return nullptr;
  for (auto& c : o->components())
    if (Element* e = AsElement(c.get()); e && (e->kinds() & kind)) return e;
  return nullptr;
}

namespace {

const Canvas* CanvasAbove(const Object* o) {
  for (const Object* p = o ? o->parent() : nullptr; p; p = p->parent())
    if (auto* c = static_cast<const Canvas*>(FindElement(p, Element::kCanvas))) return c;
  return nullptr;
}

bool IsFullScreen(const Object& o) {
  for (auto& c : o.components())
    if (auto* e = AsElement(c.get()); e && e->enabled() && (e->kinds() & Element::kFullScreen)) return true;
  return false;
}

}  // namespace

bool ComputeRectOf(const Object* o, Rect& rect, const Canvas** canvas) {
  if (!o) return false;
  // Only a canvas with no other above it ends the climb; a nested one is placed like an ordinary
  // object.
  if (auto* c = static_cast<const Canvas*>(FindElement(o, Element::kCanvas)); c && !CanvasAbove(o)) {
    rect = c->CanvasRect();
    if (canvas) *canvas = c;
    return true;
  }
  Rect parent;
  const Canvas* cv = nullptr;
  if (!ComputeRectOf(o->parent(), parent, &cv)) return false;
  if (canvas) *canvas = cv;
  // A full-screen element takes the whole canvas, whatever its parent's rectangle or its own
  // anchors.
  if (IsFullScreen(*o)) {
    rect = cv->CanvasRect();
    return true;
  }
  if (auto* rt = static_cast<RectTransform*>(FindElement(o, Element::kRect))) {
    rect = rt->Place(parent);
    // Fitting writes size_delta, so the rectangle must be placed again. It also means that asking
    // for a rectangle can change the object's fields.
    if (FitToContent(*rt, parent)) rect = rt->Place(parent);
  } else {
    rect = parent;
  }
  return true;
}

Rect RectTransform::ComputeWorldRect() const {
  Rect r;
  // With no canvas the parent is an empty rectangle, so the size is just size_delta.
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
  // At scale 2, screen point (300, 200) is (150, 100) in canvas units; with the pivot at (100, 50)
  // the result is (50, 50).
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
