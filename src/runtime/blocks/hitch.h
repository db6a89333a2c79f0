#pragma once
// A coupler: each press (the command rising above 0.1) alternately couples its body to the body that
// touches its point and uncouples it. It never couples to its own body.

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace bm {

class FixedJoint;
class RigidBody;

class hitch : public Component {
 public:
  /// The coupling point (child "point").
  Handle<Object> hitch_point;
  bool init = false;
  /// The fixed joint of the current coupling; empty when uncoupled (or when a side was removed).
  Handle<FixedJoint> fj;
  /// Armed for the next press.
  bool can_hitch = true;
  Handle<RigidBody> root_body;
  /// How far from the point a body is reached.
  static constexpr float kReach = 0.2f;

  void Awake() override;
  /// Assembly: takes its body, then couples at once to whatever touches its point.
  void Init();
  /// The command of its control, every frame.
  void Hitch(float d);
  bool coupled() const;
};

}  // namespace bm
