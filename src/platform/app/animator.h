#pragma once
// A small animation state machine for screens and creatures: bool and trigger parameters, and timed
// events that call named operations (the "open" trigger of the catalogue calls OnCategory half-way
// through its slide). Transitions are given by templates.

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/registry.h"

namespace bm {

/// What happens when a parameter fires: after `delay` seconds the operation `op` is sent to `target`
/// (the animator's own object when unset), with `arg` when given.
struct AnimatorEvent {
  std::string parameter;  ///< trigger name, or bool name
  bool when = true;       ///< for bools: the value that fires the event
  float delay = 0;
  Handle<Object> target;
  std::string op;
  std::string arg;  ///< empty: no argument
};

class Animator : public Component {
 public:
  std::vector<AnimatorEvent> events;
  /// Seconds a trigger's transition takes; events fire inside it.
  float transition_time = 0.25f;

  void SetTrigger(std::string_view name);
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  /// True while a transition started by a trigger or a bool is still running.
  bool in_transition() const;

 private:
  void Fire(std::string_view parameter, bool value);
  std::vector<std::pair<std::string, bool>> bools_;
  double busy_until_ = 0;
};

}  // namespace bm
