// The physics world: one fixed step, and body poses written back to their objects.

#include <algorithm>

#include "platform/physics/internal/world_impl.h"
#include "platform/scene/object.h"

namespace bm::physics {

void WorldImpl::Step(float dt) {
  if (dt <= 0) return;
  // What a big creation's assembly let go is given back within two seconds of play, at a small cost
  // to each step.
  constexpr size_t kReleasedPerStep = 512;
  ReleaseRetired(kReleasedPerStep);
  SyncStep();
  for (auto& up : bodies_) {
    BodyState& b = *up;
    if (!b.rb || !b.in_world) continue;
    RigidBody& r = *b.body;
    if (b.kinematic) {
      Object& o = *r.object();
      btTransform t = PoseOf(o);
      if (b.has_move_position) t.setOrigin(b.move_position);
      if (b.has_move_rotation) t.setRotation(b.move_rotation);
      b.motion->setWorldTransform(t * b.principal);
      b.pre_linear = b.rb->getLinearVelocity();
      b.pre_angular = b.rb->getAngularVelocity();
      continue;
    }
    if (b.rb->isActive()) {
      float lin = std::max(0.0f, 1.0f - r.drag * dt), ang = std::max(0.0f, 1.0f - r.angular_drag * dt);
      if (lin != 1) b.rb->setLinearVelocity(b.rb->getLinearVelocity() * lin);
      if (ang != 1) b.rb->setAngularVelocity(b.rb->getAngularVelocity() * ang);
    }
    b.pre_linear = b.rb->getLinearVelocity();
    b.pre_angular = b.rb->getAngularVelocity();
  }
  for (auto& j : joints_)
    if (j->constraint) ApplyJointSettings(*j, dt);
  world->stepSimulation(dt, 0, dt);
  fixed_tree.AfterStep(*broadphase);
  ++step_count;
  asleep_known = false;
  WriteBack();
  DeliverEvents();
}

void WorldImpl::WriteBack() {
  bool any = false;
  for (auto& up : bodies_) {
    BodyState& b = *up;
    if (!b.rb || !b.in_world) continue;
    RigidBody& r = *b.body;
    Object& o = *r.object();
    if (b.kinematic) {
      if (!b.has_move_position && !b.has_move_rotation) continue;
      btTransform t = b.rb->getWorldTransform() * b.principal_inverse;
      o.SetPositionAndRotation(FromBt(t.getOrigin()), FromBt(t.getRotation()));
      b.has_move_position = b.has_move_rotation = false;
    } else {
      if (!b.rb->isActive()) continue;
      btVector3 w = b.rb->getAngularVelocity();
      float most = std::max(r.max_angular_velocity, 0.0f);
      if (w.length2() > most * most) b.rb->setAngularVelocity(w.normalized() * most);
      const btTransform& now = b.rb->getWorldTransform();
      // A body that did not move since its pose was last written, to an object nobody moved since,
      // has nothing to write.
      if (b.has_written && o.pose_version() == b.seen_pose && now.getOrigin() == b.written.getOrigin() &&
          now.getBasis()[0] == b.written.getBasis()[0] && now.getBasis()[1] == b.written.getBasis()[1] &&
          now.getBasis()[2] == b.written.getBasis()[2])
        continue;
      btTransform t = b.principal_identity ? now : now * b.principal_inverse;
      o.SetPositionAndRotation(FromBt(t.getOrigin()), FromBt(t.getRotation()).Normalized());
      b.written = now;
      b.has_written = true;
    }
    b.seen_pose = o.pose_version();
    b.written_step = step_count;
    any = true;
  }
  if (!any) return;
  if (followers_dirty_) {
    followers_.clear();
    for (auto& c : colliders_)
      if (c->body && !(c->on_body_object && !c->trigger)) followers_.push_back(c.get());
    followers_dirty_ = false;
  }
  for (ColliderState* c : followers_) {
    // Only objects that moved with their body: anything else is left for the next sync to notice.
    // Solid parts on the body's own object need nothing: the sync knows them by the body's pose.
    if (!c->body || (c->on_body_object && !c->trigger) || c->body->written_step != step_count) continue;
    uint32_t pv = c->collider->object()->pose_version();
    if (c->seen_pose == pv) continue;
    c->seen_pose = pv;
    if (c->trigger && c->object_in_world) {
      c->object->setWorldTransform(PoseOf(*c->body->body->object()) * c->local);
      world->updateSingleAabb(c->object.get());
    }
  }
}

}  // namespace bm::physics
