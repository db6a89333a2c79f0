#pragma once
// A rigid body: the object it sits on moves with the simulation, and every collider at or below the
// object (up to the next body) is part of its shape. Mass is spread over the colliders by volume, so
// the centre of mass and the inertia follow from the shapes.

#include "platform/scene/component.h"
#include "platform/scene/math.h"

namespace bm {

class PhysicsWorld;
namespace physics {
class WorldImpl;
struct BodyState;
}  // namespace physics

enum class ForceMode {
  Force,           // N (or N·m), spread over the step
  Impulse,         // N·s, at once
  Acceleration,    // m/s² (or rad/s²), regardless of mass
  VelocityChange,  // m/s (or rad/s), at once, regardless of mass
};

class RigidBody : public Component {
 public:
  ~RigidBody() override;

  // Settings, read by the world at every step (changes take effect at the next step or query).
  /// kg; values below 1e-4 are taken as 1e-4.
  float mass = 1;
  /// Per second: each step the velocity shrinks by the factor (1 − drag·dt), never below 0.
  float drag = 0;
  float angular_drag = 0.05f;
  /// Moved by its object (or MovePosition/MoveRotation), never by forces or contacts.
  bool is_kinematic = false;
  bool use_gravity = true;
  /// Greatest angular speed in rad/s.
  float max_angular_velocity = 7;

  /// Linear velocity of the centre of mass, m/s.
  Vec3 velocity() const;
  void SetVelocity(Vec3 v);
  /// Angular velocity in rad/s, world frame.
  Vec3 angular_velocity() const;
  void SetAngularVelocity(Vec3 w);
  /// Velocity of the body's material at a world point.
  Vec3 GetPointVelocity(Vec3 world_point) const;
  Vec3 world_center_of_mass() const;
  bool IsSleeping() const;
  void WakeUp();
  /// Stops the body and lets it sleep until something touches or wakes it.
  void Sleep();

  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  /// A force in the body object's own frame.
  void AddRelativeForce(Vec3 local_force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vec3 force, Vec3 world_point, ForceMode mode = ForceMode::Force);
  /// A torque in the world frame.
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  /// A torque in the body object's own frame.
  void AddRelativeTorque(Vec3 local_torque, ForceMode mode = ForceMode::Force);
  /// A push away from `center` on the centre of mass: `force` × (1 − d / radius) at distance d, none
  /// beyond `radius` (radius 0: no fall-off). `upwards_modifier` moves the centre down by that much for
  /// the direction only.
  void AddExplosionForce(float force, Vec3 center, float radius, float upwards_modifier = 0,
                         ForceMode mode = ForceMode::Force);

  /// Kinematic bodies: move there during the next step, pushing what is in the way. Dynamic bodies
  /// are simply placed there.
  void MovePosition(Vec3 position);
  void MoveRotation(Quat rotation);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class physics::WorldImpl;
  physics::BodyState* Ready() const;
  physics::WorldImpl* world_ = nullptr;
  physics::BodyState* state_ = nullptr;
};

}  // namespace bm
