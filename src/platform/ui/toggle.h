#pragma once
// On/off controls: a Toggle shows its graphic when on and reports changes; toggles of one ToggleGroup
// are exclusive.

#include "platform/ui/selectable.h"

namespace bm::ui {

class ToggleGroup;

class Toggle : public Selectable {
 public:
  bool is_on = false;
  /// Shown when on (a check mark).
  Handle<Graphic> graphic_on;
  Handle<ToggleGroup> group;
  /// Fires with the new state (bool).
  EventList on_value_changed;
  /// The same event for code, called after the bound operations.
  std::function<void(bool)> changed_fn;

  /// Sets the state; the change event fires when the state changes.
  void Set(bool on) { Set(on, true); }
  /// Sets the state without firing the change event.
  void SetIsOnWithoutNotify(bool on) { Set(on, false); }
  void Set(bool on, bool notify);

  void OnLayout(const Rect& rect) override;
  void OnPointerClick(const PointerEvent& e) override;
};

class ToggleGroup : public Element {
 public:
  /// Whether a click may turn the only toggle that is on off.
  bool allow_switch_off = false;
  unsigned kinds() const override { return 0; }
  /// Turns every other toggle of the group off (with their change events). Toggles join their group
  /// when first laid out or set.
  void NotifyOn(Toggle& on);
  bool AnyOn() const;

 private:
  friend class Toggle;
  std::vector<Handle<Toggle>> members_;
};

}  // namespace bm::ui
