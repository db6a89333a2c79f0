// The physics world: trigger and collision callbacks found in the contacts of a step and delivered.

#include <algorithm>
#include <functional>
#include <map>

#include "platform/physics/internal/world_impl.h"
#include "platform/scene/object.h"

namespace bm::physics {

namespace {

/// What a callback of a step tells its components.
enum class EventKind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };

}  // namespace

// Finds the collider behind one side of a contact. A standalone collider's object carries it
// directly. For a body, a child shape decides if its user pointer belongs to this world, then the
// body's single collider, or else the compound's child at the given index. With 3 children, index
// 3 or -1 gives null, as do a null object and any other kind, so callers must check.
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

// The handles are gathered before the first call, so a callback may add or remove components
// without upsetting the loop. Each is looked up again just before its own call, which skips a
// component that an earlier callback disabled. When both objects are the same one, it is told
// once.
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

// Contacts are sorted into pairs, compared with the pairs kept from the previous call, and queued
// as events. Callbacks run last, when the manifolds are no longer read and both kept sets are
// already up to date.
void WorldImpl::DeliverEvents() {
  constexpr float kTouching = 1e-3f;
  std::unordered_map<uint64_t, PairInfo> now_triggers;
  std::map<uint64_t, std::vector<btPersistentManifold*>> new_contacts;
  std::unordered_set<uint64_t> now_contacts;
  // Collisions are keyed by body where there is one, so two bodies touching through several
  // colliders make one pair. Triggers are keyed by collider instead.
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
      // Bullet also keeps points whose shapes are still slightly apart, with the gap as a positive
      // distance: 0.0005 counts as touching, 0.002 does not.
      if (pt.getDistance() > kTouching) continue;
      ColliderState* ca = Resolve(a, nullptr, pt.m_index0);
      ColliderState* cb = Resolve(b, nullptr, pt.m_index1);
      if (!ca || !cb || !MayTouch(*ca, *cb)) continue;
      if (ca->trigger || cb->trigger) {
        ca->trigger_step = cb->trigger_step = step_count;
        now_triggers.try_emplace(PairKey(ca->order, cb->order), PairInfo{ca->collider, cb->collider});
      } else {
        uint64_t key = PairKey(id_of(a), id_of(b));
        now_contacts.insert(key);
        // Only pairs absent from the previous call are gathered, so a lasting contact is reported
        // once, and again only after a call without it.
        if (!contacts_.count(key)) {
          auto& list = new_contacts[key];
          if (std::find(list.begin(), list.end(), m) == list.end()) list.push_back(m);
        }
      }
    }
  }

  struct Event {
    EventKind kind;
    Handle<Object> target, also;
    Handle<Collider> other;
    Collision collision;
  };
  std::vector<Event> events;
  auto body_object = [](Collider* c) -> Object* {
    RigidBody* r = c->attached_rigidbody();
    return r ? r->object() : nullptr;
  };
  // Each side gets its own event naming the other collider. If either is gone, neither side hears
  // anything, not even an exit.
  auto trigger_events = [&](EventKind kind, const PairInfo& p) {
    Collider* a = p.a.Get();
    Collider* b = p.b.Get();
    if (!a || !b) return;
    events.push_back({kind, a->object(), body_object(a), b, {}});
    events.push_back({kind, b->object(), body_object(b), a, {}});
  };
  // Enter and stay are told apart by the previous pairs, so this must come before triggers_ is
  // replaced.
  for (auto& [key, p] : now_triggers)
    trigger_events(triggers_.count(key) ? EventKind::TriggerStay : EventKind::TriggerEnter, p);
  for (auto& [key, p] : triggers_)
    if (!now_triggers.count(key)) trigger_events(EventKind::TriggerExit, p);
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
        // Manifolds of one pair may hold the two objects in either order, so this is worked out
        // for each. Bullet's normal points towards body 0; turning it when flipped makes it point
        // towards the side being told.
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
            // Velocity of the body at the first touching point: linear plus angular × offset from
            // the centre of mass. Spin (0, 0, 2) at offset (1, 0, 0) adds (0, 2, 0). A side
            // without a body counts as still.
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
      events.push_back({EventKind::CollisionEnter, first_self->object(),
                        self_body ? self_body->body->object() : nullptr, nullptr, std::move(col)});
    }
  }
  contacts_ = std::move(now_contacts);

  for (Event& e : events) {
    Object* target = e.target.Get();
    if (!target) continue;
    Object* also = e.also.Get();
    // Collision events carry a null other collider, so they must be handled before the check
    // below, which would drop them.
    if (e.kind == EventKind::CollisionEnter) {
      Deliver(target, also, [&](Component& c) { c.OnCollisionEnter(e.collision); });
      continue;
    }
    Collider* other = e.other.Get();
    if (!other) continue;
    Deliver(target, also, [&](Component& c) {
      switch (e.kind) {
        case EventKind::TriggerEnter: c.OnTriggerEnter(*other); break;
        case EventKind::TriggerStay: c.OnTriggerStay(*other); break;
        case EventKind::TriggerExit: c.OnTriggerExit(*other); break;
        case EventKind::CollisionEnter: break;
      }
    });
  }
}

}  // namespace bm::physics
