#pragma once
// Controls that take presses: the Selectable base (interactable flag, tints of a target graphic by
// state) and the Button with its click, press and release events.

#include <functional>

#include "platform/scene/handle.h"
#include "platform/scene/registry.h"
#include "platform/ui/graphic.h"

namespace bm::ui {

class Selectable : public Element {
 public:
  bool interactable = true;
  /// The graphic tinted by the state; none: the first graphic on this object.
  Handle<Graphic> target_graphic;
  Color normal_color = kUnsetColor;  ///< unset: the style's tints
  Color highlighted_color = kUnsetColor;
  Color pressed_color = kUnsetColor;
  Color disabled_color = kUnsetColor;

  unsigned kinds() const override { return kPress | kLayoutHook; }
  bool TakesPointer() const override { return interactable; }
  void OnLayout(const Rect& rect) override;
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnPointerCancel(const PointerEvent& e) override;
  void OnPointerEnter(const PointerEvent& e) override;
  void OnPointerExit(const PointerEvent& e) override;

  bool pressed() const { return presses_ > 0; }
  bool highlighted() const { return hovered_; }
  Graphic* graphic() const;

 protected:
  int presses_ = 0;  ///< pointers holding it down
  bool hovered_ = false;
  mutable Handle<Graphic> own_graphic_;
};

class Button : public Selectable {
 public:
  EventList on_click;    ///< pressed and released over the button
  EventList on_press;    ///< a pointer went down on it
  EventList on_release;  ///< that pointer went up, over it or not (also when a drag took it over)
  /// The same events for code (debug overlay, tests); called after the bound operations.
  std::function<void()> clicked_fn, pressed_fn, released_fn;

  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnPointerClick(const PointerEvent& e) override;
  /// Runs the click as if pressed (keyboard shortcuts, tests).
  void Click();
};

}  // namespace bm::ui
