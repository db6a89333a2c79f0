/*
 * Passes a body's calls on to its Bullet rigid body. Enabling registers it with the scene's
 * physics world, which sets world_ and state_; disabling or destruction takes it out and clears
 * both. Calls in between reach Bullet through Ready(), which lets the world sync first when
 * changes are pending, so a force can be applied right after enabling. Without a ready body,
 * setters do nothing and getters return a neutral value.
 */
#include "platform/physics/rigid_body.h"

#include <cmath>

#include "platform/physics/internal/world_impl.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"

namespace bm {

using physics::FromBt;
using physics::ToBt;

// RemoveBody clears world_, so this does nothing when OnDisable has already run.
RigidBody::~RigidBody() {
  if (world_) world_->RemoveBody(*this);
}

void RigidBody::OnEnable() {
  if (Scene* s = scene()) s->Service<PhysicsWorld>().impl().AddBody(*this);
}

void RigidBody::OnDisable() {
  if (world_) world_->RemoveBody(*this);
}

// The world owns the returned state and frees it in RemoveBody, so callers fetch it for each call
// rather than keep it.
physics::BodyState* RigidBody::Ready() const { return world_ ? world_->ReadyBody(*this) : nullptr; }

Vec3 RigidBody::velocity() const {
  auto* s = Ready();
  return s ? FromBt(s->rb->getLinearVelocity()) : Vec3{};
}

void RigidBody::SetVelocity(Vec3 v) {
  if (auto* s = Ready()) {
    s->rb->setLinearVelocity(ToBt(v));
    // A zero velocity does not wake the body, so stopping a sleeping one leaves it asleep.
    if (v.SqrLength() > 0) s->rb->activate();
  }
}

Vec3 RigidBody::angular_velocity() const {
  auto* s = Ready();
  return s ? FromBt(s->rb->getAngularVelocity()) : Vec3{};
}

void RigidBody::SetAngularVelocity(Vec3 w) {
  if (auto* s = Ready()) {
    float len = w.Length();
    // Keeps the axis and shortens the length: with a limit of 7, (0, 14, 0) is scaled by 0.5 to
    // (0, 7, 0).
    if (len > max_angular_velocity && len > 0) w = w * (max_angular_velocity / len);
    s->rb->setAngularVelocity(ToBt(w));
    if (w.SqrLength() > 0) s->rb->activate();
  }
}

Vec3 RigidBody::GetPointVelocity(Vec3 world_point) const {
  auto* s = Ready();
  if (!s) return {};
  // Bullet wants the offset from the centre of mass in world axes, and adds ω × offset to the
  // linear velocity.
  return FromBt(s->rb->getVelocityInLocalPoint(ToBt(world_point) - s->rb->getCenterOfMassPosition()));
}

Vec3 RigidBody::world_center_of_mass() const {
  auto* s = Ready();
  return s ? FromBt(s->rb->getCenterOfMassPosition()) : (object() ? object()->position() : Vec3{});
}

bool RigidBody::IsSleeping() const {
  auto* s = Ready();
  return s && !s->rb->isActive();
}

void RigidBody::WakeUp() {
  if (auto* s = Ready()) s->rb->activate(true);
}

void RigidBody::Sleep() {
  if (auto* s = Ready(); s && !is_kinematic) {
    s->rb->setLinearVelocity({0, 0, 0});
    s->rb->setAngularVelocity({0, 0, 0});
    s->rb->setActivationState(ISLAND_SLEEPING);
    // AnyAsleep caches its answer; left at "none asleep", it would make WakeAround skip this body
    // when a static collider near it moves.
    world_->asleep_known = false;
  }
}

void RigidBody::AddForce(Vec3 f, ForceMode mode) {
  auto* s = Ready();
  if (!s || is_kinematic) return;
  btRigidBody& rb = *s->rb;
  btVector3 v = ToBt(f);
  // The same floor as in RebuildBody, so multiplying by m cancels Bullet's division by mass.
  float m = std::max(mass, 1e-4f);
  switch (mode) {
    case ForceMode::Force: rb.applyCentralForce(v); break;
    case ForceMode::Acceleration: rb.applyCentralForce(v * m); break;
    case ForceMode::Impulse: rb.applyCentralImpulse(v); break;
    case ForceMode::VelocityChange: rb.setLinearVelocity(rb.getLinearVelocity() + v); break;
  }
  rb.activate();
}

void RigidBody::AddRelativeForce(Vec3 local_force, ForceMode mode) {
  if (object()) AddForce(object()->rotation() * local_force, mode);
}

void RigidBody::AddForceAtPosition(Vec3 f, Vec3 world_point, ForceMode mode) {
  auto* s = Ready();
  if (!s || is_kinematic) return;
  btRigidBody& rb = *s->rb;
  btVector3 rel = ToBt(world_point) - rb.getCenterOfMassPosition();
  btVector3 v = ToBt(f);
  float m = std::max(mass, 1e-4f);
  switch (mode) {
    case ForceMode::Force: rb.applyForce(v, rel); break;
    case ForceMode::Acceleration: rb.applyForce(v * m, rel); break;
    case ForceMode::Impulse: rb.applyImpulse(v, rel); break;
    // The impulse v·m changes the centre's velocity by exactly v, while the spin gained depends on
    // the offset and the inertia.
    case ForceMode::VelocityChange: rb.applyImpulse(v * m, rel); break;
  }
  rb.activate();
}

void RigidBody::AddTorque(Vec3 t, ForceMode mode) {
  auto* s = Ready();
  if (!s || is_kinematic) return;
  btRigidBody& rb = *s->rb;
  btVector3 v = ToBt(t);
  switch (mode) {
    case ForceMode::Force: rb.applyTorque(v); break;
    case ForceMode::Impulse: rb.applyTorqueImpulse(v); break;
    case ForceMode::Acceleration: {
      // Torque that gives this angular acceleration: I·α, with I the world inertia tensor.
      btMatrix3x3 inv = rb.getInvInertiaTensorWorld();
      // Bullet keeps the inverse tensor, so it is inverted back to get I; a singular one has no
      // inverse and adds no torque.
      if (inv.determinant() != 0) rb.applyTorque(inv.inverse() * v);
      break;
    }
    case ForceMode::VelocityChange: rb.setAngularVelocity(rb.getAngularVelocity() + v); break;
  }
  rb.activate();
}

void RigidBody::AddRelativeTorque(Vec3 local_torque, ForceMode mode) {
  if (object()) AddTorque(object()->rotation() * local_torque, mode);
}

void RigidBody::AddExplosionForce(float force, Vec3 center, float radius, float upwards_modifier, ForceMode mode) {
  Vec3 com = world_center_of_mass();
  float d = Distance(com, center);
  if (radius > 0 && d > radius) return;
  // With force 100, radius 10 and d = 4 the factor is 0.6, a push of 60.
  float fall_off = radius > 0 ? 1.0f - d / radius : 1.0f;
  Vec3 from = center - Vec3{0, upwards_modifier, 0};
  Vec3 dir = (com - from).Normalized();
  // A centre of mass exactly at the lowered centre gives no direction, so the push goes straight
  // up.
  if (dir.SqrLength() == 0) dir = Vec3::Up();
  AddForce(dir * (force * fall_off), mode);
}

void RigidBody::MovePosition(Vec3 position) {
  auto* s = Ready();
  if (!s) return;
  if (is_kinematic) {
    // Only stored here for the step to use; a second call before then replaces the target.
    s->has_move_position = true;
    s->move_position = ToBt(position);
  } else if (object()) {
    // The new pose version makes the next sync place the Bullet body there, keeping its velocity.
    object()->SetPosition(position);
  }
}

void RigidBody::MoveRotation(Quat rotation) {
  auto* s = Ready();
  if (!s) return;
  if (is_kinematic) {
    s->has_move_rotation = true;
    s->move_rotation = ToBt(rotation.Normalized());
  } else if (object()) {
    object()->SetRotation(rotation);
  }
}

}  // namespace bm
