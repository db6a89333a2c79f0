/*
 * Keeps an on/off state, shows it through the mark graphic and makes the toggles of a group
 * exclusive. A click or a call goes through Set, which joins the group, changes the state, has the
 * group switch the others off and then reports its own change.
 */
#include "platform/ui/toggle.h"

#include <algorithm>

namespace bm::ui {

void Toggle::Set(bool on, bool notify) {
  if (ToggleGroup* g = group.Get()) {
    // Both Set and OnLayout register the toggle, so membership is checked first to avoid
    // duplicates.
    if (std::none_of(g->members_.begin(), g->members_.end(), [this](auto& h) { return h.Get() == this; }))
      g->members_.emplace_back(this);
  }
  if (is_on == on) return;
  // Stored before the group is told, so handlers of the toggles going off already see this one on.
  is_on = on;
  if (on)
    if (ToggleGroup* g = group.Get()) g->NotifyOn(*this);
  if (notify) {
    on_value_changed.Invoke(is_on);
    if (changed_fn) changed_fn(is_on);
  }
}

void Toggle::OnLayout(const Rect& rect) {
  Selectable::OnLayout(rect);
  if (ToggleGroup* g = group.Get())
    if (std::none_of(g->members_.begin(), g->members_.end(), [this](auto& h) { return h.Get() == this; }))
      g->members_.emplace_back(this);
  if (Graphic* mark = graphic_on.Get(); mark && mark->enabled() != is_on) mark->set_enabled(is_on);
}

void Toggle::OnPointerClick(const PointerEvent&) {
  if (!interactable) return;
  // In a group the toggle that is on goes off by a click only if allow_switch_off is set; Set from
  // code is not held to this.
  if (is_on && group.Get() && !group.Get()->allow_switch_off) return;
  Set(!is_on, true);
}

void ToggleGroup::NotifyOn(Toggle& on) {
  // Handles of destroyed toggles go first, since the loop below reads through each pointer.
  // Set(false) does not call NotifyOn, so this does not recurse.
  std::erase_if(members_, [](auto& h) { return !h.Get(); });
  for (auto& h : members_)
    if (Toggle* t = h.Get(); t != &on && t->is_on) t->Set(false, true);
}

bool ToggleGroup::AnyOn() const {
  return std::any_of(members_.begin(), members_.end(), [](auto& h) { return h.Get() && h.Get()->is_on; });
}

}  // namespace bm::ui
