// The physics world: joints made, limited and driven. The drives and limit springs are soft rows
// (internal/soft_rows.h).

#include <algorithm>
#include <cmath>

#include "platform/physics/internal/soft_rows.h"
#include "platform/physics/internal/world_impl.h"
#include "platform/scene/object.h"

namespace bm::physics {

namespace {

float WrapAngle(float a) {
  while (a > SIMD_PI) a -= SIMD_2_PI;
  while (a < -SIMD_PI) a += SIMD_2_PI;
  return a;
}

// Bullet measures the turn about X the other way round from ours (connected body relative to the own
// one), and its linear motor counts velocity opposite to its own position.
constexpr float kLinearMotorSign = -1;
constexpr float kAngularMotorSign = -1;
// Locked degrees correct their whole error quickly, so that joined blocks stay put through impacts.
constexpr float kLockedErp = 0.9f;
// Hard limits ask back a fifth of their overshoot per step, as Bullet does by default.
constexpr float kHardErp = 0.2f;

}  // namespace

void WorldImpl::AddJoint(Joint& j) {
  if (j.world_ == this) return;
  auto s = std::make_unique<JointState>();
  s->joint = &j;
  s->configurable = dynamic_cast<ConfigurableJoint*>(&j);
  s->order = next_order_++;
  j.world_ = this;
  j.state_ = s.get();
  joints_.push_back(std::move(s));
  pending_ = true;
  pending_other_ = true;
}

void WorldImpl::RemoveJoint(Joint& j) {
  JointState* js = j.state_;
  j.world_ = nullptr;
  j.state_ = nullptr;
  if (!js) return;
  DropJoint(*js);
  auto it = std::find_if(joints_.begin(), joints_.end(), [js](auto& p) { return p.get() == js; });
  if (it != joints_.end()) joints_.erase(it);
}

JointPoseX MeasureJointX(const btGeneric6DofSpring2Constraint& c, bool angular) {
  // As the constraint's calculateTransforms() with rotation order XYZ, for the X degrees only. The
  // frames are rotations, so the transpose stands in for the inverse of frame A.
  JointPoseX m;
  m.a = c.getRigidBodyA().getCenterOfMassTransform() * c.getFrameOffsetA();
  m.b = c.getRigidBodyB().getCenterOfMassTransform() * c.getFrameOffsetB();
  const btMatrix3x3& ba = m.a.getBasis();
  const btMatrix3x3& bb = m.b.getBasis();
  btVector3 ax = ba.getColumn(0), az = ba.getColumn(2);
  m.position = ax.dot(m.b.getOrigin() - m.a.getOrigin());
  if (angular) {
    // The X angle of matrixToEulerXYZ of B relative to A, from the entries of that relative rotation
    // it reads: row r, column k is (column r of A) · (column k of B).
    btVector3 bx = bb.getColumn(0), by = bb.getColumn(1), bz = bb.getColumn(2);
    btScalar r20 = az.dot(bx);
    if (r20 < 1 && r20 > -1) {
      m.angle = btAtan2(-az.dot(by), az.dot(bz));
    } else {
      btScalar r01 = ax.dot(by), r11 = ba.getColumn(1).dot(by);
      m.angle = r20 < 1 ? -btAtan2(r01, r11) : btAtan2(r01, r11);
    }
    m.axis = az.cross(bx).cross(az).normalize();
  }
  return m;
}

void WorldImpl::DropJoint(JointState& j) {
  if (j.constraint) world->removeConstraint(j.constraint.get());
  j.constraint.reset();
  j.own = j.connected = nullptr;
}

void WorldImpl::BuildJoint(JointState& js) {
  Joint& j = *js.joint;
  Object* o = j.object();
  RigidBody* own = j.body();
  if (!own || own->world_ != this || !own->state_ || !own->state_->rb || !own->state_->in_world) return;
  BodyState* ob = own->state_;
  RigidBody* conn = j.connected_body.Get();
  BodyState* cb = nullptr;
  if (conn) {
    if (conn == own) return;
    if (conn->world_ != this || !conn->state_ || !conn->state_->rb || !conn->state_->in_world) return;
    cb = conn->state_;
  }
  // The joint frame: X along the axis, Y along the secondary axis made perpendicular, Z = X × Y.
  Vec3 x = j.axis.Normalized();
  if (x.SqrLength() == 0) x = Vec3::Right();
  Vec3 second = Vec3::Up();
  if (ConfigurableJoint* cj = js.configurable) second = cj->secondary_axis;
  Vec3 y = second - x * Dot(second, x);
  if (y.SqrLength() < 1e-8f) {
    Vec3 candidates[3] = {Vec3::Up(), Vec3::Forward(), Vec3::Right()};
    Vec3 best = candidates[0];
    for (Vec3 c : candidates)
      if (std::fabs(Dot(c, x)) < std::fabs(Dot(best, x)) - 1e-6f) best = c;
    y = best - x * Dot(best, x);
  }
  y = y.Normalized();
  Vec3 z = Cross(x, y);
  btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
  Vec3 anchor_world = o->TransformPoint(j.anchor);
  btTransform world_frame(PoseOf(*o).getBasis() * basis, ToBt(anchor_world));
  js.frame_own = PoseOf(*own->object()).inverse() * world_frame;
  btTransform conn_world = world_frame;
  if (cb) {
    Object* co = conn->object();
    if (j.auto_configure_connected_anchor) j.connected_anchor = co->InverseTransformPoint(anchor_world);
    conn_world.setOrigin(ToBt(co->TransformPoint(j.connected_anchor)));
    js.frame_connected = PoseOf(*co).inverse() * conn_world;
  } else {
    if (j.auto_configure_connected_anchor) j.connected_anchor = anchor_world;
    conn_world.setOrigin(ToBt(j.connected_anchor));
    js.frame_connected = conn_world;
  }
  btTransform fa = cb ? cb->principal.inverse() * js.frame_connected : js.frame_connected;
  btTransform fb = ob->principal.inverse() * js.frame_own;
  btRigidBody& ra = cb ? *cb->rb : btTypedConstraint::getFixedBody();
  js.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(ra, *ob->rb, fa, fb, RO_XYZ);
  js.own = ob;
  js.connected = cb;
  js.had_connected = cb != nullptr;
  js.own_principal = ob->principal_version;
  js.connected_principal = cb ? cb->principal_version : 0;
  js.applied = false;
  ApplyJointSettings(js, 0.02f);
  world->addConstraint(js.constraint.get(), !j.enable_collision);
  ob->rb->activate();
  if (cb) cb->rb->activate();
}

void WorldImpl::ApplyJointSettings(JointState& js, float dt) {
  btGeneric6DofSpring2Constraint& c = *js.constraint;
  ConfigurableJoint* cj = js.configurable;
  if (!cj) {
    if (js.applied) return;
    for (int i = 0; i < 6; ++i) {
      c.setLimit(i, 0, 0);
      c.setParam(BT_CONSTRAINT_STOP_ERP, kLockedErp, i);
    }
    js.applied = true;
    return;
  }
  // Limits and motor switches change only with the settings; the drives' targets follow the bodies
  // and are worked out at every step.
  JointSettings now;
  now.motion[0] = cj->x_motion, now.motion[1] = cj->y_motion, now.motion[2] = cj->z_motion;
  now.motion[3] = cj->angular_x_motion, now.motion[4] = cj->angular_y_motion, now.motion[5] = cj->angular_z_motion;
  now.linear_limit = cj->linear_limit;
  now.low_angular_x_limit = cj->low_angular_x_limit;
  now.high_angular_x_limit = cj->high_angular_x_limit;
  now.angular_y_limit = cj->angular_y_limit;
  now.angular_z_limit = cj->angular_z_limit;
  now.linear_limit_spring = cj->linear_limit_spring;
  now.angular_x_limit_spring = cj->angular_x_limit_spring;
  now.angular_yz_limit_spring = cj->angular_yz_limit_spring;
  now.x_drive = cj->x_drive;
  now.angular_x_drive = cj->angular_x_drive;
  now.dt = dt;
  if (!js.applied || !(now == js.applied_settings)) {
    ApplyJointLimits(js, dt);
    js.applied_settings = now;
    js.applied = true;
  }
  DriveJoint(js);
}

void WorldImpl::ApplyJointLimits(JointState& js, float dt) {
  btGeneric6DofSpring2Constraint& c = *js.constraint;
  ConfigurableJoint* cj = js.configurable;
  // A limit with a spring lets the degree past it, pulled back softly; other limits are hard stops.
  auto stop = [&](int axis, JointMotion m, const SoftJointLimitSpring* spring) {
    float erp = m == JointMotion::Locked ? kLockedErp : kHardErp, cfm = 0;
    if (m == JointMotion::Limited && spring && spring->spring > 0) {
      SoftStep soft = SoftStepOf(spring->spring, spring->damper, dt);
      erp = soft.bias_rate * dt;
      cfm = -soft.softness;
    }
    c.setParam(BT_CONSTRAINT_STOP_ERP, erp, axis);
    c.setParam(BT_CONSTRAINT_STOP_CFM, cfm, axis);
  };
  JointMotion lin[3] = {cj->x_motion, cj->y_motion, cj->z_motion};
  float l = std::fabs(cj->linear_limit.limit);
  for (int i = 0; i < 3; ++i) {
    switch (lin[i]) {
      case JointMotion::Locked: c.setLimit(i, 0, 0); break;
      case JointMotion::Free: c.setLimit(i, 1, -1); break;
      case JointMotion::Limited: c.setLimit(i, -l, l); break;
    }
    c.setBounce(i, Clamp01(cj->linear_limit.bounciness));
    stop(i, lin[i], &cj->linear_limit_spring);
  }
  auto angular = [&](int i, JointMotion m, float lo, float hi, float bounce, const SoftJointLimitSpring& s) {
    switch (m) {
      case JointMotion::Locked: c.setLimit(3 + i, 0, 0); break;
      case JointMotion::Free: c.setLimit(3 + i, 1, -1); break;
      case JointMotion::Limited:
        if (lo > hi) std::swap(lo, hi);
        // In Bullet's sense of the angle.
        c.setLimit(3 + i, -hi * kDeg2Rad, -lo * kDeg2Rad);
        break;
    }
    stop(3 + i, m, &s);
    c.setBounce(3 + i, Clamp01(bounce));
  };
  angular(0, cj->angular_x_motion, cj->low_angular_x_limit.limit, cj->high_angular_x_limit.limit,
          cj->high_angular_x_limit.bounciness, cj->angular_x_limit_spring);
  float ylim = std::min(std::fabs(cj->angular_y_limit.limit), 90.0f);
  float zlim = std::min(std::fabs(cj->angular_z_limit.limit), 180.0f);
  angular(1, cj->angular_y_motion, -ylim, ylim, cj->angular_y_limit.bounciness, cj->angular_yz_limit_spring);
  angular(2, cj->angular_z_motion, -zlim, zlim, cj->angular_z_limit.bounciness, cj->angular_yz_limit_spring);

  // Drives: the motor row of each driven degree made soft (see soft_rows.h); its softness and force
  // cap change only with the settings, its target velocity follows the pose at every step.
  auto drive = [&](int axis, bool on, const JointDrive& d) {
    c.enableMotor(axis, on);
    if (!on) return;
    c.setParam(BT_CONSTRAINT_CFM, -SoftStepOf(d.position_spring, d.position_damper, dt).softness, axis);
    c.setMaxMotorForce(axis, std::max(d.maximum_force, 0.0f));
  };
  js.lin_drive = cj->x_motion != JointMotion::Locked &&
                 !SoftStepOf(cj->x_drive.position_spring, cj->x_drive.position_damper, dt).off;
  js.ang_drive = cj->angular_x_motion != JointMotion::Locked &&
                 !SoftStepOf(cj->angular_x_drive.position_spring, cj->angular_x_drive.position_damper, dt).off;
  drive(0, js.lin_drive, cj->x_drive);
  drive(3, js.ang_drive, cj->angular_x_drive);
  // The spring shares change only with the settings (and the step), as the softness does.
  js.lin_rate = js.lin_drive ? SoftStepOf(cj->x_drive.position_spring, cj->x_drive.position_damper, dt).bias_rate : 0;
  js.ang_rate = js.ang_drive
                    ? SoftStepOf(cj->angular_x_drive.position_spring, cj->angular_x_drive.position_damper, dt).bias_rate
                    : 0;
}

// The drive law as a velocity the soft row asks for: target velocity plus the spring's share of the
// position error per second.
void WorldImpl::DriveJoint(JointState& js) {
  bool lin_drive = js.lin_drive, ang_drive = js.ang_drive;
  if (!lin_drive && !ang_drive) return;
  btGeneric6DofSpring2Constraint& c = *js.constraint;
  ConfigurableJoint* cj = js.configurable;
  float lin_rate = js.lin_rate, ang_rate = js.ang_rate;
  // A pure damper asks for its target velocity alone: the pose is needed only by springs.
  JointPoseX pose;
  if (lin_rate != 0 || ang_rate != 0) pose = MeasureJointX(c, ang_rate != 0);
  if (lin_drive) {
    float want = cj->target_velocity.x + lin_rate * (cj->target_position.x - pose.position);
    c.setTargetVelocity(0, kLinearMotorSign * want);
  }
  if (ang_drive) {
    float want = cj->target_angular_velocity.x;
    if (ang_rate != 0) {
      if (!js.has_goal || !(cj->target_rotation == js.goal_rotation)) {
        Quat q = cj->target_rotation.Normalized();
        js.goal = WrapAngle(2 * std::atan2(q.x, q.w));
        js.goal_rotation = cj->target_rotation;
        js.has_goal = true;
      }
      want += ang_rate * WrapAngle(js.goal - (-pose.angle));
    }
    c.setTargetVelocity(3, kAngularMotorSign * want);
  }
  c.getRigidBodyA().activate();
  c.getRigidBodyB().activate();
}

}  // namespace bm::physics
