#pragma once
// Weak handles to scene objects and components. A handle holds a slot index and the slot's generation;
// once its target is destroyed the slot's generation moves on and the handle reads as empty.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace bm {

/// Base of everything a handle can point at (objects and components). Game thread only.
class Tracked {
 public:
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  virtual ~Tracked();

  uint32_t slot() const { return slot_; }
  uint32_t generation() const { return generation_; }
  /// Handles to this read as empty from now on, though it is deleted later (a destroyed tree whose
  /// memory the scene gives back over the next frames). Its slot serves new targets at once.
  void Untrack();
  class Untracker;

 protected:
  Tracked();

 private:
  uint32_t slot_;
  uint32_t generation_;
};

namespace detail {
struct Slot {
  Tracked* target = nullptr;
  uint32_t generation = 1;
};
// Inline: every handle read looks the table up.
inline std::vector<Slot>& Slots() {
  static std::vector<Slot> slots(1);  // slot 0 is never used
  return slots;
}
std::vector<uint32_t>& FreeSlots();
inline Tracked* Resolve(uint32_t slot, uint32_t generation) {
  auto& slots = Slots();
  if (slot >= slots.size()) return nullptr;
  const Slot& s = slots[slot];
  return s.generation == generation ? s.target : nullptr;
}
}  // namespace detail

/// Untrack for many targets in a row (a destroyed tree, as it is walked), the slot tables looked up
/// once.
class Tracked::Untracker {
 public:
  Untracker() : slots_(detail::Slots()), free_slots_(detail::FreeSlots()) {}
  void operator()(Tracked& t) {
    if (t.generation_ == 0) return;
    detail::Slot& s = slots_[t.slot_];
    s.target = nullptr;
    if (++s.generation == 0) s.generation = 1;
    free_slots_.push_back(t.slot_);
    t.generation_ = 0;
  }

 private:
  std::vector<detail::Slot>& slots_;
  std::vector<uint32_t>& free_slots_;
};

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* target) {  // NOLINT: implicit on purpose, handles are taken from pointers everywhere
    if (target) {
      slot_ = static_cast<const Tracked*>(target)->slot();
      generation_ = static_cast<const Tracked*>(target)->generation();
    }
  }
  template <class U>
  requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other) : Handle(static_cast<T*>(other.Get())) {}

  /// The target, or nullptr once it has been destroyed.
  T* Get() const {
    if (generation_ == 0) return nullptr;
    return static_cast<T*>(detail::Resolve(slot_, generation_));
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Handle& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  void Reset() { generation_ = 0; }

 private:
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace bm
