// The physics world. Its implementation (physics::WorldImpl, internal/world_impl.h) is split by concern:
//   physics_world.cpp   this file: the Bullet world and its contact filters, settings, the public face,
//                       registration of the physics components
//   world_bodies.cpp    colliders and bodies joining and leaving; the sync that keeps them in step with
//                       the scene (shapes, compounds, poses, body settings)
//   world_joints.cpp    joints made from their settings, limits, drives
//   soft_rows.cpp       the soft rows of drives and limit springs, and the solvers that read them
//   world_step.cpp      one fixed step; body poses written back to their objects
//   world_events.cpp    trigger and collision callbacks
//   world_queries.cpp   rays, sphere casts, overlaps, the debug view
#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>

#include "platform/app/app.h"
#include "platform/io/log.h"
#include "platform/physics/internal/dynamics_world.h"
#include "platform/physics/internal/soft_rows.h"
#include "platform/physics/internal/world_impl.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"

namespace bm {
namespace physics {

namespace {

// Contacts between parts of bodies are decided per collider (layers, ignored pairs), not per body.
bool ShapePairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
  auto* ca = static_cast<const ColliderState*>(a->getUserPointer());
  auto* cb = static_cast<const ColliderState*>(b->getUserPointer());
  if (!ca || !cb || ca->world != cb->world || !ca->world) return true;
  return ca->world->MayTouch(*ca, *cb);
}

// The one part whose shape is a body's own shape (a body of one part), or nullptr.
const ColliderState* SinglePart(const btCollisionObject* o) {
  if (o->getUserIndex() != static_cast<int>(Kind::Body)) return nullptr;
  return static_cast<const BodyState*>(o->getUserPointer())->single;
}

// A body of one part meets the world as a compound of that one part would: its collider decides at
// every step whether it may touch the other (layers, ignored pairs), and while the two shapes' bounds
// are apart it has no contacts at all (stale points of a pair that is still near in the broadphase
// would otherwise linger, such as a deep one left behind by a box passing through a trigger).
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  const ColliderState* sa = SinglePart(a);
  const ColliderState* sb = SinglePart(b);
  if (sa || sb) {
    auto collider_of = [](const btCollisionObject* o, const ColliderState* single) -> const ColliderState* {
      if (single) return single;
      if (o->getUserIndex() == static_cast<int>(Kind::Collider))
        return static_cast<const ColliderState*>(o->getUserPointer());
      return nullptr;  // a compound: its parts are decided one by one
    };
    const ColliderState* ca = collider_of(a, sa);
    const ColliderState* cb = collider_of(b, sb);
    bool apart = ca && cb && ca->world && ca->world == cb->world && !ca->world->MayTouch(*ca, *cb);
    if (!apart) {
      btVector3 min0, max0, min1, max1;
      a->getCollisionShape()->getAabb(a->getWorldTransform(), min0, max0);
      b->getCollisionShape()->getAabb(b->getWorldTransform(), min1, max1);
      apart = !TestAabbAgainstAabb2(min0, max0, min1, max1);
    }
    if (apart) {
      if (pair.m_algorithm) {
        btManifoldArray manifolds;
        pair.m_algorithm->getAllContactManifolds(manifolds);
        for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
      }
      return;
    }
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

class Filter : public btOverlapFilterCallback {
 public:
  explicit Filter(WorldImpl* w) : w_(w) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if (IsLeaving(a) || IsLeaving(b)) return false;
    if (!a || !b || a->getUserIndex() == 0 || b->getUserIndex() == 0)
      return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
             (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
    BodyState* ba = BodyOf(a);
    BodyState* bb = BodyOf(b);
    if (!ba && !bb) return false;  // nothing moves
    if (ba == bb) return false;    // parts of one body
    bool a_collider = a->getUserIndex() == static_cast<int>(Kind::Collider);
    bool b_collider = b->getUserIndex() == static_cast<int>(Kind::Collider);
    if (a_collider && b_collider)
      return w_->MayTouch(*static_cast<const ColliderState*>(a->getUserPointer()),
                          *static_cast<const ColliderState*>(b->getUserPointer()));
    // A kinematic body's solid shape has nothing to do with static or kinematic things.
    auto fixed = [](BodyState* body, bool is_collider) {
      return (!body && is_collider) || (body && body->kinematic && !is_collider);
    };
    if (!a_collider && ba->kinematic && fixed(bb, b_collider)) return false;
    if (!b_collider && bb->kinematic && fixed(ba, a_collider)) return false;
    return true;
  }

 private:
  WorldImpl* w_;
};

class Drawer : public btIDebugDraw {
 public:
  explicit Drawer(std::vector<DebugLine>* out) : out_(out) {}
  void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override {
    out_->push_back({FromBt(from), FromBt(to), Color(color.x(), color.y(), color.z())});
  }
  void drawContactPoint(const btVector3& p, const btVector3& n, btScalar, int, const btVector3&) override {
    out_->push_back({FromBt(p), FromBt(p + n * 0.2f), Color(1, 0, 0)});
  }
  void reportErrorWarning(const char* text) override { Log(std::string("physics: ") + text); }
  void draw3dText(const btVector3&, const char*) override {}
  void setDebugMode(int mode) override { mode_ = mode; }
  int getDebugMode() const override { return mode_; }

 private:
  std::vector<DebugLine>* out_;
  int mode_ = 0;
};

}  // namespace

// ---- world ----

WorldImpl::WorldImpl() {
  for (auto& m : layer_masks) m = 0xFFFFFFFFu;
  // Bullet's own pools would hold 4,096 contact manifolds and as many pair algorithms: 4.5 MB made
  // and cleared for every world, at every scene load. A quarter of that is more than the game's
  // scenes keep in touch at once, and past the pools Bullet allocates each further one by itself.
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = 1024;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
  config = std::make_unique<btDefaultCollisionConfiguration>(pools);
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  dispatcher->setNearCallback(&NearCallback);
  broadphase = std::make_unique<btDbvtBroadphase>();
  // Each time colliders settle into the fixed tree, Bullet re-inserts 1 % of that tree's leaves a step for
  // the next hundred steps to tidy it. With a creation's 14,000 colliders (blocks and anchors) that is 140
  // re-inserts in every frame of building, where a block settles every few frames: a cost that grows with
  // the creation, and re-inserting the same way does not make the tree much shallower. One leaf a step
  // here; the fixed tree's depth is kept by rebuilding what grows out of balance (FixedTreeKeeper).
  broadphase->m_fupdates = 0;
  solver = std::make_unique<IslandSolver>();
  world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  world->setGravity(gravity);
  world->setForceUpdateAllAabbs(false);
  // Split impulses push bodies out of the ground without telling their joints, which tears joined
  // blocks apart on landing; velocity-based recovery keeps them together.
  world->getSolverInfo().m_splitImpulse = false;
  filter_ = std::make_unique<Filter>(this);
  world->getPairCache()->setOverlapFilterCallback(filter_.get());
  drawer_ = std::make_unique<Drawer>(&debug_lines_);
  world->setDebugDrawer(drawer_.get());
  gCompoundChildShapePairCallback = &ShapePairAllowed;
  gCompoundCompoundChildShapePairCallback = &ShapePairAllowed;
}

WorldImpl::~WorldImpl() {
  DrainLeaving();
  for (auto& j : joints_) {
    DropJoint(*j);
    j->joint->world_ = nullptr;
    j->joint->state_ = nullptr;
  }
  for (auto& b : bodies_) {
    if (b->in_world) world->removeRigidBody(b->rb.get());
    b->body->world_ = nullptr;
    b->body->state_ = nullptr;
  }
  for (auto& c : colliders_) {
    if (c->object_in_world) world->removeCollisionObject(c->object.get());
    c->collider->world_ = nullptr;
    c->collider->state_ = nullptr;
  }
  joints_.clear();
  bodies_.clear();
  colliders_.clear();
  world.reset();
  ReleaseRetired(static_cast<size_t>(-1));
}

bool WorldImpl::LayersCollide(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return true;
  return (layer_masks[a] >> b) & 1u;
}

bool WorldImpl::MayTouch(const ColliderState& a, const ColliderState& b) const {
  if (!LayersCollide(a.layer, b.layer)) return false;
  if (!ignored_pairs.empty() && ignored_pairs.count(PairKey(a.order, b.order))) return false;
  return true;
}

}  // namespace physics

// ---- the public face ----

RigidBody* RaycastHit::rigidbody() const { return collider ? collider->attached_rigidbody() : nullptr; }
Object* RaycastHit::object() const { return collider ? collider->object() : nullptr; }

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<physics::WorldImpl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::gravity() const { return physics::FromBt(impl_->gravity); }
void PhysicsWorld::SetGravity(Vec3 g) {
  impl_->gravity = physics::ToBt(g);
  impl_->world->setGravity(impl_->gravity);
  auto& objects = impl_->world->getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i)
    if (auto* rb = btRigidBody::upcast(objects[i]); rb && !(rb->getFlags() & BT_DISABLE_WORLD_GRAVITY)) {
      rb->setGravity(impl_->gravity);
      rb->activate();
    }
}
bool PhysicsWorld::queries_hit_triggers() const { return impl_->queries_hit_triggers; }
void PhysicsWorld::SetQueriesHitTriggers(bool hit) { impl_->queries_hit_triggers = hit; }

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log("physics: IgnoreLayerCollision with a layer out of 0..31 (" + std::to_string(a) + ", " + std::to_string(b) +
        ")");
    return;
  }
  if (ignore) {
    impl_->layer_masks[a] &= ~(1u << b);
    impl_->layer_masks[b] &= ~(1u << a);
  } else {
    impl_->layer_masks[a] |= 1u << b;
    impl_->layer_masks[b] |= 1u << a;
  }
}
bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const { return !impl_->LayersCollide(a, b); }
unsigned PhysicsWorld::LayerCollisionMask(int layer) const {
  return layer >= 0 && layer < 32 ? impl_->layer_masks[layer] : 0u;
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  impl_->Prepare();
  if (!a.state_ || !b.state_) {
    Log("physics: IgnoreCollision between colliders that are not enabled in this scene; ignored");
    return;
  }
  uint64_t key = physics::PairKey(a.state_->order, b.state_->order);
  if (ignore) impl_->ignored_pairs.insert(key);
  else impl_->ignored_pairs.erase(key);
  // Drop the contacts they already have so that the change holds from the next step.
  for (Collider* c : {&a, &b}) {
    physics::ColliderState* s = c->state_;
    btCollisionObject* o = s->object_in_world               ? s->object.get()
                           : (s->body && s->body->in_world) ? static_cast<btCollisionObject*>(s->body->rb.get())
                                                            : nullptr;
    if (o && o->getBroadphaseHandle())
      impl_->world->getPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(), impl_->dispatcher.get());
  }
}

