/*
 * Registers joints with the scene's physics world while enabled, and answers queries from the
 * Bullet constraint held in their state.
 */
#include "platform/physics/configurable_joint.h"

#include <cmath>

#include "platform/physics/internal/world_impl.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"

namespace bm {

Joint::~Joint() {
  if (world_) world_->RemoveJoint(*this);
}

void Joint::OnEnable() {
  if (Scene* s = scene()) s->Service<PhysicsWorld>().impl().AddJoint(*this);
}

void Joint::OnDisable() {
  if (world_) world_->RemoveJoint(*this);
}

RigidBody* Joint::body() const { return GetComponent<RigidBody>(); }

bool Joint::is_built() const {
  // A joint may be made as late as its first query, so Prepare() must run before state_ is read.
  if (world_) world_->Prepare();
  return state_ && state_->constraint != nullptr;
}

bool Joint::broken() const {
  if (world_) world_->Prepare();
  return broken_;
}

namespace {
btGeneric6DofSpring2Constraint* Built(const Joint& j, physics::JointState* s) {
  (void)j;
  return s && s->constraint ? s->constraint.get() : nullptr;
}
}  // namespace

float ConfigurableJoint::position_x() const {
  auto* c = Built(*this, joint_state());
  if (!c) return 0;
  // Bullet caches the pivot offset; without this the getter returns the value of the last
  // calculation.
  c->calculateTransforms();
  return c->getRelativePivotPosition(0);
}

float ConfigurableJoint::angle_x() const {
  auto* c = Built(*this, joint_state());
  if (!c) return 0;
  c->calculateTransforms();
  // Bullet's radians are negated for this joint's sign: 0.5 gives about -28.6 degrees.
  return -c->getAngle(0) * kRad2Deg;
}

}  // namespace bm
