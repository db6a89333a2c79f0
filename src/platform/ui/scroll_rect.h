#pragma once
// A scrolling view: its rectangle clips the content, which moves with drags and the wheel and stays
// within its bounds. Put a VerticalLayoutGroup or GridLayoutGroup and a ContentSizeFitter on the content,
// anchored to the top of the view, for a list of rows.

#include "platform/ui/rect_transform.h"

namespace bm::ui {

class ScrollRect : public Element {
 public:
  Handle<RectTransform> content;
  bool vertical = true;
  bool horizontal = false;
  /// Canvas units per wheel notch.
  float scroll_sensitivity = 60;
  /// Movement after a drag is let go slows by this fraction per second (0: stops at once).
  float deceleration_rate = 0.135f;
  bool inertia = true;

  unsigned kinds() const override { return kDrag | kScroll | kClipChildren | kLayoutHook | kScrollRect; }

  /// 0: the content's bottom shown, 1: its top (a fresh list).
  float vertical_normalized_position() const;
  void set_vertical_normalized_position(float n);
  /// How far the content can move, canvas units.
  Vec2 ScrollRange() const;

  void OnLayout(const Rect& rect) override;
  void OnPointerDown(const PointerEvent& e) override;
  void OnBeginDrag(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnEndDrag(const PointerEvent& e) override;
  void OnScroll(Vec2 notches) override;
  void Update(float dt) override;

 private:
  void Clamp();
  Rect view_;
  float scale_ = 1;
  Vec2 drag_start_content_;
  Vec2 velocity_;
  bool dragging_ = false;
  float pending_normalized_ = -1;
};

}  // namespace bm::ui
