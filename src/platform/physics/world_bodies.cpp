// The physics world: colliders and bodies joining and leaving, and keeping them in step with the scene
// (shapes, compounds, poses, settings).

#include <algorithm>
#include <cmath>

#include "platform/io/log.h"
#include "platform/physics/internal/world_impl.h"
#include "platform/scene/object.h"

namespace bm::physics {

namespace {

bool Near(const btTransform& a, const btTransform& b) {
  return (a.getOrigin() - b.getOrigin()).length2() < 1e-10f &&
         std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1) < 1e-7f;
}

const btTransform& InverseOfObjectPose(BodyState& b) {
  const Object& o = *b.body->object();
  if (!b.has_inverse || b.inverse_pose != o.pose_version()) {
    b.object_inverse = PoseOf(o).inverse();
    b.inverse_pose = o.pose_version();
    b.has_inverse = true;
  }
  return b.object_inverse;
}

}  // namespace

void WorldImpl::AddCollider(Collider& c) {
  if (c.world_ == this) return;
  int kind = ShapeKindOf(c);
  std::unique_ptr<ColliderState> s = TakeState(kind);
  s->collider = &c;
  s->world = this;
  s->order = next_order_++;
  s->kind = kind;
  c.world_ = this;
  c.state_ = s.get();
  if (new_from_ == kNoneNew) new_from_ = colliders_.size();
  Activate(*s);
  if (!scene_ && c.object()) scene_ = c.object()->scene();
  s->slot = colliders_.size();
  colliders_.push_back(std::move(s));
  pending_ = true;
}

std::unique_ptr<ColliderState> WorldImpl::TakeState(int kind) {
  if (spare_.empty()) return std::make_unique<ColliderState>();
  std::unique_ptr<ColliderState> s = std::move(spare_.back());
  spare_.pop_back();
  ColliderState fresh;
  // A box, sphere or capsule shape is known by its key alone and serves again when the new collider
  // asks for the same; mesh and height-field keys name their data by address, which may be reused.
  if (s->has_shape && s->key.kind == kind && kind >= 0 && kind <= 2) {
    fresh.key = s->key;
    fresh.built = std::move(s->built);
    fresh.has_shape = true;
  }
  fresh.object = std::move(s->object);
  if (fresh.object && !fresh.has_shape) fresh.object->setCollisionShape(nullptr);
  *s = std::move(fresh);
  return s;
}

void WorldImpl::Recycle(std::unique_ptr<ColliderState> s) {
  // Enough for every anchor of a big creation; beyond that states are freed.
  constexpr size_t kMostSpare = 1u << 16;
  if (spare_.size() < kMostSpare) spare_.push_back(std::move(s));
}

void WorldImpl::TakeOut(ColliderState& cs) {
  btCollisionObject* o = cs.object.get();
  cs.object_in_world = false;
  if (IsLeaving(o)) return;
  if (const btBroadphaseProxy* p = o->getBroadphaseHandle()) WakeAround(*o, p->m_aabbMin, p->m_aabbMax);
  o->setUserIndex(static_cast<int>(Kind::Leaving));
  out_.push_back(o);
  out_pairs_ = true;
}

bool WorldImpl::Reclaim(ColliderState& cs) {
  if (!cs.object || !IsLeaving(cs.object.get())) return false;
  cs.object->setUserIndex(static_cast<int>(Kind::Collider));
  cs.object_in_world = true;
  return true;
}

void WorldImpl::DrainLeaving() {
  if (!out_.empty()) {
    ForgetLeavingPairs();
    RemoveFromBroadphase();
  }
  if (spare_.empty()) {
    spare_.swap(leaving_);  // no new list to grow one state at a time
    constexpr size_t kMostSpare = 1u << 16;
    if (spare_.size() > kMostSpare) spare_.resize(kMostSpare);
  }
  for (auto& s : leaving_) Recycle(std::move(s));
  leaving_.clear();
}