bool PhysicsWorld::IsIgnoringCollision(const Collider& a, const Collider& b) const {
  if (!a.state_ || !b.state_) return false;
  return impl_->ignored_pairs.count(physics::PairKey(a.state_->order, b.state_->order)) > 0;
}

void PhysicsWorld::Step(float dt) { impl_->Step(dt); }
void PhysicsWorld::SyncTransforms() { impl_->Sync(true); }
uint64_t PhysicsWorld::step_count() const { return impl_->step_count; }

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float max_distance, unsigned layer_mask,
                           QueryTriggers triggers) {
  auto hits = impl_->Ray(origin, direction, max_distance, layer_mask, triggers, false);
  if (hits.empty()) return false;
  if (hit) *hit = hits.front();
  return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float max_distance, unsigned layer_mask,
                                                 QueryTriggers triggers) {
  return impl_->Ray(origin, direction, max_distance, layer_mask, triggers, true);
}

bool PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit* hit, float max_distance,
                              unsigned layer_mask, QueryTriggers triggers) {
  auto hits = impl_->SphereSweep(origin, radius, direction, max_distance, layer_mask, triggers, false);
  if (hits.empty()) return false;
  if (hit) *hit = hits.front();
  return true;
}

std::vector<RaycastHit> PhysicsWorld::SphereCastAll(Vec3 origin, float radius, Vec3 direction, float max_distance,
                                                    unsigned layer_mask, QueryTriggers triggers) {
  return impl_->SphereSweep(origin, radius, direction, max_distance, layer_mask, triggers, true);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 center, float radius, unsigned layer_mask,
                                                   QueryTriggers triggers) {
  return impl_->Overlap(center, radius, layer_mask, triggers, false);
}

