#pragma once
// A value between min and max chosen by dragging along the slider's rectangle, shown by a fill and a
// handle that the slider places.

#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

namespace bm::ui {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
 public:
  float min_value = 0;
  float max_value = 1;
  float value = 0;
  bool whole_numbers = false;
  SliderDirection direction = SliderDirection::LeftToRight;
  /// Stretched from the start to the value.
  Handle<RectTransform> fill_rect;
  /// Placed at the value.
  Handle<RectTransform> handle_rect;
  /// Fires with the new value (float).
  EventList on_value_changed;
  /// The same event for code, called after the bound operations.
  std::function<void(float)> changed_fn;

  unsigned kinds() const override { return kPress | kDrag | kDragAtOnce | kLayoutHook; }

  /// Sets the value (clamped, rounded for whole numbers); the change event fires when it changes.
  void Set(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  void Set(float v, bool notify);
  /// The value as 0..1 of the range.
  float normalized_value() const;
  void set_normalized_value(float n) { Set(min_value + (max_value - min_value) * n); }
  bool vertical() const {
    return direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
  }

  void OnLayout(const Rect& rect) override;
  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;

 private:
  void SetFromPointer(Vec2 screen);
  Rect rect_;
  float scale_ = 1;
};

}  // namespace bm::ui
