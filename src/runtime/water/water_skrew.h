#pragma once
// A water propeller: on the spinning part of its block, beside that part's floating component. While
// that part is in the water it pushes its body along its own back axis (0, 0, −1) by its spin about its
// own z axis times `max_forse`: a propeller spun by a motor pushes forward or back with the sense of
// its spin, and one that does not spin pushes nothing.

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace bm {

class floating_object;

class water_skrew : public Component {
 public:
  Handle<RigidBody> root_body;
  /// Thrust (N) per rad/s of spin.
  float max_forse = 5;
  Handle<floating_object> fo;
  /// The spin about its own z axis at the last step, rad/s.
  float ang_speed = 0;

  void FixedUpdate(float dt) override;
  /// Assembly: takes its body and its own floating component.
  void InitSkrew();
  /// The push it would give now, in world space.
  Vec3 Thrust() const;
};

}  // namespace bm
