/*
 * Scrolls by shifting the content's anchored_position while the view stays put. Dragging, the
 * wheel and the glide after a drag each move the content and then call Clamp, which pulls it back
 * within its limits and stops the speed on that axis. OnLayout must have run first, since it
 * supplies the view rectangle and the scale that the others measure against.
 */
#include "platform/ui/scroll_rect.h"

#include <cmath>

#include "platform/app/clock.h"
#include "platform/scene/object.h"
#include "platform/ui/layout.h"

namespace bm::ui {

namespace {
// The content's rectangle now, in canvas units.
bool ContentRect(const RectTransform* content, Rect& r) { return content && ComputeRectOf(content->object(), r); }
}  // namespace

Vec2 ScrollRect::ScrollRange() const {
  Rect c;
  if (!ContentRect(content.Get(), c)) return {};
  return {std::max(0.0f, c.width - view_.width), std::max(0.0f, c.height - view_.height)};
}

// 1 is the top and 0 the bottom; content that fits reports 1. Content 500 high in a view of 200
// has a range of 300, so 75 units down reads 1 - 75 / 300 = 0.75.
float ScrollRect::vertical_normalized_position() const {
  Rect c;
  if (!ContentRect(content.Get(), c)) return 1;
  float range = c.height - view_.height;
  if (range <= 0) return 1;
  float offset = view_.y_max() - c.y_max();  // 0 at the top, -range at the bottom
  return Clamp01(1 + offset / range);
}

void ScrollRect::set_vertical_normalized_position(float n) {
  // Kept until it can be applied: 0 to 1 is a waiting request and -1 means none.
  pending_normalized_ = Clamp01(n);
  Rect c;
  RectTransform* ct = content.Get();
  if (!ContentRect(ct, c) || view_.height <= 0) return;  // applied at the next layout
  float range = std::max(0.0f, c.height - view_.height);
  // At 0 the content's top lies a full range above the view's top, so the two lower edges meet.
  float want_top = view_.y_max() + (1 - pending_normalized_) * range;
  ct->anchored_position.y += want_top - c.y_max();
  pending_normalized_ = -1;
  velocity_ = {};
}

void ScrollRect::Clamp() {
  RectTransform* ct = content.Get();
  Rect c;
  if (!ContentRect(ct, c)) return;
  if (vertical) {
    float d = 0;
    if (c.height <= view_.height) d = view_.y_max() - c.y_max();  // a short list sits at the top
    else if (c.y_max() < view_.y_max()) d = view_.y_max() - c.y_max();
    else if (c.y > view_.y) d = view_.y - c.y;
    if (d != 0) {
      ct->anchored_position.y += d;
      velocity_.y = 0;
    }
  }
  if (horizontal) {
    float d = 0;
    if (c.width <= view_.width) d = view_.x - c.x;
    else if (c.x > view_.x) d = view_.x - c.x;
    else if (c.x_max() < view_.x_max()) d = view_.x_max() - c.x_max();
    if (d != 0) {
      ct->anchored_position.x += d;
      velocity_.x = 0;
    }
  }
}

void ScrollRect::OnLayout(const Rect& rect) {
  view_ = rect;
  if (auto* rt = static_cast<RectTransform*>(FindElement(object(), kRect))) scale_ = rt->layout_scale();
  // Needs the view_ set above; a request made before the first layout takes effect here.
  if (pending_normalized_ >= 0) set_vertical_normalized_position(pending_normalized_);
  if (!dragging_) Clamp();
}

void ScrollRect::OnPointerDown(const PointerEvent&) { velocity_ = {}; }

void ScrollRect::OnBeginDrag(const PointerEvent&) {
  if (RectTransform* ct = content.Get()) drag_start_content_ = ct->anchored_position;
  dragging_ = true;
  velocity_ = {};
}

void ScrollRect::OnDrag(const PointerEvent& e) {
  RectTransform* ct = content.Get();
  if (!ct) return;
  // Measured from the press rather than from the previous event, so errors do not add up. 60
  // pixels at scale 2 move the content 30 units.
  Vec2 d = (e.position - e.press_position) / (scale_ > 0 ? scale_ : 1);
  Vec2 before = ct->anchored_position;
  if (vertical) ct->anchored_position.y = drag_start_content_.y + d.y;
  if (horizontal) ct->anchored_position.x = drag_start_content_.x + d.x;
  Clamp();
  float dt = Time().unscaled_delta_time;
  // Uses the distance left after clamping, so pushing against an end builds up no speed.
  if (dt > 0) velocity_ = (ct->anchored_position - before) / dt;
}

void ScrollRect::OnEndDrag(const PointerEvent&) {
  dragging_ = false;
  if (!inertia) velocity_ = {};
}

void ScrollRect::OnScroll(Vec2 notches) {
  RectTransform* ct = content.Get();
  if (!ct) return;
  // The wheel turned away from the player shows what is above.
  if (vertical) ct->anchored_position.y -= notches.y * scroll_sensitivity;
  else if (horizontal) ct->anchored_position.x += notches.y * scroll_sensitivity;
  velocity_ = {};
  Clamp();
}

void ScrollRect::Update(float) {
  RectTransform* ct = content.Get();
  if (!ct || dragging_ || !inertia) return;
  float dt = Time().unscaled_delta_time;
  // Below 1 unit per second over both axes the glide ends instead of creeping on.
  if (std::fabs(velocity_.x) + std::fabs(velocity_.y) < 1 || dt <= 0) {
    velocity_ = {};
    return;
  }
  ct->anchored_position += velocity_ * dt;
  // Raising the rate to the elapsed time makes the slowdown independent of frame rate: at 0.25,
  // half the speed is left after half a second, however many frames that took.
  velocity_ = velocity_ * std::pow(deceleration_rate, dt);
  Clamp();
}

}  // namespace bm::ui
