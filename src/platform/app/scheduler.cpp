/*
 * Queues callbacks and suspended coroutines and runs them at fixed points of a frame: BeginFrame,
 * then RunDue, then RunEndOfFrame. Each list is emptied into a local before its items run, so
 * running work can queue more without disturbing the walk. Only the posted queue is locked; the
 * other lists belong to the game thread.
 */
#include "platform/app/scheduler.h"

#include <algorithm>
#include <exception>

#include "platform/io/log.h"

namespace bm {

namespace {
Scheduler*& CurrentSlot() {
  static Scheduler* current = nullptr;
  return current;
}
}  // namespace

Scheduler& Scheduler::Current() {
  if (!CurrentSlot()) {
    static Scheduler fallback;
    CurrentSlot() = &fallback;
  }
  return *CurrentSlot();
}

void Scheduler::SetCurrent(Scheduler* s) { CurrentSlot() = s; }

Scheduler::~Scheduler() {
  Clear();
  // Destroying a scheduler that is not the current one leaves the current one in place.
  if (CurrentSlot() == this) CurrentSlot() = nullptr;
}

// Item has no destructor that frees a coroutine, so a suspended one has to be destroyed here or
// its frame leaks.
void Scheduler::Drop(Item& item) {
  if (item.coro) item.coro.destroy();
  item.coro = nullptr;
}

void Scheduler::Clear() {
  for (auto* list : {&timers_, &next_frame_, &this_frame_, &end_of_frame_}) {
    auto items = std::move(*list);
    list->clear();
    for (auto& i : items) Drop(i);
  }
  std::lock_guard lock(posted_mutex_);
  posted_.clear();
}

// Due time counts from the game time last given to BeginFrame or RunDue: at 10, a wait of 2 is due
// at 12.
void Scheduler::After(float seconds, Fn fn, Handle<Component> owner) {
  timers_.push_back({std::move(fn), nullptr, owner, static_cast<bool>(owner), now_ + seconds, order_++});
}

void Scheduler::NextFrame(Fn fn, Handle<Component> owner) {
  next_frame_.push_back({std::move(fn), nullptr, owner, static_cast<bool>(owner), 0, order_++});
}

void Scheduler::EndOfFrame(Fn fn, Handle<Component> owner) {
  end_of_frame_.push_back({std::move(fn), nullptr, owner, static_cast<bool>(owner), 0, order_++});
}

void Scheduler::Post(Fn fn) {
  std::lock_guard lock(posted_mutex_);
  posted_.push_back(std::move(fn));
}

// has_owner is passed separately because the owner may have died while the sequence ran; RunItem
// then sees an empty handle and destroys the sequence.
void Scheduler::ResumeAfter(float seconds, std::coroutine_handle<> h, Handle<Component> owner, bool has_owner) {
  timers_.push_back({nullptr, h, owner, has_owner, now_ + seconds, order_++});
}

void Scheduler::ResumeNextFrame(std::coroutine_handle<> h, Handle<Component> owner, bool has_owner) {
  next_frame_.push_back({nullptr, h, owner, has_owner, 0, order_++});
}

void Scheduler::ResumeEndOfFrame(std::coroutine_handle<> h, Handle<Component> owner, bool has_owner) {
  end_of_frame_.push_back({nullptr, h, owner, has_owner, 0, order_++});
}

void Scheduler::RunItem(Item& item) {
  if (item.has_owner && !item.owner) {
    Drop(item);
    return;
  }
  if (item.coro) {
    auto h = item.coro;
    // Cleared before resuming: the coroutine may finish and free its own frame, or queue itself
    // again under a new item.
    item.coro = nullptr;
    h.resume();
  } else if (item.fn) {
    item.fn();
  }
}

// RunDue has to run between two calls, since this_frame_ is overwritten here.
void Scheduler::BeginFrame(double game_time) {
  now_ = game_time;
  // What was asked for "next frame" during the last frame is due in this one.
  this_frame_ = std::move(next_frame_);
  next_frame_.clear();
}

void Scheduler::RunDue(double game_time) {
  now_ = game_time;
  auto frame = std::move(this_frame_);
  this_frame_.clear();
  for (auto& item : frame) RunItem(item);

  // Timers in due order (then in the order they were made); new timers wait for their own time.
  std::vector<Item> due;
  for (size_t i = 0; i < timers_.size();) {
    // Ten steps of 0.1 add up to just under 1, and the margin still lets a timer due at 1 fire.
    if (timers_[i].due <= game_time + 1e-6) {  // float frame times add up short
      due.push_back(std::move(timers_[i]));
      timers_.erase(timers_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  std::stable_sort(due.begin(), due.end(),
                   [](const Item& a, const Item& b) { return a.due < b.due || (a.due == b.due && a.order < b.order); });
  for (auto& item : due) RunItem(item);

  std::deque<Fn> posted;
  {
    std::lock_guard lock(posted_mutex_);
    // Functions run after the lock is released, so one may call Post without deadlock; its work
    // waits for the next RunDue.
    posted.swap(posted_);
  }
  for (auto& fn : posted) fn();
}

void Scheduler::RunEndOfFrame() {
  // Work added at the end of the frame by end-of-frame work still runs in this frame.
  for (int round = 0; round < 64 && !end_of_frame_.empty(); ++round) {
    auto items = std::move(end_of_frame_);
    end_of_frame_.clear();
    for (auto& item : items) RunItem(item);
  }
}

void Sequence::promise_type::unhandled_exception() {
  try {
    // Rethrowing lets the handlers sort the exception by type. It goes no further, so the items
    // queued behind still run.
    throw;
  } catch (const std::exception& e) {
    Log(std::string("a step sequence failed: ") + e.what());
  } catch (...) {
    Log("a step sequence failed");
  }
}

}  // namespace bm