// Bullet's broadphase is a btDbvtBroadphase, whose proxies sit in one of two trees (moving, fixed) and
// in a list by stage. Each proxy leaves them as destroyProxy takes it out, without its passes over the
// pair cache (ForgetLeavingPairs made one for all); and when most of the fixed tree goes, that tree is
// made again from the proxies that stay rather than taken apart leaf by leaf. The proxies and the old
// tree are freed later, a slice a step (ReleaseRetired).
void WorldImpl::RemoveFromBroadphase() {
  btDbvtBroadphase& bp = *broadphase;
  constexpr int kFixed = btDbvtBroadphase::STAGECOUNT;
  size_t from_fixed = 0;
  for (btCollisionObject* o : out_)
    if (IsLeaving(o) && static_cast<btDbvtProxy*>(o->getBroadphaseHandle())->stage == kFixed) ++from_fixed;
  // Inserting a leaf costs several times what removing one does.
  size_t fixed_leaves = static_cast<size_t>(bp.m_sets[1].m_leaves);
  bool remake_fixed = from_fixed > 0 && (fixed_leaves - from_fixed) * 4 < from_fixed;
  for (btCollisionObject* o : out_) {
    if (!IsLeaving(o)) continue;  // reclaimed, or listed twice
    auto* p = static_cast<btDbvtProxy*>(o->getBroadphaseHandle());
    if (p->stage != kFixed) bp.m_sets[0].remove(p->leaf);
    else if (!remake_fixed) bp.m_sets[1].remove(p->leaf);
    btDbvtProxy*& list = bp.m_stageRoots[p->stage];
    if (p->links[0]) p->links[0]->links[1] = p->links[1];
    else list = p->links[1];
    if (p->links[1]) p->links[1]->links[0] = p->links[0];
    retired_proxies_.push_back(p);
    o->setBroadphaseHandle(nullptr);
    world->removeCollisionObject(o);  // now only its place in the world's list
    o->setUserIndex(static_cast<int>(Kind::Collider));
  }
  if (remake_fixed) {
    // What btDbvt::clear leaves, but for the nodes, which wait in retired_nodes_, and the count of
    // leaves, which clear keeps (and the next batch's choice above reads).
    btDbvt& fixed = bp.m_sets[1];
    if (fixed.m_root) retired_nodes_.push_back(fixed.m_root);
    fixed.m_root = nullptr;
    fixed.m_leaves = 0;
    fixed.m_lkhd = -1;
    fixed.m_opath = 0;
    for (btDbvtProxy* p = bp.m_stageRoots[kFixed]; p; p = p->links[1])
      p->leaf = fixed.insert(btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax), p);
    if (fixed.m_root) fixed_tree.Rebuild(fixed, fixed.m_root);  // inserted one by one it is deep
  }
  bp.m_needcleanup = true;
  out_.clear();
}

void WorldImpl::ReleaseRetired(size_t most) {
  size_t freed = 0;
  for (; freed < most && !retired_nodes_.empty(); ++freed) {
    btDbvtNode* n = retired_nodes_.back();
    retired_nodes_.pop_back();
    if (n->isinternal()) {
      retired_nodes_.push_back(n->childs[1]);
      retired_nodes_.push_back(n->childs[0]);
    }
    btAlignedFree(n);
  }
  for (; freed < most && !retired_proxies_.empty(); ++freed) {
    btAlignedFree(retired_proxies_.back());
    retired_proxies_.pop_back();
  }
}

void WorldImpl::ForgetLeavingPairs() {
  if (!out_pairs_) return;
  out_pairs_ = false;
  struct Leaving : btOverlapCallback {
    bool processOverlap(btBroadphasePair& p) override {
      return IsLeaving(static_cast<const btCollisionObject*>(p.m_pProxy0->m_clientObject)) ||
             IsLeaving(static_cast<const btCollisionObject*>(p.m_pProxy1->m_clientObject));
    }
  } leaving;
  world->getPairCache()->processAllOverlappingPairs(&leaving, dispatcher.get());
}

void WorldImpl::Activate(ColliderState& cs) {
  cs.active_slot = active_.size();
  active_.push_back(&cs);
}

