#pragma once
// A gyroscopic stabiliser: switched on, it turns its body so that the block's forward direction, as it
// would be after the body's current spin, comes back to the direction it had at assembly. Its rotor (a
// spinner below the block) turns while it is on.

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class RigidBody;
class rotator;

class gyroscope : public Component {
 public:
  bool inited = false;
  bool is_on = false;
  /// The editor's marker of its direction (child "arrow"), hidden at assembly.
  Handle<Object> arrow;
  /// The block's forward direction in world space at assembly: the direction it holds.
  Vec3 start_forward;
  float torque_forse = 1000;
  /// Scales down the spin that is looked ahead (1: one second of the current spin).
  float damping = 1;
  Vec3 predicted_up, torque_vector;
  Handle<RigidBody> root_body;
  /// The spinning rotor: the first spinner below the block, running only while it is on.
  Handle<rotator> anim;

  void Awake() override;
  void FixedUpdate(float dt) override;
  /// Assembly: takes its body and the direction to hold; hides the arrow.
  void Init();
  /// Follows the command's level: on above 0.1, off at or below.
  void SetIsOn(float i);
};

}  // namespace bm
