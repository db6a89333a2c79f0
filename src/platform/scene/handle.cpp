/*
 * Gives each tracked target a slot, newest freed first, and moves its generation on at release so
 * old handles read empty.
 */
#include "platform/scene/handle.h"

namespace bm {

namespace detail {
std::vector<uint32_t>& FreeSlots() {
  static std::vector<uint32_t> free_slots;
  return free_slots;
}

}  // namespace detail

Tracked::Tracked() {
  auto& slots = detail::Slots();
  auto& free_slots = detail::FreeSlots();
  if (!free_slots.empty()) {
    slot_ = free_slots.back();
    free_slots.pop_back();
  } else {
    slot_ = static_cast<uint32_t>(slots.size());
    slots.push_back({});
  }
  slots[slot_].target = this;
  generation_ = slots[slot_].generation;
}

Tracked::~Tracked() { Untrack(); }

void Tracked::Untrack() {
  // Stops the destructor from freeing the slot twice after an early Untrack.
  if (generation_ == 0) return;  // untracked already (generations start at 1 and skip 0)
  auto& s = detail::Slots()[slot_];
  s.target = nullptr;
  // 0 means untracked, so 4294967295 wraps to 1.
  if (++s.generation == 0) s.generation = 1;
  detail::FreeSlots().push_back(slot_);
  generation_ = 0;
}

}  // namespace bm
