/*
 * Turns parameter changes into named operations sent to objects, at once or through the scheduler.
 * Triggers and bools share one path, Fire, which matches the event list and restarts the
 * transition window; only bools keep a value between calls.
 */
#include "platform/app/animator.h"

#include <algorithm>

#include "platform/app/clock.h"
#include "platform/app/scheduler.h"
#include "platform/scene/object.h"

namespace bm {

void Animator::SetTrigger(std::string_view name) { Fire(name, true); }

// Setting a bool to the value it holds fires nothing, but the first set of a name fires even for
// false, although GetBool already reported false.
void Animator::SetBool(std::string_view name, bool value) {
  auto it = std::find_if(bools_.begin(), bools_.end(), [&](auto& b) { return b.first == name; });
  if (it == bools_.end()) bools_.emplace_back(std::string(name), value);
  else if (it->second == value) return;
  else it->second = value;
  Fire(name, value);
}

bool Animator::GetBool(std::string_view name) const {
  for (auto& [n, v] : bools_)
    if (n == name) return v;
  return false;
}

bool Animator::in_transition() const { return Time().time < busy_until_; }

void Animator::Fire(std::string_view parameter, bool value) {
  // A second firing extends the window: with 0.25 s, firings at 10.0 and 10.1 keep it busy until
  // 10.35.
  busy_until_ = Time().time + transition_time;
  for (const AnimatorEvent& e : events) {
    if (e.parameter != parameter || e.when != value) continue;
    Handle<Object> target = e.target ? e.target : Handle<Object>(object());
    std::string op = e.op, arg = e.arg;
    // Captures copies, so a delayed send doesn't depend on the event list staying unchanged.
    auto send = [target, op, arg] {
      if (Object* t = target.Get()) {
        if (arg.empty()) SendMessage(*t, op);
        else SendMessage(*t, op, arg);
      }
    };
    if (e.delay <= 0) send();
    else Scheduler::Current().After(e.delay, send, this);
  }
}

BM_REGISTER(platform_animator) {
  RegisterStruct<AnimatorEvent>("AnimatorEvent")
      .Field("parameter", &AnimatorEvent::parameter)
      .Field("when", &AnimatorEvent::when)
      .Field("delay", &AnimatorEvent::delay)
      .Field("target", &AnimatorEvent::target)
      .Field("op", &AnimatorEvent::op)
      .Field("arg", &AnimatorEvent::arg);
  RegisterComponent<Animator>("Animator")
      .Field("events", &Animator::events)
      .Field("transition_time", &Animator::transition_time);
}

}  // namespace bm
