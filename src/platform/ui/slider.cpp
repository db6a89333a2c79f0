/*
 * Maps a pointer position to a value and the value back to anchors. OnLayout stores the rectangle
 * and scale that SetFromPointer needs for the next press or drag, and moves the fill and handle by
 * changing their anchors. Each change of value goes through Set, which clamps it and fires the
 * events.
 */
#include "platform/ui/slider.h"

#include <cmath>

#include "platform/scene/object.h"

namespace bm::ui {

void Slider::Set(float v, bool notify) {
  // The range may run backwards (min_value 10, max_value 0), so the bounds are sorted before
  // clamping.
  float lo = std::min(min_value, max_value), hi = std::max(min_value, max_value);
  v = Clamp(v, lo, hi);
  if (whole_numbers) v = std::round(v);
  if (v == value) return;
  value = v;
  if (notify) {
    on_value_changed.Invoke(value);
    if (changed_fn) changed_fn(value);
  }
}

float Slider::normalized_value() const {
  // An empty range would divide by zero below.
  if (max_value == min_value) return 0;
  return Clamp01((value - min_value) / (max_value - min_value));
}

void Slider::OnLayout(const Rect& rect) {
  Selectable::OnLayout(rect);
  rect_ = rect;
  if (auto* rt = static_cast<RectTransform*>(FindElement(object(), kRect))) scale_ = rt->layout_scale();
  float n = normalized_value();
  bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  // For RightToLeft at n = 0.25 the fill spans anchors 0.75 to 1 and the handle sits at 0.75.
  if (RectTransform* f = fill_rect.Get()) {
    if (vertical()) {
      f->anchor_min = {0, reversed ? 1 - n : 0};
      f->anchor_max = {1, reversed ? 1 : n};
    } else {
      f->anchor_min = {reversed ? 1 - n : 0, 0};
      f->anchor_max = {reversed ? 1 : n, 1};
    }
  }
  if (RectTransform* h = handle_rect.Get()) {
    float at = reversed ? 1 - n : n;
    if (vertical()) {
      h->anchor_min = {0, at};
      h->anchor_max = {1, at};
    } else {
      h->anchor_min = {at, 0};
      h->anchor_max = {at, 1};
    }
  }
}

void Slider::SetFromPointer(Vec2 screen) {
  if (!interactable) return;
  // rect_ is in canvas units, so the pixel position is divided by the scale first. A rectangle
  // without extent gives t = 0.
  Vec2 p = screen / (scale_ > 0 ? scale_ : 1);
  float t = vertical() ? (rect_.height > 0 ? (p.y - rect_.y) / rect_.height : 0)
                       : (rect_.width > 0 ? (p.x - rect_.x) / rect_.width : 0);
  t = Clamp01(t);
  if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1 - t;
  set_normalized_value(t);
}

void Slider::OnPointerDown(const PointerEvent& e) {
  Selectable::OnPointerDown(e);
  SetFromPointer(e.position);
}

void Slider::OnDrag(const PointerEvent& e) { SetFromPointer(e.position); }

}  // namespace bm::ui
