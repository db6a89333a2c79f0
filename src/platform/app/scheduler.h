#pragma once
// Deferred work on the game thread: after N seconds of game time, at the end of this frame, next
// frame; step sequences with waits (coroutines); and the one queue through which worker threads hand
// results to the game thread.
//
//   Sequence Play(...) {
//     co_await WaitSeconds(0.1f);
//     ...
//     co_await NextFrame();
//   }

#include <coroutine>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace bm {

class Scheduler {
 public:
  using Fn = std::function<void()>;

  Scheduler() = default;
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  /// The running game's scheduler.
  static Scheduler& Current();
  static void SetCurrent(Scheduler* s);

  /// Runs `fn` once `seconds` of game time have passed (in the frame's task phase). With an owner, the
  /// task is dropped if the owner is destroyed first.
  void After(float seconds, Fn fn, Handle<Component> owner = nullptr);
  void NextFrame(Fn fn, Handle<Component> owner = nullptr);
  void EndOfFrame(Fn fn, Handle<Component> owner = nullptr);
  /// Thread-safe: hands `fn` to the game thread, which runs it in the next task phase.
  void Post(Fn fn);

  // The app's loop calls these.
  void BeginFrame(double game_time);
  void RunDue(double game_time);
  void RunEndOfFrame();
  /// Drops every pending task and sequence (scene change, shutdown).
  void Clear();

  // Used by the awaitables.
  void ResumeAfter(float seconds, std::coroutine_handle<> h, Handle<Component> owner, bool has_owner);
  void ResumeNextFrame(std::coroutine_handle<> h, Handle<Component> owner, bool has_owner);
  void ResumeEndOfFrame(std::coroutine_handle<> h, Handle<Component> owner, bool has_owner);

 private:
  struct Item {
    Fn fn;
    std::coroutine_handle<> coro;
    Handle<Component> owner;
    bool has_owner = false;
    double due = 0;
    uint64_t order = 0;
  };
  void RunItem(Item& item);
  static void Drop(Item& item);

  std::vector<Item> timers_;
  std::vector<Item> next_frame_;
  std::vector<Item> this_frame_;  // next-frame items that are due now
  std::vector<Item> end_of_frame_;
  std::mutex posted_mutex_;
  std::deque<Fn> posted_;
  double now_ = 0;
  uint64_t order_ = 0;
};

/// A fire-and-forget step sequence. Starts running at once, up to its first wait. Bind it to a
/// component with `co_await Owner(this)` (first statement) so it stops when the component goes.
struct Sequence {
  struct promise_type {
    Handle<Component> owner;
    bool has_owner = false;
    Sequence get_return_object() { return {}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
};

struct WaitSeconds {
  // A constructor of its own, so that `WaitSeconds(0.1f)` reads the same on every compiler (clang 14
  // has no parenthesised aggregate initialisation).
  explicit WaitSeconds(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    Scheduler::Current().ResumeAfter(seconds, h, h.promise().owner, h.promise().has_owner);
  }
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    Scheduler::Current().ResumeNextFrame(h, h.promise().owner, h.promise().has_owner);
  }
  void await_resume() const noexcept {}
};

struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    Scheduler::Current().ResumeEndOfFrame(h, h.promise().owner, h.promise().has_owner);
  }
  void await_resume() const noexcept {}
};

/// `co_await Owner(this)`: the sequence ends quietly if this component is destroyed while it waits.
struct Owner {
  explicit Owner(Component* c) : component(c) {}
  Component* component;
  bool await_ready() const noexcept { return false; }
  template <class P>
  bool await_suspend(std::coroutine_handle<P> h) {
    h.promise().owner = component;
    h.promise().has_owner = true;
    return false;  // carry on at once
  }
  void await_resume() const noexcept {}
};

}  // namespace bm
