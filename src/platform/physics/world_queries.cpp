// The physics world: rays, sphere casts, overlaps and the debug view.

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/physics/internal/world_impl.h"
#include "platform/scene/object.h"

namespace bm::physics {

// The layer number is taken modulo 32, so layer 33 tests bit 1 of the mask. For a trigger, Collide
// and Ignore settle the answer, and the remaining setting falls back to the world's own
// queries_hit_triggers.
bool WorldImpl::Accepts(const ColliderState& cs, unsigned mask, QueryTriggers t) const {
  if (!((mask >> (cs.layer & 31)) & 1u)) return false;
  if (!cs.trigger) return true;
  if (t == QueryTriggers::Collide) return true;
  if (t == QueryTriggers::Ignore) return false;
  return queries_hit_triggers;
}

// A first filter, called by each query before shapes are tested. True only means "maybe": a body
// of several parts passes whatever its parts are, so the callbacks must still call Resolve and
// Accepts for the part that was hit.
bool WorldImpl::MayAccept(const btCollisionObject* o, unsigned mask, QueryTriggers t) const {
  if (!o || IsLeaving(o)) return false;
  // A collider's own object, or a body of one part, is one collider: its layer and trigger flag
  // decide before any shape is tested. A body of several parts is sorted out part by part.
  const ColliderState* cs = nullptr;
  if (o->getUserIndex() == static_cast<int>(Kind::Collider))
    cs = static_cast<const ColliderState*>(o->getUserPointer());
  else if (o->getUserIndex() == static_cast<int>(Kind::Body)) {
    auto* b = static_cast<const BodyState*>(o->getUserPointer());
    if (!b->compound) cs = b->single;
  }
  return !cs || Accepts(*cs, mask, t);
}

namespace {
// Equal distances are ordered by the collider's order number, so the result doesn't depend on the
// sequence in which Bullet reports hits.
void SortHits(std::vector<std::pair<RaycastHit, uint64_t>>& hits) {
  std::sort(hits.begin(), hits.end(), [](auto& a, auto& b) {
    return a.first.distance != b.first.distance ? a.first.distance < b.first.distance : a.second < b.second;
  });
}

// Keeps hits in one of two ways. With all off, hits holds at most one entry, the nearest, and the
// lower order wins a tie. With all on, it holds one entry per order number, the nearest for that
// collider: order 7 reported at 5 and then at 3 leaves a single entry at 3.
struct HitCollector {
  bool all = false;
  std::vector<std::pair<RaycastHit, uint64_t>> hits;
  // Maps an order number to its position in hits; used only when all is on.
  std::unordered_map<uint64_t, size_t> index;
  void Add(const RaycastHit& h, uint64_t order) {
    if (!all) {
      if (hits.empty()) hits.push_back({h, order});
      else if (h.distance < hits[0].first.distance || (h.distance == hits[0].first.distance && order < hits[0].second))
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
  // Sorting moves the entries and makes the positions in index stale, so no Add may follow.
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
  // Written as a negated comparison so that a NaN distance is turned away along with zero and
  // negative ones.
  if (d.SqrLength() == 0 || !(max_distance > 0)) return {};
  // The same capped length sets the end of the ray and turns hit fractions back into distances, so
  // the cap must come before both.
  max_distance = std::min(max_distance, kUnlimitedDistance);
  struct Cb : btCollisionWorld::RayResultCallback {
    WorldImpl* w;
    unsigned mask;
    QueryTriggers t;
    float max_distance;
    Vec3 origin, d;
    HitCollector hits;
    bool needsCollision(btBroadphaseProxy* p) const override {
      return w->MayAccept(static_cast<const btCollisionObject*>(p->m_clientObject), mask, t);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
      // For a compound shape Bullet puts the child's index in m_triangleIndex; -1 stands for no
      // child.
      int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      ColliderState* cs = w->Resolve(r.m_collisionObject, nullptr, child);
      // Returning the fraction unchanged leaves the ray at its present length, so a refused part
      // doesn't hide what lies behind it.
      if (!cs || !w->Accepts(*cs, mask, t)) return m_closestHitFraction;
      float dist = r.m_hitFraction * max_distance;
      if (dist <= 1e-6f) return m_closestHitFraction;  // started inside it
      RaycastHit h;
      h.distance = dist;
      h.point = origin + d * dist;
      // A normal given in the object's own space is only rotated into the world, since a direction
      // has no position to shift.
      btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      h.normal = FromBt(n.safeNormalize());
      h.collider = cs->collider;
      hits.Add(h, cs->order);
      // For a single hit the ray is cut at the best one so far, which lets Bullet skip farther
      // objects: a hit at 10 on a ray of 50 gives 0.2. When collecting all hits the fraction must
      // stay as it was, or farther colliders would be lost. Add has just run, so hits[0] exists.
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

// Works like Ray with a moving sphere. A hit's distance is how far the centre travels before
// contact, not how far away the contact point is: a sphere of radius 1 heading straight at a wall
// 10 away hits at about 9.
std::vector<RaycastHit> WorldImpl::SphereSweep(Vec3 origin, float radius, Vec3 dir, float max_distance, unsigned mask,
                                               QueryTriggers t, bool all) {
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
    bool needsCollision(btBroadphaseProxy* p) const override {
      return w->MayAccept(static_cast<const btCollisionObject*>(p->m_clientObject), mask, t);
    }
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
  // Both ends have the same rotation, so the sweep is a pure translation.
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(origin + d * max_distance));
  world->convexSweepTest(&sphere, from, to, cb, 0);
  return cb.hits.Take();
}

// Gathers colliders by two routes into one map: lone boxes are decided in needsCollision, other
// shapes by Bullet's contact test in addSingleResult. The result runs by order number, not by
// distance, so first_only gives the lowest order rather than the nearest collider.
std::vector<Collider*> WorldImpl::Overlap(Vec3 center, float radius, unsigned mask, QueryTriggers t, bool first_only) {
  Prepare();
  // Zero is a valid radius here and is raised to a tiny sphere below; negative and NaN radii find
  // nothing.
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
    btVector3 center;
    btScalar radius;
    // Mutable because needsCollision is const yet records boxes. The key removes duplicates when
    // one collider yields several contacts, and keeps the output sorted.
    mutable std::map<uint64_t, Collider*> found;
    bool needsCollision(btBroadphaseProxy* p) const override {
      const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
      if (!w->MayAccept(o, mask, t)) return false;
      // A lone box (every block and anchor) is tested here: Bullet finds a sphere whose centre is inside a
      // box (the neighbour scans' usual case) with its general convex penetration solver, about a hundred
      // thousand instructions a pair. The test is the one that solver answers: the centre within the box
      // shrunk by its margin, grown by both margins (a sphere's margin is its radius).
      const btCollisionShape* shape = o->getCollisionShape();
      if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return true;
      const auto* box = static_cast<const btBoxShape*>(shape);
      // The centre is moved into the box's own frame, where the box is axis-aligned and symmetric,
      // so absolute coordinates are enough.
      btVector3 local = o->getWorldTransform().invXform(center), core = box->getHalfExtentsWithoutMargin();
      btScalar reach = radius + box->getMargin(), d2 = 0;
      for (int k = 0; k < 3; ++k) {
        btScalar out = btFabs(local[k]) - core[k];
        // Axes on which the centre lies within the core add nothing, so a centre inside it gives 0
        // and hits. With a core of 0.9, a margin of 0.1 and a radius of 1, reach is 1.1: a centre
        // at 1.9 on one axis gives 1.0 against 1.21 and hits, while 2.1 gives 1.44 and misses.
        if (out > 0) d2 += out * out;
      }
      if (d2 <= reach * reach) {
        ColliderState* cs = w->Resolve(o, shape, -1);
        if (cs && w->Accepts(*cs, mask, t)) found.emplace(cs->order, cs->collider);
      }
      // False for a hit too: the box is already recorded, and true would send it through the
      // costly solver.
      return false;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
      // A positive distance is a gap between the shapes; exact touching counts as overlap, as in
      // the box test.
      if (cp.getDistance() > 0) return 0;
      // The query sphere can be on either side of the pair, and the child index must come from the
      // same side as the other object.
      bool first_is_query = w0->getCollisionObject() == query;
      const btCollisionObjectWrapper* other = first_is_query ? w1 : w0;
      ColliderState* cs = w->Resolve(other->getCollisionObject(), other->getCollisionShape(), first_is_query ? i1 : i0);
      if (cs && w->Accepts(*cs, mask, t)) found.emplace(cs->order, cs->collider);
      return 0;
    }
  } cb;
  cb.w = this, cb.query = &query, cb.mask = mask, cb.t = t;
  // Uses the sphere's raised radius rather than the argument, so both routes test the same size.
  cb.center = ToBt(center), cb.radius = sphere.getRadius();
  world->contactTest(&query, cb);
  std::vector<Collider*> out;
  for (auto& [order, c] : cb.found) {
    out.push_back(c);
    if (first_only) break;
  }
  return out;
}

// The returned list belongs to the world and is refilled by each call, so a caller that needs the
// lines for longer must copy them.
const std::vector<DebugLine>& WorldImpl::DebugLines() {
  debug_lines_.clear();
  if (!debug_flags) return debug_lines_;
  Prepare();
  DrainLeaving();  // the view shows only what is there
  int mode = 0;
  if (debug_flags & kDebugShapes) mode |= btIDebugDraw::DBG_DrawWireframe;
  if (debug_flags & kDebugContacts) mode |= btIDebugDraw::DBG_DrawContactPoints;
  if (debug_flags & kDebugJoints) mode |= btIDebugDraw::DBG_DrawConstraints | btIDebugDraw::DBG_DrawConstraintLimits;
  drawer_->setDebugMode(mode);
  world->debugDrawWorld();
  return debug_lines_;
}

}  // namespace bm::physics
