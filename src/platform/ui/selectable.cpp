/*
 * Keeps a press count and a hover flag from pointer events and turns them into a tint at layout.
 * The event handlers change only that state; OnLayout reads it, so a change shows at the next
 * layout. Button calls the Selectable handler first and then fires its own events.
 */
#include "platform/ui/selectable.h"

#include "platform/scene/object.h"
#include "platform/ui/style.h"

namespace bm::ui {

Graphic* Selectable::graphic() const {
  if (Graphic* g = target_graphic.Get()) return g;
  // The remembered graphic counts only while it still sits on this object; otherwise it is looked
  // up again.
  if (Graphic* g = own_graphic_.Get(); g && g->object() == object()) return g;
  auto* g = static_cast<Graphic*>(FindElement(object(), kGraphic));
  own_graphic_ = g;
  return g;
}

void Selectable::OnLayout(const Rect&) {
  Graphic* g = graphic();
  if (!g) return;
  g->tinted = true;
  const Style& s = style();
  auto pick = [](Color c, Color fallback) { return IsUnset(c) ? fallback : c; };
  // Disabled wins over pressed, and pressed over hovered.
  if (!interactable) g->tint = pick(disabled_color, s.disabled_tint);
  else if (pressed()) g->tint = pick(pressed_color, s.pressed_tint);
  else if (hovered_) g->tint = pick(highlighted_color, s.highlighted_tint);
  else g->tint = pick(normal_color, s.normal_tint);
}

void Selectable::OnPointerDown(const PointerEvent&) { ++presses_; }
void Selectable::OnPointerUp(const PointerEvent&) {
  if (presses_ > 0) --presses_;
}
// A drag that takes the pointer away ends the press as a release would, without the click.
void Selectable::OnPointerCancel(const PointerEvent& e) { OnPointerUp(e); }
void Selectable::OnPointerEnter(const PointerEvent&) { hovered_ = true; }
void Selectable::OnPointerExit(const PointerEvent&) { hovered_ = false; }

void Button::OnPointerDown(const PointerEvent& e) {
  Selectable::OnPointerDown(e);
  on_press.Invoke();
  if (pressed_fn) pressed_fn();
}

// OnPointerCancel also ends up here through the virtual call, so a drag that takes over fires the
// release events.
void Button::OnPointerUp(const PointerEvent& e) {
  Selectable::OnPointerUp(e);
  on_release.Invoke();
  if (released_fn) released_fn();
}

void Button::OnPointerClick(const PointerEvent&) {
  if (interactable) Click();
}

void Button::Click() {
  on_click.Invoke();
  if (clicked_fn) clicked_fn();
}

}  // namespace bm::ui
