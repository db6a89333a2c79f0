#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "platform/app/app.h"
#include "platform/io/log.h"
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

BodyState* BodyOf(const btCollisionObject* o) {
  if (o->getUserIndex() == static_cast<int>(Kind::Body)) return static_cast<BodyState*>(o->getUserPointer());
  if (o->getUserIndex() == static_cast<int>(Kind::Collider))
    return static_cast<ColliderState*>(o->getUserPointer())->body;
  return nullptr;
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
      if (o->getUserIndex() == static_cast<int>(Kind::Collider)) return static_cast<const ColliderState*>(o->getUserPointer());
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

bool Near(const btTransform& a, const btTransform& b) {
  return (a.getOrigin() - b.getOrigin()).length2() < 1e-10f &&
         std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1) < 1e-7f;
}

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

// ---- world ----

WorldImpl::WorldImpl() {
  for (auto& m : layer_masks) m = 0xFFFFFFFFu;
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  dispatcher->setNearCallback(&NearCallback);
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<IslandSolver>();
  world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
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

void WorldImpl::AddCollider(Collider& c) {
  if (c.world_ == this) return;
  auto s = std::make_unique<ColliderState>();
  s->collider = &c;
  s->world = this;
  s->order = next_order_++;
  s->kind = ShapeKindOf(c);
  c.world_ = this;
  c.state_ = s.get();
  if (new_from_ == kNoneNew) new_from_ = colliders_.size();
  active_.push_back(s.get());
  if (!scene_ && c.object()) scene_ = c.object()->scene();
  colliders_.push_back(std::move(s));
  pending_ = true;
}

void WorldImpl::RemoveCollider(Collider& c) {
  ColliderState* cs = c.state_;
  c.world_ = nullptr;
  c.state_ = nullptr;
  if (!cs) return;
  Unplace(*cs);
  if (cs->body && !cs->trigger && cs->body->in_world) {
    // Its shape is a part of the body's compound: take the body out until it is rebuilt.
    world->removeRigidBody(cs->body->rb.get());
    cs->body->in_world = false;
    cs->body->dirty = true;
  }
  if (cs->body && cs->body->single == cs) cs->body->single = nullptr;
  for (auto it = triggers_.begin(); it != triggers_.end();)
    it = (it->second.a.Get() == &c || it->second.b.Get() == &c) ? triggers_.erase(it) : std::next(it);
  if (!cs->settled) {
    active_.erase(std::remove(active_.begin(), active_.end(), cs), active_.end());
  } else {
    auto [from, to] = settled_.equal_range(c.object());
    for (auto it = from; it != to; ++it)
      if (it->second == cs) {
        settled_.erase(it);
        break;
      }
  }
  auto it = std::find_if(colliders_.begin(), colliders_.end(), [cs](auto& p) { return p.get() == cs; });
  if (it != colliders_.end()) colliders_.erase(it);
  pending_ = true;
  pending_other_ = true;
}

void WorldImpl::AddBody(RigidBody& b) {
  if (b.world_ == this) return;
  auto s = std::make_unique<BodyState>();
  s->body = &b;
  s->order = next_order_++;
  b.world_ = this;
  b.state_ = s.get();
  bodies_.push_back(std::move(s));
  pending_ = true;
  pending_other_ = true;
  structure_dirty_ = true;
}

void WorldImpl::RemoveBody(RigidBody& b) {
  BodyState* bs = b.state_;
  b.world_ = nullptr;
  b.state_ = nullptr;
  if (!bs) return;
  bool destroyed = b.marked_for_destroy() || (b.object() && b.object()->destroy_pending());
  for (auto& j : joints_) {
    if (j->own != bs && j->connected != bs) continue;
    bool lost_partner = j->connected == bs;
    DropJoint(*j);
    if (lost_partner && destroyed) j->joint->broken_ = true;
  }
  for (auto& c : colliders_)
    if (c->body == bs) {
      c->body = nullptr;
      c->placed = false;
    }
  if (bs->in_world) world->removeRigidBody(bs->rb.get());
  auto it = std::find_if(bodies_.begin(), bodies_.end(), [bs](auto& p) { return p.get() == bs; });
  if (it != bodies_.end()) bodies_.erase(it);
  pending_ = true;
  pending_other_ = true;
  structure_dirty_ = true;
}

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

BodyState* WorldImpl::FindOwner(const Collider& c) const {
  for (const Object* o = c.object(); o; o = o->parent())
    for (auto& comp : o->components())
      if (auto* b = dynamic_cast<RigidBody*>(comp.get()); b && b->world_ == this && b->state_) return b->state_;
  return nullptr;
}

void WorldImpl::Unplace(ColliderState& cs) {
  if (cs.object_in_world) {
    world->removeCollisionObject(cs.object.get());
    cs.object_in_world = false;
  }
  if (cs.body && !cs.trigger && cs.has_shape) cs.body->dirty = true;
  cs.placed = false;
}

void WorldImpl::Place(ColliderState& cs) {
  cs.placed = true;
  if (!cs.has_shape) return;
  if (cs.body && !cs.trigger) {
    if (cs.object_in_world) {
      world->removeCollisionObject(cs.object.get());
      cs.object_in_world = false;
    }
    return;
  }
  if (!cs.object) {
    cs.object = std::make_unique<btCollisionObject>();
    cs.object->setUserIndex(static_cast<int>(Kind::Collider));
    cs.object->setUserPointer(&cs);
  }
  btCollisionObject& o = *cs.object;
  int flags = cs.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (cs.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  bool refresh = o.getCollisionShape() != cs.built.shape.get() || o.getCollisionFlags() != flags;
  if (refresh && cs.object_in_world) {
    world->removeCollisionObject(&o);
    cs.object_in_world = false;
  }
  o.setCollisionShape(cs.built.shape.get());
  o.setCollisionFlags(flags);
  btTransform pose = cs.body ? PoseOf(*cs.body->body->object()) * cs.local
                             : PoseOf(*cs.collider->object()) * btTransform(btQuaternion::getIdentity(), cs.built.offset);
  o.setWorldTransform(pose);
  o.setInterpolationWorldTransform(pose);
  if (!cs.object_in_world) {
    world->addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    o.forceActivationState(cs.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    cs.object_in_world = true;
  } else {
    world->updateSingleAabb(&o);
  }
}

// Brings one collider up to date: owner body, shape, trigger flag, layer and pose.
void WorldImpl::SyncCollider(ColliderState& cs) {
  auto note_body_trigger = [this](ColliderState& x) {
    if (x.body && x.trigger && x.object_in_world) body_triggers_.push_back(&x);
  };
  Collider& c = *cs.collider;
  Object* o = c.object();
  uint32_t pv = o->pose_version();
  // A collider on its body's object moved with the body when the pose is the one written back last.
  bool moved = (pv != cs.seen_pose && !(cs.on_body_object && cs.body && pv == cs.body->seen_pose)) || !cs.placed;
  BodyState* owner = (structure_dirty_ || moved) ? FindOwner(c) : cs.body;
  Vec3 scale = moved ? o->lossy_scale() : cs.key.scale;
  ShapeKey key = KeyOf(c, cs.kind, scale, owner != nullptr);
  bool reshape = !(key == cs.key);
  bool trig = c.is_trigger;
  int layer = o->layer();
  bool changed = owner != cs.body || reshape || trig != cs.trigger || !cs.placed;
  if (!moved && !changed && layer == cs.layer) {
    note_body_trigger(cs);
    return;
  }
  if (changed || layer != cs.layer) Unplace(cs);
  if (reshape) {
    if (cs.body && cs.body->single == &cs) {
      // The body's shape is this collider's own: take the body out before that shape goes.
      if (cs.body->in_world) world->removeRigidBody(cs.body->rb.get());
      cs.body->in_world = false;
      cs.body->single = nullptr;
      cs.body->dirty = true;
    }
    cs.key = key;
    cs.has_shape = MakeShape(c, key, cs.built);
    if (cs.has_shape) cs.built.shape->setUserPointer(&cs);
    if (cs.object) cs.object->setCollisionShape(nullptr);
  }
  cs.body = owner;
  cs.on_body_object = owner && o == owner->body->object();
  cs.trigger = trig;
  cs.layer = layer;
  cs.seen_pose = pv;
  if (owner) {
    btTransform offset(btQuaternion::getIdentity(), cs.built.offset);
    // On the body's own object the part sits at its shape offset exactly.
    btTransform local = o == owner->body->object() ? offset : PoseOf(*owner->body->object()).inverse() * (PoseOf(*o) * offset);
    if (!trig && cs.has_shape && (changed || !Near(local, cs.local))) owner->dirty = true;
    cs.local = local;
  }
  Place(cs);
  note_body_trigger(cs);
}

// Colliders added since the last sync and belonging to no body (blocks and anchors of a creation being
// built) join the world alone, without a pass over every collider. False when a full sync is needed.
bool WorldImpl::SyncNew() {
  if (new_from_ == kNoneNew || new_from_ > colliders_.size()) return false;
  for (size_t i = new_from_; i < colliders_.size(); ++i)
    if (FindOwner(*colliders_[i]->collider)) return false;
  for (size_t i = new_from_; i < colliders_.size(); ++i) SyncCollider(*colliders_[i]);
  new_from_ = kNoneNew;
  pending_ = false;
  return true;
}

// A static collider that is placed and up to date leaves the list a step looks at.
void WorldImpl::Settle(ColliderState& cs) {
  if (cs.settled || cs.body || !cs.placed) return;
  cs.settled = true;
  settled_.emplace(cs.collider->object(), &cs);
}

void WorldImpl::Sync() {
  pending_ = false;
  pending_other_ = false;
  new_from_ = kNoneNew;
  body_triggers_.clear();
  if (scene_) scene_->TakeMoved([](Object&) {});  // everything is looked at now
  active_.clear();
  settled_.clear();
  for (auto& up : colliders_) {
    up->settled = false;
    SyncCollider(*up);
    Settle(*up);
    if (!up->settled) active_.push_back(up.get());
  }
  structure_dirty_ = false;
  SyncBodiesAndJoints();
}

void WorldImpl::SyncStep() {
  if (pending_other_ || structure_dirty_ || !scene_) {
    Sync();
    return;
  }
  pending_ = false;
  new_from_ = kNoneNew;
  // Settled colliders whose objects moved or changed layer are looked at again.
  if (!settled_.empty())
    scene_->TakeMoved([this](Object& o) {
      auto [from, to] = settled_.equal_range(&o);
      for (auto it = from; it != to; ++it) {
        it->second->settled = false;
        active_.push_back(it->second);
      }
      settled_.erase(from, to);
    });
  else
    scene_->TakeMoved([](Object&) {});
  body_triggers_.clear();
  for (size_t i = 0; i < active_.size();) {
    ColliderState& cs = *active_[i];
    SyncCollider(cs);
    Settle(cs);
    if (cs.settled) {
      active_[i] = active_.back();
      active_.pop_back();
    } else {
      ++i;
    }
  }
  SyncBodiesAndJoints();
}

void WorldImpl::SyncBodiesAndJoints() {
  bool any_dirty = false;
  for (auto& b : bodies_) {
    RigidBody& r = *b->body;
    if (std::max(r.mass, 1e-4f) != b->mass || r.is_kinematic != b->kinematic || !b->rb) b->dirty = true;
    if (b->rb && r.use_gravity != b->use_gravity) {
      b->use_gravity = r.use_gravity;
      b->rb->setFlags(r.use_gravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
      b->rb->setGravity(r.use_gravity ? gravity : btVector3(0, 0, 0));
      b->rb->activate();
    }
    if (b->dirty) {
      any_dirty = true;  // placed where its object is when it is rebuilt
      continue;
    }
    Object& o = *r.object();
    if (o.pose_version() == b->seen_pose) continue;
    // Moved by the game: place the body there, keeping its velocity.
    btTransform t = PoseOf(o) * b->principal;
    b->seen_pose = o.pose_version();
    if (b->kinematic) continue;  // kinematic bodies follow their object during the step
    b->rb->setWorldTransform(t);
    b->rb->setInterpolationWorldTransform(t);
    b->motion->setWorldTransform(t);
    if (b->in_world) world->updateSingleAabb(b->rb.get());
    b->rb->activate();
  }
  if (any_dirty) {
    for (auto& b : bodies_)
      if (b->dirty) b->parts.clear();
    for (auto& c : colliders_)
      if (c->body && c->body->dirty && !c->trigger && c->has_shape) c->body->parts.push_back(c.get());
    for (auto& b : bodies_)
      if (b->dirty) RebuildBody(*b);
  }
  for (ColliderState* c : body_triggers_) {
    c->object->setWorldTransform(PoseOf(*c->body->body->object()) * c->local);
    world->updateSingleAabb(c->object.get());
  }

  for (auto& j : joints_) {
    if (!j->constraint) {
      if (!j->joint->broken_) BuildJoint(*j);
      continue;
    }
    bool own_moved = j->own->principal_version != j->own_principal;
    bool conn_moved = j->connected && j->connected->principal_version != j->connected_principal;
    if (own_moved || conn_moved) {
      btTransform fa = j->connected ? j->connected->principal.inverse() * j->frame_connected : j->frame_connected;
      btTransform fb = j->own->principal.inverse() * j->frame_own;
      j->constraint->setFrames(fa, fb);
      j->own_principal = j->own->principal_version;
      if (j->connected) j->connected_principal = j->connected->principal_version;
    }
  }
}

void WorldImpl::RebuildBody(BodyState& b) {
  RigidBody& r = *b.body;
  Object& o = *r.object();
  if (b.rb && b.in_world) {
    world->removeRigidBody(b.rb.get());
    b.in_world = false;
  }
  float m = std::max(r.mass, 1e-4f);
  bool kin = r.is_kinematic;
  btTransform principal = btTransform::getIdentity();
  btVector3 inertia(0.1f * m, 0.1f * m, 0.1f * m);
  std::unique_ptr<btCompoundShape> compound;
  btCollisionShape* shape = nullptr;
  ColliderState* single = nullptr;
  if (b.parts.size() == 1) {
    // One part: its own shape, with the centre of mass at its centre and its axes as the principal
    // axes (what a compound of that one part works out, without a compound to go through).
    single = b.parts[0];
    shape = single->built.shape.get();
    principal = single->local;
    shape->calculateLocalInertia(m, inertia);
    for (int i = 0; i < 3; ++i) inertia[i] = std::max(inertia[i], 1e-6f * m);
  } else {
    compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.parts.size()));
    shape = compound.get();
  }
  float total = 0;
  if (compound)
    for (ColliderState* p : b.parts) {
      compound->addChildShape(p->local, p->built.shape.get());
      total += p->built.volume;
    }
  if (compound && !b.parts.empty()) {
    std::vector<btScalar> masses;
    for (ColliderState* p : b.parts)
      masses.push_back(total > 0 ? m * p->built.volume / total : m / static_cast<float>(b.parts.size()));
    compound->calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    btTransform inv = principal.inverse();
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
      compound->updateChildTransform(i, inv * b.parts[i]->local, false);
    compound->recalculateLocalAabb();
    for (int i = 0; i < 3; ++i) inertia[i] = std::max(inertia[i], 1e-6f * m);
  }
  b.principal = principal;
  b.principal_inverse = principal.inverse();
  b.principal_identity = principal.getOrigin() == btVector3(0, 0, 0) && principal.getBasis()[0] == btVector3(1, 0, 0) &&
                         principal.getBasis()[1] == btVector3(0, 1, 0) && principal.getBasis()[2] == btVector3(0, 0, 1);
  ++b.principal_version;
  btTransform t = PoseOf(o) * principal;
  btScalar mass = kin ? 0 : m;
  btVector3 in = kin ? btVector3(0, 0, 0) : inertia;
  if (!b.rb) {
    b.motion = std::make_unique<btDefaultMotionState>(t);
    btRigidBody::btRigidBodyConstructionInfo ci(mass, b.motion.get(), shape, in);
    b.rb = std::make_unique<btRigidBody>(ci);
    b.rb->setUserIndex(static_cast<int>(Kind::Body));
    b.rb->setUserPointer(&b);
  } else {
    b.rb->setCollisionShape(shape);
    b.rb->setMassProps(mass, in);
    b.rb->updateInertiaTensor();
    b.rb->setWorldTransform(t);
    b.rb->setInterpolationWorldTransform(t);
    b.motion->setWorldTransform(t);
  }
  b.compound = std::move(compound);
  b.single = single;
  int flags = b.rb->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (kin) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  b.rb->setCollisionFlags(flags);
  b.rb->setDamping(0, 0);
  b.rb->setFlags(r.use_gravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
  world->addRigidBody(b.rb.get());
  b.rb->setGravity(r.use_gravity ? gravity : btVector3(0, 0, 0));
  if (kin) b.rb->forceActivationState(DISABLE_DEACTIVATION);
  else if (b.rb->getActivationState() == DISABLE_DEACTIVATION || b.rb->getActivationState() == ISLAND_SLEEPING)
    b.rb->forceActivationState(ACTIVE_TAG);
  b.rb->activate(true);
  b.in_world = true;
  b.mass = m;
  b.kinematic = kin;
  b.use_gravity = r.use_gravity;
  b.dirty = false;
  b.seen_pose = o.pose_version();
}

BodyState* WorldImpl::ReadyBody(const RigidBody& b) {
  if (pending_ || !b.state_ || !b.state_->rb || b.state_->dirty) Sync();
  return b.state_ && b.state_->rb ? b.state_ : nullptr;
}

// ---- joints ----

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
  DriveJoint(js, dt);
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
  js.lin_drive = cj->x_motion != JointMotion::Locked && !SoftStepOf(cj->x_drive.position_spring,
                                                                     cj->x_drive.position_damper, dt).off;
  js.ang_drive = cj->angular_x_motion != JointMotion::Locked &&
                 !SoftStepOf(cj->angular_x_drive.position_spring, cj->angular_x_drive.position_damper, dt).off;
  drive(0, js.lin_drive, cj->x_drive);
  drive(3, js.ang_drive, cj->angular_x_drive);
}

// The drive law as a velocity the soft row asks for: target velocity plus the spring's share of the
// position error per second.
void WorldImpl::DriveJoint(JointState& js, float dt) {
  bool lin_drive = js.lin_drive, ang_drive = js.ang_drive;
  if (!lin_drive && !ang_drive) return;
  btGeneric6DofSpring2Constraint& c = *js.constraint;
  ConfigurableJoint* cj = js.configurable;
  JointPoseX pose = MeasureJointX(c, ang_drive);
  if (lin_drive) {
    const JointDrive& d = cj->x_drive;
    float rate = SoftStepOf(d.position_spring, d.position_damper, dt).bias_rate;
    float want = cj->target_velocity.x + rate * (cj->target_position.x - pose.position);
    c.setTargetVelocity(0, kLinearMotorSign * want);
  }
  if (ang_drive) {
    const JointDrive& d = cj->angular_x_drive;
    if (!js.has_goal || !(cj->target_rotation == js.goal_rotation)) {
      Quat q = cj->target_rotation.Normalized();
      js.goal = WrapAngle(2 * std::atan2(q.x, q.w));
      js.goal_rotation = cj->target_rotation;
      js.has_goal = true;
    }
    float rate = SoftStepOf(d.position_spring, d.position_damper, dt).bias_rate;
    float want = cj->target_angular_velocity.x + rate * WrapAngle(js.goal - (-pose.angle));
    c.setTargetVelocity(3, kAngularMotorSign * want);
  }
  c.getRigidBodyA().activate();
  c.getRigidBodyB().activate();
}

// ---- stepping ----

void WorldImpl::Step(float dt) {
  if (dt <= 0) return;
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
  ++step_count;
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
  for (auto& c : colliders_) {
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

ColliderState* WorldImpl::Resolve(const btCollisionObject* o, const btCollisionShape* child_shape,
                                  int child_index) const {
  if (!o) return nullptr;
  if (o->getUserIndex() == static_cast<int>(Kind::Collider)) return static_cast<ColliderState*>(o->getUserPointer());
  if (o->getUserIndex() != static_cast<int>(Kind::Body)) return nullptr;
  if (child_shape) {
    auto* cs = static_cast<ColliderState*>(child_shape->getUserPointer());
    if (cs && cs->world == this) return cs;
  }
  auto* b = static_cast<BodyState*>(o->getUserPointer());
  if (!b->compound) return b->single;
  if (child_index < 0 || child_index >= b->compound->getNumChildShapes()) return nullptr;
  return static_cast<ColliderState*>(b->compound->getChildShape(child_index)->getUserPointer());
}

void WorldImpl::Deliver(Object* o, Object* also, const std::function<void(Component&)>& fn) {
  Object* targets[2] = {o, also != o ? also : nullptr};
  for (Object* target : targets) {
    if (!target) continue;
    std::vector<Handle<Component>> list;
    for (auto& c : target->components()) list.emplace_back(c.get());
    for (auto& h : list)
      if (Component* c = h.Get(); c && c->IsActiveAndEnabled()) fn(*c);
  }
}

void WorldImpl::DeliverEvents() {
  constexpr float kTouching = 1e-3f;
  std::unordered_map<uint64_t, PairInfo> now_triggers;
  std::map<uint64_t, std::vector<btPersistentManifold*>> new_contacts;
  std::unordered_set<uint64_t> now_contacts;
  auto id_of = [](const btCollisionObject* o) {
    return o->getUserIndex() == static_cast<int>(Kind::Body) ? static_cast<BodyState*>(o->getUserPointer())->order
                                                             : static_cast<ColliderState*>(o->getUserPointer())->order;
  };
  int n = dispatcher->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    if (a->getUserIndex() == 0 || b->getUserIndex() == 0) continue;
    for (int p = 0; p < m->getNumContacts(); ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      if (pt.getDistance() > kTouching) continue;
      ColliderState* ca = Resolve(a, nullptr, pt.m_index0);
      ColliderState* cb = Resolve(b, nullptr, pt.m_index1);
      if (!ca || !cb || !MayTouch(*ca, *cb)) continue;
      if (ca->trigger || cb->trigger) {
        now_triggers.try_emplace(PairKey(ca->order, cb->order), PairInfo{ca->collider, cb->collider});
      } else {
        uint64_t key = PairKey(id_of(a), id_of(b));
        now_contacts.insert(key);
        if (!contacts_.count(key)) {
          auto& list = new_contacts[key];
          if (std::find(list.begin(), list.end(), m) == list.end()) list.push_back(m);
        }
      }
    }
  }

  struct Event {
    int kind;  // 0 enter, 1 stay, 2 exit, 3 collision
    Handle<Object> target, also;
    Handle<Collider> other;
    Collision collision;
  };
  std::vector<Event> events;
  auto body_object = [](Collider* c) -> Object* {
    RigidBody* r = c->attached_rigidbody();
    return r ? r->object() : nullptr;
  };
  auto trigger_events = [&](int kind, const PairInfo& p) {
    Collider* a = p.a.Get();
    Collider* b = p.b.Get();
    if (!a || !b) return;
    events.push_back({kind, a->object(), body_object(a), b, {}});
    events.push_back({kind, b->object(), body_object(b), a, {}});
  };
  for (auto& [key, p] : now_triggers) trigger_events(triggers_.count(key) ? 1 : 0, p);
  for (auto& [key, p] : triggers_)
    if (!now_triggers.count(key)) trigger_events(2, p);
  triggers_ = std::move(now_triggers);

  for (auto& [key, manifolds] : new_contacts) {
    const btCollisionObject* oa = manifolds.front()->getBody0();
    const btCollisionObject* ob = manifolds.front()->getBody1();
    for (int side = 0; side < 2; ++side) {
      const btCollisionObject* self = side == 0 ? oa : ob;
      Collision col;
      Collider* first_self = nullptr;
      BodyState* self_body = BodyOf(self);
      BodyState* other_body = BodyOf(side == 0 ? ob : oa);
      btVector3 rel(0, 0, 0);
      for (btPersistentManifold* m : manifolds) {
        bool flipped = m->getBody0() != self;
        for (int p = 0; p < m->getNumContacts(); ++p) {
          const btManifoldPoint& pt = m->getContactPoint(p);
          if (pt.getDistance() > kTouching) continue;
          ColliderState* c0 = Resolve(m->getBody0(), nullptr, pt.m_index0);
          ColliderState* c1 = Resolve(m->getBody1(), nullptr, pt.m_index1);
          if (!c0 || !c1) continue;
          ContactPoint cp;
          btVector3 point = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
          cp.point = FromBt(point);
          cp.normal = FromBt(flipped ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB);
          cp.this_collider = (flipped ? c1 : c0)->collider;
          cp.other_collider = (flipped ? c0 : c1)->collider;
          if (col.contacts.empty()) {
            first_self = cp.this_collider;
            col.collider = cp.other_collider;
            col.object = cp.other_collider->object();
            col.rigidbody = other_body ? other_body->body : nullptr;
            auto vel = [&](BodyState* b) {
              if (!b) return btVector3(0, 0, 0);
              return b->pre_linear + b->pre_angular.cross(point - b->rb->getCenterOfMassPosition());
            };
            rel = vel(other_body) - vel(self_body);
          }
          col.contacts.push_back(cp);
        }
      }
      if (!first_self) continue;
      col.relative_velocity = FromBt(rel);
      events.push_back({3, first_self->object(), self_body ? self_body->body->object() : nullptr, nullptr,
                        std::move(col)});
    }
  }
  contacts_ = std::move(now_contacts);

  for (Event& e : events) {
    Object* target = e.target.Get();
    if (!target) continue;
    Object* also = e.also.Get();
    if (e.kind == 3) {
      Deliver(target, also, [&](Component& c) { c.OnCollisionEnter(e.collision); });
      continue;
    }
    Collider* other = e.other.Get();
    if (!other) continue;
    Deliver(target, also, [&](Component& c) {
      if (e.kind == 0) c.OnTriggerEnter(*other);
      else if (e.kind == 1) c.OnTriggerStay(*other);
      else c.OnTriggerExit(*other);
    });
  }
}

// ---- queries ----

bool WorldImpl::Accepts(const ColliderState& cs, unsigned mask, QueryTriggers t) const {
  if (!((mask >> (cs.layer & 31)) & 1u)) return false;
  if (!cs.trigger) return true;
  if (t == QueryTriggers::Collide) return true;
  if (t == QueryTriggers::Ignore) return false;
  return queries_hit_triggers;
}

namespace {
void SortHits(std::vector<std::pair<RaycastHit, uint64_t>>& hits) {
  std::sort(hits.begin(), hits.end(), [](auto& a, auto& b) {
    return a.first.distance != b.first.distance ? a.first.distance < b.first.distance : a.second < b.second;
  });
}

struct HitCollector {
  bool all = false;
  std::vector<std::pair<RaycastHit, uint64_t>> hits;
  std::unordered_map<uint64_t, size_t> index;
  void Add(const RaycastHit& h, uint64_t order) {
    if (!all) {
      if (hits.empty()) hits.push_back({h, order});
      else if (h.distance < hits[0].first.distance ||
               (h.distance == hits[0].first.distance && order < hits[0].second))
        hits[0] = {h, order};
      return;
    }
    auto it = index.find(order);
    if (it == index.end()) {
      index[order] = hits.size();
      hits.push_back({h, order});
    } else if (h.distance < hits[it->second].first.distance) {
      hits[it->second].first = h;
    }
  }
  std::vector<RaycastHit> Take() {
    SortHits(hits);
    std::vector<RaycastHit> out;
    for (auto& h : hits) out.push_back(h.first);
    return out;
  }
};
}  // namespace

std::vector<RaycastHit> WorldImpl::Ray(Vec3 origin, Vec3 dir, float max_distance, unsigned mask, QueryTriggers t,
                                       bool all) {
  Prepare();
  Vec3 d = dir.Normalized();
  if (d.SqrLength() == 0 || !(max_distance > 0)) return {};
  max_distance = std::min(max_distance, kUnlimitedDistance);
  struct Cb : btCollisionWorld::RayResultCallback {
    WorldImpl* w;
    unsigned mask;
    QueryTriggers t;
    float max_distance;
    Vec3 origin, d;
    HitCollector hits;
    bool needsCollision(btBroadphaseProxy*) const override { return true; }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
      int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      ColliderState* cs = w->Resolve(r.m_collisionObject, nullptr, child);
      if (!cs || !w->Accepts(*cs, mask, t)) return m_closestHitFraction;
      float dist = r.m_hitFraction * max_distance;
      if (dist <= 1e-6f) return m_closestHitFraction;  // started inside it
      RaycastHit h;
      h.distance = dist;
      h.point = origin + d * dist;
      btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      h.normal = FromBt(n.safeNormalize());
      h.collider = cs->collider;
      hits.Add(h, cs->order);
      if (!hits.all) m_closestHitFraction = hits.hits[0].first.distance / max_distance;
      m_collisionObject = r.m_collisionObject;
      return m_closestHitFraction;
    }
  } cb;
  cb.w = this, cb.mask = mask, cb.t = t, cb.max_distance = max_distance, cb.origin = origin, cb.d = d;
  cb.hits.all = all;
  world->rayTest(ToBt(origin), ToBt(origin + d * max_distance), cb);
  return cb.hits.Take();
}

std::vector<RaycastHit> WorldImpl::SphereSweep(Vec3 origin, float radius, Vec3 dir, float max_distance,
                                               unsigned mask, QueryTriggers t, bool all) {
  Prepare();
  Vec3 d = dir.Normalized();
  if (d.SqrLength() == 0 || !(max_distance > 0) || !(radius > 0)) return {};
  max_distance = std::min(max_distance, kUnlimitedDistance);
  struct Cb : btCollisionWorld::ConvexResultCallback {
    WorldImpl* w;
    unsigned mask;
    QueryTriggers t;
    float max_distance;
    HitCollector hits;
    bool needsCollision(btBroadphaseProxy*) const override { return true; }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
      int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      ColliderState* cs = w->Resolve(r.m_hitCollisionObject, nullptr, child);
      if (!cs || !w->Accepts(*cs, mask, t)) return m_closestHitFraction;
      float dist = r.m_hitFraction * max_distance;
      if (dist <= 1e-6f) return m_closestHitFraction;  // overlapping at the start
      RaycastHit h;
      h.distance = dist;
      h.point = FromBt(r.m_hitPointLocal);
      btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      h.normal = FromBt(n.safeNormalize());
      h.collider = cs->collider;
      hits.Add(h, cs->order);
      if (!hits.all) m_closestHitFraction = hits.hits[0].first.distance / max_distance;
      return m_closestHitFraction;
    }
  } cb;
  cb.w = this, cb.mask = mask, cb.t = t, cb.max_distance = max_distance;
  cb.hits.all = all;
  btSphereShape sphere(radius);
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(origin + d * max_distance));
  world->convexSweepTest(&sphere, from, to, cb, 0);
  return cb.hits.Take();
}

