#pragma once
// Blocks that push their body every physics step: the thruster (`force`), the lifting block
// (`fly_force`), the wing (`wing`) and the balloon (`deregabl`). Each finds its body when the creation
// is assembled (the nearest rigid body among its ancestors) and does nothing before that.

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class ParticleSystem;
class RigidBody;

/// A thruster: while its throttle is above 0 it pushes along `force_direction` at its own position
/// and shows its exhaust. An air thruster does nothing in water; a water jet works only there.
class force : public Component {
 public:
  /// Thrust per unit of throttle (N).
  float force_multipler = 20;
  /// Throttle, set by its control (the magnitude of the command); 0 when made.
  float direction = 0;
  /// A water jet: works only while its floating component is in water.
  bool forse_in_water = false;
  /// Its own floating component (water jets only): any component of the block with an `in_water` flag.
  Handle<Component> fo;
  /// Thrust direction in the block's frame.
  Vec3 force_direction{0, 0, -1};
  Handle<RigidBody> root_body;
  /// The exhaust: the first particle effect below the block.
  Handle<ParticleSystem> parts;
  /// Set by the water's trigger.
  bool in_water = false;

  void Awake() override;
  void FixedUpdate(float dt) override;
  /// Assembly: takes its body (and a water jet its floating component).
  void GetRootBody();
  /// Throttle = |d|.
  void GetIsOn(float d) { direction = d < 0 ? -d : d; }
  void SetInWater(bool b) { in_water = b; }
  /// The thrust it would apply now, in world space.
  Vec3 Thrust() const;

 private:
  void Exhaust(bool on);
};

/// A lifting block: a constant upward force that cancels the weight of `fly_force_multipler` mass
/// units, plus `fly_dir`. Works as long as the creation is assembled.
class fly_force : public Component {
 public:
  Handle<RigidBody> root_body;
  Vec3 fly_dir{0, 1, 0};
  float fly_force_multipler = 1;
  /// The negated gravity of the physics world, taken when the block is made.
  Vec3 gravity;
  /// The last force applied.
  Vec3 force;
  Vec3 local_pos;

  void Awake() override;
  void FixedUpdate(float dt) override;
  void FlyGetRootBody();
};

/// A wing: resists motion across its plane in proportion to speed and to the cosine between motion
/// and its normal, plus a fixed drag of 0.5 against any motion. No force at rest.
class wing : public Component {
 public:
  Handle<RigidBody> root_body;
  /// Lift strength.
  float force = 1;
  /// The wing centre's displacement during the last step (not divided by the step).
  Vec3 wing_velosity;
  Vec3 old_wing_position;
  /// The wing centre in the block's frame (its child "center").
  Vec3 wing_center;
  Vec3 wing_position;
  float attack_angle = 0;
  /// The last lift force.
  Vec3 traction;

  void FixedUpdate(float dt) override;
  void GetRootBody();
};

/// A balloon: a constant upward force of `forse_multipler` at its position.
class deregabl : public Component {
 public:
  Handle<RigidBody> root_body;
  float forse_multipler = 0;
  /// Its position in its body's frame.
  Vec3 local_pos;
  bool inited = false;

  void FixedUpdate(float dt) override;
  void Init();
};

}  // namespace bm