void WorldImpl::Deactivate(size_t i) {
  active_[i]->active_slot = kNotActive;
  if (i + 1 != active_.size()) {
    active_[i] = active_.back();
    active_[i]->active_slot = i;
  }
  active_.pop_back();
}

void WorldImpl::RemoveCollider(Collider& c) {
  ColliderState* cs = c.state_;
  c.world_ = nullptr;
  c.state_ = nullptr;
  if (!cs) return;
  // A collider's own Bullet object (static, or a trigger) leaves with the next batch, its state kept
  // until then; a part of a body's shape goes with the body's rebuild.
  bool own_object = cs->object_in_world || (cs->object && IsLeaving(cs->object.get()));
  Unplace(*cs);
  followers_dirty_ = true;
  if (cs->body && !cs->trigger && cs->body->in_world) {
    // Its shape is a part of the body's compound: take the body out until it is rebuilt.
    world->removeRigidBody(cs->body->rb.get());
    cs->body->in_world = false;
    cs->body->dirty = true;
  }
  if (cs->body && cs->body->single == cs) cs->body->single = nullptr;
  if (cs->trigger_step == step_count)
    for (auto it = triggers_.begin(); it != triggers_.end();)
      it = (it->second.a.Get() == &c || it->second.b.Get() == &c) ? triggers_.erase(it) : std::next(it);
  if (cs->active_slot != kNotActive) {
    Deactivate(cs->active_slot);
  } else if (cs->settled) {
    --settled_count_;
    c.object()->UnwatchMoves();
  }
  // The last collider takes its place.
  size_t slot = cs->slot;
  if (slot + 1 != colliders_.size()) {
    std::swap(colliders_[slot], colliders_.back());
    colliders_[slot]->slot = slot;
  }
  std::unique_ptr<ColliderState> gone = std::move(colliders_.back());
  colliders_.pop_back();
  gone->collider = nullptr;
  gone->body = nullptr;
  if (own_object) {
    leaving_.push_back(std::move(gone));
  } else {
    Recycle(std::move(gone));
  }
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
  new_bodies_.push_back(s.get());
  bodies_.push_back(std::move(s));
  pending_ = true;
  pending_other_ = true;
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
  // A collider with a body is never settled, so its parts are all in the active list; each looks for
  // its owner again at the next sync, since it is no longer placed.
  for (ColliderState* c : active_)
    if (c->body == bs) {
      c->body = nullptr;
      c->placed = false;
    }
  followers_dirty_ = true;
  if (bs->in_world) world->removeRigidBody(bs->rb.get());
  new_bodies_.erase(std::remove(new_bodies_.begin(), new_bodies_.end(), bs), new_bodies_.end());
  auto it = std::find_if(bodies_.begin(), bodies_.end(), [bs](auto& p) { return p.get() == bs; });
  if (it != bodies_.end()) bodies_.erase(it);
  pending_ = true;
  pending_other_ = true;
}

BodyState* WorldImpl::FindOwner(const Collider& c) const {
  std::vector<int32_t>& casts = scene_internal::CastCache<RigidBody>();  // looked up once for the walk
  for (const Object* o = c.object(); o; o = o->parent())
    for (auto& comp : o->components())
      if (auto* b = scene_internal::CastWith<RigidBody>(comp.get(), casts); b && b->world_ == this && b->state_)
        return b->state_;
  return nullptr;
}

void WorldImpl::Unplace(ColliderState& cs) {
  if (cs.object_in_world) TakeOut(cs);
  if (cs.body && !cs.trigger && cs.has_shape) cs.body->dirty = true;
  cs.placed = false;
}