std::vector<Collider*> WorldImpl::Overlap(Vec3 center, float radius, unsigned mask, QueryTriggers t,
                                          bool first_only) {
  Prepare();
  if (!(radius >= 0)) return {};
  btSphereShape sphere(std::max(radius, 1e-4f));
  btCollisionObject query;
  query.setCollisionShape(&sphere);
  query.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  struct Cb : btCollisionWorld::ContactResultCallback {
    WorldImpl* w;
    const btCollisionObject* query;
    unsigned mask;
    QueryTriggers t;
    std::map<uint64_t, Collider*> found;
    bool needsCollision(btBroadphaseProxy*) const override { return true; }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
      if (cp.getDistance() > 0) return 0;
      bool first_is_query = w0->getCollisionObject() == query;
      const btCollisionObjectWrapper* other = first_is_query ? w1 : w0;
      ColliderState* cs = w->Resolve(other->getCollisionObject(), other->getCollisionShape(), first_is_query ? i1 : i0);
      if (cs && w->Accepts(*cs, mask, t)) found.emplace(cs->order, cs->collider);
      return 0;
    }
  } cb;
  cb.w = this, cb.query = &query, cb.mask = mask, cb.t = t;
  world->contactTest(&query, cb);
  std::vector<Collider*> out;
  for (auto& [order, c] : cb.found) {
    out.push_back(c);
    if (first_only) break;
  }
  return out;
}