bool PhysicsWorld::CheckSphere(Vec3 center, float radius, unsigned layer_mask, QueryTriggers triggers) {
  return !impl_->Overlap(center, radius, layer_mask, triggers, true).empty();
}

void PhysicsWorld::SetDebugDraw(unsigned flags) { impl_->debug_flags = flags & kDebugAll; }
unsigned PhysicsWorld::debug_draw() const { return impl_->debug_flags; }
const std::vector<DebugLine>& PhysicsWorld::DebugLines() { return impl_->DebugLines(); }

}  // namespace bm

// ---- registration ----

BM_REGISTER(platform_physics) {
  using namespace bm;
  RegisterEnum<ForceMode>("ForceMode", {{"Force", ForceMode::Force},
                                        {"Impulse", ForceMode::Impulse},
                                        {"Acceleration", ForceMode::Acceleration},
                                        {"VelocityChange", ForceMode::VelocityChange}});
  RegisterEnum<JointMotion>(
      "JointMotion", {{"Locked", JointMotion::Locked}, {"Limited", JointMotion::Limited}, {"Free", JointMotion::Free}});
  RegisterStruct<JointDrive>("JointDrive")
      .Field("position_spring", &JointDrive::position_spring)
      .Field("position_damper", &JointDrive::position_damper)
      .Field("maximum_force", &JointDrive::maximum_force);
  RegisterStruct<SoftJointLimit>("SoftJointLimit")
      .Field("limit", &SoftJointLimit::limit)
      .Field("bounciness", &SoftJointLimit::bounciness)
      .Field("contact_distance", &SoftJointLimit::contact_distance);
  RegisterStruct<SoftJointLimitSpring>("SoftJointLimitSpring")
      .Field("spring", &SoftJointLimitSpring::spring)
      .Field("damper", &SoftJointLimitSpring::damper);

  RegisterComponent<BoxCollider>("BoxCollider")
      .Field<bool>("is_trigger", &BoxCollider::is_trigger)
      .Field("center", &BoxCollider::center)
      .Field("size", &BoxCollider::size);
  RegisterComponent<SphereCollider>("SphereCollider")
      .Field<bool>("is_trigger", &SphereCollider::is_trigger)
      .Field("center", &SphereCollider::center)
      .Field("radius", &SphereCollider::radius);
  RegisterComponent<CapsuleCollider>("CapsuleCollider")
      .Field<bool>("is_trigger", &CapsuleCollider::is_trigger)
      .Field("center", &CapsuleCollider::center)
      .Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction);
  RegisterComponent<HeightFieldCollider>("HeightFieldCollider")
      .Field<bool>("is_trigger", &HeightFieldCollider::is_trigger)
      .Field("columns", &HeightFieldCollider::columns)
      .Field("rows", &HeightFieldCollider::rows)
      .Field("cell", &HeightFieldCollider::cell)
      .Field("heights", &HeightFieldCollider::heights);
  RegisterComponent<MeshCollider>("MeshCollider")
      .Field<bool>("is_trigger", &MeshCollider::is_trigger)
      .Field("convex", &MeshCollider::convex)
      .Field("vertices", &MeshCollider::vertices)
      .Field("indices", &MeshCollider::indices);
  RegisterComponent<RigidBody>("RigidBody")
      .Field("mass", &RigidBody::mass)
      .Field("drag", &RigidBody::drag)
      .Field("angular_drag", &RigidBody::angular_drag)
      .Field("is_kinematic", &RigidBody::is_kinematic)
      .Field("use_gravity", &RigidBody::use_gravity)
      .Field("max_angular_velocity", &RigidBody::max_angular_velocity)
      .Operation("WakeUp", &RigidBody::WakeUp)
      .Operation("Sleep", &RigidBody::Sleep);
  RegisterComponent<ConfigurableJoint>("ConfigurableJoint")
      .Field<Handle<RigidBody>>("connected_body", &ConfigurableJoint::connected_body)
      .Field<Vec3>("anchor", &ConfigurableJoint::anchor)
      .Field<Vec3>("axis", &ConfigurableJoint::axis)
      .Field<bool>("auto_configure_connected_anchor", &ConfigurableJoint::auto_configure_connected_anchor)
      .Field<Vec3>("connected_anchor", &ConfigurableJoint::connected_anchor)
      .Field<bool>("enable_collision", &ConfigurableJoint::enable_collision)
      .Field("secondary_axis", &ConfigurableJoint::secondary_axis)
      .Field("x_motion", &ConfigurableJoint::x_motion)
      .Field("y_motion", &ConfigurableJoint::y_motion)
      .Field("z_motion", &ConfigurableJoint::z_motion)
      .Field("angular_x_motion", &ConfigurableJoint::angular_x_motion)
      .Field("angular_y_motion", &ConfigurableJoint::angular_y_motion)
      .Field("angular_z_motion", &ConfigurableJoint::angular_z_motion)
      .Field("linear_limit", &ConfigurableJoint::linear_limit)
      .Field("linear_limit_spring", &ConfigurableJoint::linear_limit_spring)
      .Field("low_angular_x_limit", &ConfigurableJoint::low_angular_x_limit)
      .Field("high_angular_x_limit", &ConfigurableJoint::high_angular_x_limit)
      .Field("angular_x_limit_spring", &ConfigurableJoint::angular_x_limit_spring)
      .Field("angular_y_limit", &ConfigurableJoint::angular_y_limit)
      .Field("angular_z_limit", &ConfigurableJoint::angular_z_limit)
      .Field("angular_yz_limit_spring", &ConfigurableJoint::angular_yz_limit_spring)
      .Field("x_drive", &ConfigurableJoint::x_drive)
      .Field("angular_x_drive", &ConfigurableJoint::angular_x_drive)
      .Field("target_position", &ConfigurableJoint::target_position)
      .Field("target_velocity", &ConfigurableJoint::target_velocity)
      .Field("target_rotation", &ConfigurableJoint::target_rotation)
      .Field("target_angular_velocity", &ConfigurableJoint::target_angular_velocity);
  RegisterComponent<FixedJoint>("FixedJoint")
      .Field<Handle<RigidBody>>("connected_body", &FixedJoint::connected_body)
      .Field<Vec3>("anchor", &FixedJoint::anchor)
      .Field<bool>("enable_collision", &FixedJoint::enable_collision);

  // The fixed step drives the scene's world (if the scene has one).
  App::InstallHooks().push_back([](App& app) {
    app.physics_step = [](Scene& scene, float dt) {
      if (auto* w = scene.FindService<PhysicsWorld>()) w->Step(dt);
    };
  });
}