void WorldImpl::Place(ColliderState& cs) {
  cs.placed = true;
  if (!cs.has_shape) return;
  if (cs.body && !cs.trigger) {
    if (cs.object_in_world) TakeOut(cs);
    return;
  }
  if (!cs.object) {
    cs.object = std::make_unique<btCollisionObject>();
    cs.object->setUserIndex(static_cast<int>(Kind::Collider));
    cs.object->setUserPointer(&cs);
  }
  Reclaim(cs);  // an object on its way out stays where it is
  btCollisionObject& o = *cs.object;
  int flags = cs.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (cs.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  bool refresh = o.getCollisionShape() != cs.built.shape.get() || o.getCollisionFlags() != flags;
  if (refresh && cs.object_in_world) {
    if (const btBroadphaseProxy* p = o.getBroadphaseHandle()) WakeAround(o, p->m_aabbMin, p->m_aabbMax);
    world->removeCollisionObject(&o);
    cs.object_in_world = false;
  }
  o.setCollisionShape(cs.built.shape.get());
  o.setCollisionFlags(flags);
  btTransform pose = cs.body
                         ? PoseOf(*cs.body->body->object()) * cs.local
                         : PoseOf(*cs.collider->object()) * btTransform(btQuaternion::getIdentity(), cs.built.offset);
  o.setWorldTransform(pose);
  o.setInterpolationWorldTransform(pose);
  if (!cs.object_in_world) {
    world->addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    o.forceActivationState(cs.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    cs.object_in_world = true;
  } else {
    btBroadphaseProxy* p = o.getBroadphaseHandle();
    btVector3 low = p->m_aabbMin, high = p->m_aabbMax;
    world->updateSingleAabb(&o);
    if (low != p->m_aabbMin || high != p->m_aabbMax) {
      // Moved: what rested on it at its old place, and what it came to.
      WakeAround(o, low, high);
      WakeAround(o, p->m_aabbMin, p->m_aabbMax);
    }
  }
}

bool WorldImpl::AnyAsleep() {
  if (!asleep_known) {
    any_asleep = false;
    const auto& bodies = world->getNonStaticRigidBodies();
    for (int i = 0; i < bodies.size() && !any_asleep; ++i)
      any_asleep = !bodies[i]->isStaticOrKinematicObject() && !bodies[i]->isActive();
    asleep_known = true;
  }
  return any_asleep;
}

void WorldImpl::WakeAround(const btCollisionObject& o, const btVector3& low, const btVector3& high) {
  if (!o.isStaticObject() || (o.getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) || !AnyAsleep())
    return;
  struct Wake : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* q) override {
      auto* rb = btRigidBody::upcast(static_cast<btCollisionObject*>(q->m_clientObject));
      if (rb && !rb->isStaticOrKinematicObject() && !rb->isActive()) rb->activate();
      return true;
    }
  } wake;
  broadphase->aabbTest(low, high, wake);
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
  BodyState* owner = (structure_dirty_ || moved || cs.owner_stale) ? FindOwner(c) : cs.body;
  cs.owner_stale = false;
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
  bool on_body_object = owner && o == owner->body->object();
  if (owner != cs.body || on_body_object != cs.on_body_object || trig != cs.trigger) followers_dirty_ = true;
  cs.body = owner;
  cs.on_body_object = on_body_object;
  cs.trigger = trig;
  cs.layer = layer;
  cs.seen_pose = pv;
  if (owner) {
    btTransform offset(btQuaternion::getIdentity(), cs.built.offset);
    // On the body's own object the part sits at its shape offset exactly.
    btTransform local = o == owner->body->object() ? offset : InverseOfObjectPose(*owner) * (PoseOf(*o) * offset);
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
  ++settled_count_;
  // Its object's moves and layer changes bring it back (SyncActive).
  cs.collider->object()->WatchMoves();
}

void WorldImpl::Unsettle(ColliderState& cs) {
  if (!cs.settled) return;
  cs.settled = false;
  --settled_count_;
  cs.collider->object()->UnwatchMoves();
  Activate(cs);
}

void WorldImpl::Sync(bool drain) {
  pending_ = false;
  pending_other_ = false;
  new_from_ = kNoneNew;
  // Every collider is looked at now: after bodies came, each looks for its owner again, which costs
  // less than finding the ones below the new bodies (a walk of every object under them).
  bool new_bodies = !new_bodies_.empty();
  new_bodies_.clear();
  body_triggers_.clear();
  if (scene_) scene_->TakeMoved([](Object&) {});
  for (ColliderState* cs : active_) cs->active_slot = kNotActive;
  active_.clear();
  settled_count_ = 0;
  for (auto& up : colliders_) {
    if (up->settled) up->collider->object()->UnwatchMoves();
    up->settled = false;
    if (new_bodies) up->owner_stale = true;
    SyncCollider(*up);
    Settle(*up);
    if (!up->settled) Activate(*up);
  }
  structure_dirty_ = false;
  if (drain) DrainLeaving();
  SyncBodiesAndJoints();
}

void WorldImpl::SyncStep() {
  if (structure_dirty_ || !scene_) {
    Sync(true);
    return;
  }
  SyncActive(true);
}

void WorldImpl::NoteNewBodies() {
  for (BodyState* b : new_bodies_) {
    Object* o = b->body->object();
    if (!o) continue;
    o->ForEachInTree([this](Object& x) {
      for (const auto& comp : x.components()) {
        auto* c = ComponentCast<Collider>(comp.get());
        ColliderState* cs = c && c->world_ == this ? c->state_ : nullptr;
        if (!cs) continue;
        cs->owner_stale = true;
        Unsettle(*cs);
      }
    });
  }
  new_bodies_.clear();
}

void WorldImpl::SyncActive(bool drain) {
  // After colliders, bodies or joints came or went, the colliders are looked at in the world's order
  // (the order a sync of everything takes), so that Bullet gets its objects in the same order.
  bool in_order = pending_other_;
  pending_ = false;
  pending_other_ = false;
  new_from_ = kNoneNew;
  NoteNewBodies();
  // Settled colliders whose objects moved or changed layer are looked at again.
  if (settled_count_ > 0)
    scene_->TakeMoved([this](Object& o) {
      for (const auto& comp : o.components()) {
        auto* c = ComponentCast<Collider>(comp.get());
        ColliderState* cs = c && c->world_ == this ? c->state_ : nullptr;
        if (cs) Unsettle(*cs);
      }
    });
  else scene_->TakeMoved([](Object&) {});
  body_triggers_.clear();
  if (in_order) {
    std::sort(active_.begin(), active_.end(), [](auto* a, auto* b) { return a->slot < b->slot; });
    size_t kept = 0;
    for (ColliderState* cs : active_) {
      SyncCollider(*cs);
      Settle(*cs);
      if (cs->settled) {
        cs->active_slot = kNotActive;
        continue;
      }
      cs->active_slot = kept;
      active_[kept++] = cs;
    }
    active_.resize(kept);
  } else {
    for (size_t i = 0; i < active_.size();) {
      ColliderState& cs = *active_[i];
      SyncCollider(cs);
      Settle(cs);
      if (cs.settled) {
        Deactivate(i);
      } else {
        ++i;
      }
    }
  }
  if (drain) DrainLeaving();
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
    // Parts of bodies are all active (never settled); they go in in the world's order of colliders.
    for (ColliderState* c : active_)
      if (c->body && c->body->dirty && !c->trigger && c->has_shape) c->body->parts.push_back(c);
    // After a sync of everything the active list is in that order already.
    auto by_slot = [](const ColliderState* x, const ColliderState* y) { return x->slot < y->slot; };
    for (auto& b : bodies_)
      if (b->dirty && b->parts.size() > 1 && !std::is_sorted(b->parts.begin(), b->parts.end(), by_slot))
        std::sort(b->parts.begin(), b->parts.end(), by_slot);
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
    // The children's tree is made once they sit in the principal frame (below), rather than made as
    // they are added and then moved leaf by leaf.
    compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.parts.size()));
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
    compound->createAabbTreeFromChildren();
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
  int flags =
      b.rb->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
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
  if (pending_ || !b.state_ || !b.state_->rb || b.state_->dirty) SyncQuery();
  return b.state_ && b.state_->rb ? b.state_ : nullptr;
}

}  // namespace bm::physics