const std::vector<DebugLine>& WorldImpl::DebugLines() {
  debug_lines_.clear();
  if (!debug_flags) return debug_lines_;
  Prepare();
  int mode = 0;
  if (debug_flags & kDebugShapes) mode |= btIDebugDraw::DBG_DrawWireframe;
  if (debug_flags & kDebugContacts) mode |= btIDebugDraw::DBG_DrawContactPoints;
  if (debug_flags & kDebugJoints) mode |= btIDebugDraw::DBG_DrawConstraints | btIDebugDraw::DBG_DrawConstraintLimits;
  drawer_->setDebugMode(mode);
  world->debugDrawWorld();
  return debug_lines_;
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
    Log("physics: IgnoreLayerCollision with a layer out of 0..31 (" + std::to_string(a) + ", " +
        std::to_string(b) + ")");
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
    btCollisionObject* o = s->object_in_world ? s->object.get()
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
void PhysicsWorld::SyncTransforms() { impl_->Sync(); }
uint64_t PhysicsWorld::step_count() const { return impl_->step_count; }

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float max_distance, unsigned layer_mask,
                           QueryTriggers triggers) {
  auto hits = impl_->Ray(origin, direction, max_distance, layer_mask, triggers, false);
  if (hits.empty()) return false;
  if (hit) *hit = hits.front();
  return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float max_distance,
                                                 unsigned layer_mask, QueryTriggers triggers) {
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
  RegisterEnum<JointMotion>("JointMotion",
                            {{"Locked", JointMotion::Locked}, {"Limited", JointMotion::Limited}, {"Free", JointMotion::Free}});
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
