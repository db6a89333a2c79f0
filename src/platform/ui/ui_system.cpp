/*
 * Walks the canvases' object trees to turn rectangles into two flat lists, one to draw and one to
 * hit-test, then uses them to route input and fill the scene's draw list. ProcessInput and Draw
 * each rebuild both lists through Layout, because objects can change between them. List order is
 * depth order: drawing runs forwards, Raycast runs backwards. A pointer's press and drag targets
 * are chosen in PointerDown, kept as handles, and followed by PointerMove and PointerUp until
 * release. The lists hold raw pointers, so they describe only the latest layout.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/app/app.h"
#include "platform/app/clock.h"
#include "platform/input/input.h"
#include "platform/render/draw2d.h"
#include "platform/scene/registry.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"

namespace bm::ui {

// ---- drawing context ----

void DrawContext::AddRect(const Rect& pixels, Color color, std::shared_ptr<Texture> texture, Vec2 uv_min, Vec2 uv_max,
                          int mode, float corner_radius) {
  Quad2D q;
  q.corners[0] = {pixels.x, pixels.y};
  q.corners[1] = {pixels.x_max(), pixels.y};
  q.corners[2] = {pixels.x_max(), pixels.y_max()};
  q.corners[3] = {pixels.x, pixels.y_max()};
  q.uv_min = uv_min;
  q.uv_max = uv_max;
  q.color = color;
  q.texture = std::move(texture);
  q.mode = mode;
  q.corner_radius = corner_radius;
  // A rectangle wholly outside the clip is dropped here. One partly inside is still added whole,
  // and Add attaches the clip to it.
  if (clipped && Intersect(pixels, clip).width <= 0) return;
  if (clipped && Intersect(pixels, clip).height <= 0) return;
  Add(std::move(q));
}

void DrawContext::Add(Quad2D quad) {
  // Group alpha multiplies the quad's own: 0.5 under a group at 0.5 is drawn at 0.25.
  quad.color.a *= alpha;
  if (quad.color.a <= 0 || !list) return;
  if (clipped) {
    // A quad that brings its own clip can only be narrowed by the context's, never widened.
    if (quad.clipped) quad.clip = Intersect(quad.clip, clip);
    else quad.clip = clip;
    quad.clipped = true;
  }
  list->Add(quad);
}

// ---- canvases ----

void UiSystem::AddCanvas(Canvas* c) {
  // A canvas can arrive both by registering itself and by the scan in Layout; a second entry would
  // lay it out and draw it twice.
  for (auto& h : canvases_)
    if (h.Get() == c) return;
  canvases_.emplace_back(c);
}

void UiSystem::RemoveCanvas(Canvas* c) {
  std::erase_if(canvases_, [c](const Handle<Component>& h) { return !h.Get() || h.Get() == c; });
}

// ---- layout ----

void UiSystem::Layout(Scene& scene) {
  draw_.clear();
  hits_.clear();
  if (!scanned_) {
    // Canvases that came into the scene without being enabled in it (objects kept across a scene load).
    scanned_ = true;
    for (Canvas* c : scene.FindObjectsOfType<Canvas>(true))
      if (c->IsActiveAndEnabled()) AddCanvas(c);
  }
  // The loop below dereferences each handle without a null check, so dead ones must go first.
  std::erase_if(canvases_, [](const Handle<Component>& h) { return !h.Get(); });
  std::vector<Canvas*> roots;
  for (auto& h : canvases_) {
    auto* c = static_cast<Canvas*>(h.Get());
    if (!c->IsActiveAndEnabled()) continue;
    bool nested = false;
    // A canvas below another is reached by its ancestor's walk; as a root too, it would be visited
    // twice.
    for (Object* p = c->object()->parent(); p && !nested; p = p->parent()) nested = FindElement(p, Element::kCanvas);
    if (!nested) roots.push_back(c);
  }
  // Higher sort_order comes later, so it is drawn on top and hit first. Stability keeps equal
  // orders in registration order.
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sort_order < b->sort_order; });
  for (Canvas* c : roots) {
    VisitState st{c->scale_factor(), c->CanvasRect(), {}, false, 1, true};
    Visit(*c->object(), st.canvas, st, true);
  }
}

// The state is passed by value, so what one object changes reaches its descendants but not its
// siblings.
void UiSystem::Visit(Object& o, const Rect& parent, VisitState st, bool root) {
  if (!o.active_self()) return;
  RectTransform* rt = nullptr;
  bool full = false, fits = false;
  // At most 16 enabled elements per object are kept, not counting the RectTransform; further ones
  // get no layout hook, drawing or hits.
  Element* found[16];
  int n = 0;
  for (auto& c : o.components()) {
    Element* e = AsElement(c.get());
    if (!e) continue;
    unsigned k = e->kinds();
    // Taken before the enabled test, so a disabled RectTransform still places its object.
    if (k & Element::kRect) {
      rt = static_cast<RectTransform*>(e);
      continue;
    }
    if (!e->enabled()) continue;
    if (k & Element::kFullScreen) full = true;
    if (k & Element::kSizeFitter) fits = true;
    if (n < 16) found[n++] = e;
  }

  Rect r = parent;
  if (full) r = st.canvas;
  else if (rt && !root) {
    r = rt->Place(parent);
    // Fitting may alter the RectTransform, so the rectangle is placed again from the same parent.
    if (fits && FitToContent(*rt, parent)) r = rt->Place(parent);
  }
  if (rt) rt->set_world_rect(r, st.scale);
  // Layout works in canvas units; drawing, clips and hits use pixels. At scale 2, x 10 and width
  // 50 become 20 and 100.
  Rect px{r.x * st.scale, r.y * st.scale, r.width * st.scale, r.height * st.scale};

  // Groups are applied before any graphic is queued, so component order doesn't matter. Once a
  // group stops blocking raycasts, no group below can turn it back on.
  for (int i = 0; i < n; ++i)
    if (found[i]->kinds() & Element::kCanvasGroup) {
      auto* g = static_cast<CanvasGroup*>(found[i]);
      st.alpha *= g->alpha;
      st.blocks = st.blocks && g->blocks_raycasts;
    }
  for (int i = 0; i < n; ++i)
    if (found[i]->kinds() & Element::kLayoutHook) found[i]->OnLayout(r);
  for (int i = 0; i < n; ++i) {
    if (!(found[i]->kinds() & Element::kGraphic)) continue;
    auto* g = static_cast<Graphic*>(found[i]);
    draw_.push_back({g, px, st.clip, st.clipped, st.alpha, st.scale, false});
    if (g->raycast_target && st.blocks) hits_.push_back({g, px, st.clip, st.clipped});
  }
  // Clipping applies to children only; this object's own graphics and late drawing keep the outer
  // clip.
  VisitState inner = st;
  for (int i = 0; i < n; ++i)
    if (found[i]->kinds() & Element::kClipChildren) {
      inner.clip = inner.clipped ? Intersect(inner.clip, px) : px;
      inner.clipped = true;
    }
  for (size_t i = 0; i < o.child_count(); ++i) Visit(*o.child(i), r, inner, false);
  // Queued after the whole subtree, so it covers the children. These entries add no hit items.
  for (int i = 0; i < n; ++i)
    if (found[i]->kinds() & Element::kLateDraw)
      draw_.push_back({found[i], px, st.clip, st.clipped, st.alpha, st.scale, true});
}

// ---- hit tests ----

Graphic* UiSystem::Raycast(Vec2 p) const {
  for (auto it = hits_.rbegin(); it != hits_.rend(); ++it) {
    if (!it->pixels.Contains(p)) continue;
    if (it->clipped && !it->clip.Contains(p)) continue;
    return it->graphic;
  }
  return nullptr;
}

Element* UiSystem::HandlerAbove(const Graphic* g, unsigned kind) {
  if (!g) return nullptr;
  for (Object* o = g->object(); o; o = o->parent()) {
    // The search climbs from the hit graphic, so a press on a label inside a button finds the
    // button. The canvas's own object is still examined before the climb stops.
    for (auto& c : o->components()) {
      Element* e = AsElement(c.get());
      if (e && e->enabled() && (e->kinds() & kind) && e->TakesPointer()) return e;
    }
    if (FindElement(o, Element::kCanvas)) break;
  }
  return nullptr;
}

bool UiSystem::IsPointerOverUI(int pointer_id) const {
  auto it = pointers_.find(pointer_id);
  return it != pointers_.end() && it->second.over_ui;
}

void UiSystem::SetFocus(Element* e) {
  Element* old = static_cast<Element*>(focus_.Get());
  if (old == e) return;
  // Focus changes before the callbacks run, so focused() already gives the new element inside
  // OnDeselect.
  focus_ = e;
  if (old) old->OnDeselect();
  if (e) e->OnSelect();
}

// ---- pointers ----

namespace {
Element* As(const Handle<Component>& h) { return static_cast<Element*>(h.Get()); }
}  // namespace

void UiSystem::PointerDown(int id, Vec2 p) {
  PointerState& ps = Pointer(id);
  // A press still open for this id is ended at its last position, so its targets get their closing
  // events before the state is reset.
  if (ps.down) PointerUp(id, ps.last);
  ps = PointerState{};
  ps.down = true;
  ps.press = ps.last = p;
  Graphic* g = Raycast(p);
  ps.over_ui = g != nullptr;
  Element* press = HandlerAbove(g, Element::kPress);
  Element* drag = HandlerAbove(g, Element::kDrag);
  // Pressing anything that doesn't take focus, or empty space, clears the focus.
  SetFocus(press && (press->kinds() & Element::kFocus) ? press : nullptr);
  ps.press_target = press;
  ps.drag_target = drag;
  PointerEvent e{id, p, {}, p};
  if (press) press->OnPointerDown(e);
  // The view a press lands in hears of it too (a coasting list stops).
  if (drag && drag != press) drag->OnPointerDown(e);
  // Read again through the handle, since the callbacks above may have destroyed the element.
  if (Element* d = As(ps.drag_target); d && (d->kinds() & Element::kDragAtOnce)) {
    ps.dragging = true;
    d->OnBeginDrag(e);
  }
}

void UiSystem::PointerMove(int id, Vec2 p) {
  PointerState& ps = Pointer(id);
  if (!ps.down || p == ps.last) return;
  PointerEvent e{id, p, p - ps.last, ps.press};
  ps.last = p;
  Element* drag = As(ps.drag_target);
  // Distance is measured from the press point, not per move: steps of 6 and then 5 pixels along
  // one line reach 11 and pass the default threshold of 10.
  if (!ps.dragging && drag && (p - ps.press).Length() >= drag_threshold) {
    ps.dragging = true;
    Element* press = As(ps.press_target);
    // Once a drag starts, a separate pressed element is cancelled and forgotten, so releasing over
    // it gives no click. An element that is both keeps its press.
    if (press && press != drag) {
      press->OnPointerCancel(e);
      ps.press_target = {};
    }
    drag->OnBeginDrag(e);
  }
  if (ps.dragging && (drag = As(ps.drag_target))) drag->OnDrag(e);
}

void UiSystem::PointerUp(int id, Vec2 p, bool cancelled) {
  PointerState& ps = Pointer(id);
  if (!ps.down) return;
  // Delivers the last stretch of movement first, which may itself start the drag that is ended
  // below.
  PointerMove(id, p);
  PointerEvent e{id, p, {}, ps.press};
  ps.down = false;
  if (Element* d = As(ps.drag_target); d && ps.dragging) d->OnEndDrag(e);
  if (Element* press = As(ps.press_target)) {
    press->OnPointerUp(e);
    // A click needs the release to resolve to the same element as the press.
    if (!cancelled && HandlerAbove(Raycast(p), Element::kPress) == press) press->OnPointerClick(e);
  }
  ps.press_target = {};
  ps.drag_target = {};
  ps.dragging = false;
}

void UiSystem::Hover(int id, Vec2 p) {
  PointerState& ps = Pointer(id);
  Element* now = HandlerAbove(Raycast(p), Element::kPress);
  Element* before = As(ps.hover);
  if (now == before) return;
  PointerEvent e{id, p, {}, ps.press};
  if (before) before->OnPointerExit(e);
  ps.hover = now;
  if (now) now->OnPointerEnter(e);
}

void UiSystem::ProcessInput(Scene& scene) {
  Layout(scene);
  const auto& touches = Input::touches();
  // Fingers lifted in an earlier frame are forgotten; the mouse is always there.
  std::erase_if(pointers_, [&](const auto& kv) {
    // Negative ids, such as the mouse's -1, and pointers still down are kept.
    if (kv.first < 0 || kv.second.down) return false;
    return std::none_of(touches.begin(), touches.end(), [&](const Touch& t) { return t.finger_id == kv.first; });
  });

  Vec3 m = Input::mouse_position();
  Vec2 mp{m.x, m.y};
  if (Input::GetMouseButtonDown(0)) PointerDown(-1, mp);
  else PointerMove(-1, mp);
  // Checked after the press, so a button pressed and released within one frame still clicks.
  if (Input::GetMouseButtonUp(0)) PointerUp(-1, mp, false);
  Hover(-1, mp);
  Pointer(-1).over_ui = Raycast(mp) != nullptr;

  for (const Touch& t : touches) {
    switch (t.phase) {
      case TouchPhase::Began: PointerDown(t.finger_id, t.position); break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary: PointerMove(t.finger_id, t.position); break;
      case TouchPhase::Ended: PointerUp(t.finger_id, t.position, false); break;
      case TouchPhase::Canceled: PointerUp(t.finger_id, t.position, true); break;
    }
    // Over the interface means under the finger now, even while an element it pressed keeps it: the
    // game's tap test relies on a finger that slid off a button counting as moved over the view.
    Pointer(t.finger_id).over_ui = Raycast(t.position) != nullptr;
  }

  Vec2 wheel = Input::mouse_scroll_delta();
  if (wheel.x != 0 || wheel.y != 0)
    if (Element* s = HandlerAbove(Raycast(mp), Element::kScroll)) s->OnScroll(wheel);

  // A focused element that has become inactive loses focus only when text arrives.
  if (Element* f = As(focus_); f && !Input::input_string().empty()) {
    if (f->IsActiveAndEnabled()) f->OnTextInput(Input::input_string());
    else SetFocus(nullptr);
  }
}

void UiSystem::Draw(Scene& scene) {
  Layout(scene);
  DrawList2D& list = scene.Service<DrawList2D>();
  list.Clear();
  DrawContext ctx;
  ctx.list = &list;
  ctx.time = static_cast<float>(Time().unscaled_time);
  for (const DrawItem& it : draw_) {
    ctx.scale = it.scale;
    ctx.alpha = it.alpha;
    ctx.clip = it.clip;
    ctx.clipped = it.clipped;
    // Only Visit's graphic loop queues items with late unset, which is what makes the cast to
    // Graphic valid.
    if (it.late) it.element->DrawAfterChildren(ctx, it.pixels);
    else static_cast<Graphic*>(it.element)->Draw(ctx, it.pixels);
  }
}

}  // namespace bm::ui

BM_REGISTER(ui_system) {
  bm::App::InstallHooks().push_back([](bm::App& app) {
    app.after_input.push_back([](bm::Scene& s) { s.Service<bm::ui::UiSystem>().ProcessInput(s); });
    app.before_render.push_back([](bm::Scene& s) { s.Service<bm::ui::UiSystem>().Draw(s); });
  });
}
