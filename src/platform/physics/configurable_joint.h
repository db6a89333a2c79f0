#pragma once
// Joints between two rigid bodies. A joint sits on the object of its own body and connects to
// `connected_body` (none: to a fixed point in the world).
//
// The joint frame: origin at `anchor` (own object's frame), X along `axis`, Y along `secondary_axis`
// made perpendicular to X, Z = X × Y. When the two axes are parallel, Y is taken from the object axis
// (Y, then Z, then X) least parallel to X. The frame on the connected side is derived from the world
// pose of the own frame when the joint is made (at the first step or query after it was enabled), so
// the bodies' relative pose at that moment is the joint's zero: position 0 and rotation identity.
// A joint breaks for good when its connected body is destroyed; it is then inert (broken() is true).

#include <cstdint>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class RigidBody;
namespace physics {
class WorldImpl;
struct JointState;
}  // namespace physics

enum class JointMotion { Locked = 0, Limited = 1, Free = 2 };

/// A drive pulls toward its target with spring × (target position − position) + damper × (target
/// velocity − velocity), capped by maximum_force (N, or N·m for angular drives).
struct JointDrive {
  float position_spring = 0;
  float position_damper = 0;
  float maximum_force = 3.402823e38f;
  bool operator==(const JointDrive&) const = default;
};

/// A limit in metres (linear) or degrees (angular). Bounciness 0..1; contact_distance is kept for
/// templates and has no effect (limits are hard stops).
struct SoftJointLimit {
  float limit = 0;
  float bounciness = 0;
  float contact_distance = 0;
  bool operator==(const SoftJointLimit&) const = default;
};

/// With spring > 0 a limit becomes soft: beyond it the spring pulls back, damped by damper.
struct SoftJointLimitSpring {
  float spring = 0;
  float damper = 0;
  bool operator==(const SoftJointLimitSpring&) const = default;
};

class Joint : public Component {
 public:
  ~Joint() override;

  Handle<RigidBody> connected_body;
  /// Joint origin in the own object's frame.
  Vec3 anchor;
  /// Primary axis (joint X) in the own object's frame.
  Vec3 axis{1, 0, 0};
  /// Derive connected_anchor from the anchor's world position when the joint is made.
  bool auto_configure_connected_anchor = true;
  /// Joint origin in the connected body's object frame (world frame when there is none).
  Vec3 connected_anchor;
  /// Let the two bodies collide with each other.
  bool enable_collision = false;

  /// The own body (on this object), or nullptr.
  RigidBody* body() const;
  /// Made in the physics world and holding.
  bool is_built() const;
  /// Its connected body was destroyed; the joint holds nothing any more.
  bool broken() const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  Joint() = default;
  physics::JointState* joint_state() const { return state_; }

 private:
  friend class physics::WorldImpl;
  physics::WorldImpl* world_ = nullptr;
  physics::JointState* state_ = nullptr;
  bool broken_ = false;
};

/// Six degrees of freedom, each locked, limited or free; limits, limit springs, and drives along and
/// about X. Positions and targets are those of the own body relative to the connected one, in the
/// joint frame: target_position is where the own anchor should sit (X component driven), target_rotation
/// the own frame's rotation (its twist about X is driven), angles in degrees.
class ConfigurableJoint : public Joint {
 public:
  Vec3 secondary_axis{0, 1, 0};

  JointMotion x_motion = JointMotion::Free;
  JointMotion y_motion = JointMotion::Free;
  JointMotion z_motion = JointMotion::Free;
  JointMotion angular_x_motion = JointMotion::Free;
  JointMotion angular_y_motion = JointMotion::Free;
  JointMotion angular_z_motion = JointMotion::Free;

  /// Limited linear degrees stay within ±limit of the joint origin.
  SoftJointLimit linear_limit;
  SoftJointLimitSpring linear_limit_spring;
  /// Angular X stays within [low, high] degrees when limited.
  SoftJointLimit low_angular_x_limit;
  SoftJointLimit high_angular_x_limit;
  SoftJointLimitSpring angular_x_limit_spring;
  /// Symmetric limits about Y and Z, in degrees (Y at most 90).
  SoftJointLimit angular_y_limit;
  SoftJointLimit angular_z_limit;
  SoftJointLimitSpring angular_yz_limit_spring;

  JointDrive x_drive;
  JointDrive angular_x_drive;

  Vec3 target_position;
  Vec3 target_velocity;
  Quat target_rotation;
  /// rad/s; its X component is driven.
  Vec3 target_angular_velocity;

  /// Current position of the own anchor along joint X (m) and turn about joint X (degrees), relative
  /// to the joint's zero. Zero before the joint is made.
  float position_x() const;
  float angle_x() const;
};

/// Holds the two bodies in the relative pose they had when the joint was made.
class FixedJoint : public Joint {};

}  // namespace bm
