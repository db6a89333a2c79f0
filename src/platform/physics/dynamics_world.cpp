// The Bullet world behind a PhysicsWorld: Bullet's step, with the joints of each island found in one pass
// and fixed objects left out of the passes over every object.

#include "platform/physics/internal/dynamics_world.h"

#include <algorithm>

namespace bm::physics {

namespace {

// The island a joint is solved with: its first body's, or when that has none (the fixed body, a static
// object) its second body's.
int IslandOf(const btTypedConstraint* c) {
  const btCollisionObject& a = c->getRigidBodyA();
  return a.getIslandTag() >= 0 ? a.getIslandTag() : c->getRigidBodyB().getIslandTag();
}

struct ByIsland {
  bool operator()(const btTypedConstraint* lhs, const btTypedConstraint* rhs) const {
    return IslandOf(lhs) < IslandOf(rhs);
  }
};

bool IsFixed(const btCollisionObject* o) { return o->isStaticObject() && !btRigidBody::upcast(o); }

constexpr int kNotMoving = -1;

}  // namespace

DynamicsWorld::DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                             btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
  // Bullet's own island manager gives way to one that knows which objects are fixed.
  if (m_ownsIslandManager) {
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
  }
  islands_.owner = this;
  m_islandManager = &islands_;
  m_ownsIslandManager = false;
}

DynamicsWorld::~DynamicsWorld() = default;

void DynamicsWorld::addCollisionObject(btCollisionObject* o, int group, int mask) {
  btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
  if (IsFixed(o)) {
    // What Bullet's island passes would leave on it after every step.
    o->setIslandTag(-1);
    o->setCompanionId(-2);
    o->setHitFraction(1);
    o->setUserIndex2(kNotMoving);
    return;
  }
  o->setUserIndex2(static_cast<int>(moving_.size()));
  moving_.push_back(o);  // the world's last object, so the order holds
}

void DynamicsWorld::removeCollisionObject(btCollisionObject* o) {
  // (A rigid body goes through removeRigidBody.)
  if (!btRigidBody::upcast(o)) Forget(o);
  btDiscreteDynamicsWorld::removeCollisionObject(o);
}

void DynamicsWorld::removeRigidBody(btRigidBody* body) {
  Forget(body);
  btDiscreteDynamicsWorld::removeRigidBody(body);
}

void DynamicsWorld::Forget(btCollisionObject* o) {
  int slot = o->getUserIndex2();
  if (o->getWorldArrayIndex() < 0 || slot < 0 || static_cast<size_t>(slot) >= moving_.size() || moving_[slot] != o)
    return;
  // The world moves its last object into the gap, so the order goes whatever is done here.
  moving_[slot] = moving_.back();
  moving_[slot]->setUserIndex2(slot);
  moving_.pop_back();
  o->setUserIndex2(kNotMoving);
  moving_unsorted_ = true;
}

const std::vector<btCollisionObject*>& DynamicsWorld::Moving() {
  if (moving_unsorted_) {
    std::sort(moving_.begin(), moving_.end(), [](const btCollisionObject* a, const btCollisionObject* b) {
      return a->getWorldArrayIndex() < b->getWorldArrayIndex();
    });
    for (size_t i = 0; i < moving_.size(); ++i) moving_[i]->setUserIndex2(static_cast<int>(i));
    moving_unsorted_ = false;
  }
  return moving_;
}

// Bullet's pass, over the objects that can be awake.
void DynamicsWorld::updateAabbs() {
  if (m_forceUpdateAllAabbs) {
    btDiscreteDynamicsWorld::updateAabbs();
    return;
  }
  for (btCollisionObject* o : Moving())
    if (o->isActive()) updateSingleAabb(o);
}

// Bullet's pass, over the objects that can be rigid bodies.
void DynamicsWorld::saveKinematicState(btScalar dt) {
  for (btCollisionObject* o : Moving()) {
    btRigidBody* body = btRigidBody::upcast(o);
    if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
      body->saveKinematicState(dt);
  }
}

// Bullet's two passes, over the objects that are not fixed: each body that takes part in islands gets
// the next index, and after the unions its island, with its place in the world's list for the islands
// to find it by.
void DynamicsWorld::Islands::updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) {
  int index = 0;
  for (btCollisionObject* o : owner->Moving()) {
    if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
    o->setCompanionId(-1);
    o->setHitFraction(1);
  }
  initUnionFind(index);
  findUnions(dispatcher, world);
}

void DynamicsWorld::Islands::storeIslandActivationState(btCollisionWorld*) {
  int index = 0;
  for (btCollisionObject* o : owner->Moving()) {
    if (!o->isStaticOrKinematicObject()) {
      o->setIslandTag(getUnionFind().find(index));
      getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
      o->setCompanionId(-1);
      ++index;
    } else {
      o->setIslandTag(-1);
      o->setCompanionId(-2);
    }
  }
}

void DynamicsWorld::solveConstraints(btContactSolverInfo& info) {
  int n = getNumConstraints();
  m_sortedConstraints.resize(n);
  for (int i = 0; i < n; ++i) m_sortedConstraints[i] = m_constraints[i];
  m_sortedConstraints.quickSort(ByIsland());

  Batches& b = batches_;
  b.info = &info;
  b.solver = m_constraintSolver;
  b.debug = getDebugDrawer();
  b.dispatcher = getDispatcher();
  b.sorted = n ? &m_sortedConstraints[0] : nullptr;
  b.num_sorted = n;
  b.islands.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) b.islands[static_cast<size_t>(i)] = IslandOf(m_sortedConstraints[i]);
  b.bodies.resize(0);
  b.manifolds.resize(0);
  b.constraints.resize(0);

  m_constraintSolver->prepareSolve(getNumCollisionObjects(), getDispatcher()->getNumManifolds());
  m_islandManager->buildAndProcessIslands(getDispatcher(), this, &b);
  b.Flush();
  m_constraintSolver->allSolved(info, m_debugDrawer);
}

void DynamicsWorld::Batches::processIsland(btCollisionObject** island_bodies, int num_bodies,
                                           btPersistentManifold** island_manifolds, int num_manifolds, int island) {
  if (island < 0) {
    // Islands not split: everything at once.
    solver->solveGroup(island_bodies, num_bodies, island_manifolds, num_manifolds, sorted, num_sorted, *info, debug,
                       dispatcher);
    return;
  }
  auto [from, to] = std::equal_range(islands.begin(), islands.end(), island);
  btTypedConstraint** first = from == to ? nullptr : sorted + (from - islands.begin());
  int count = static_cast<int>(to - from);
  if (info->m_minimumSolverBatchSize <= 1) {
    solver->solveGroup(island_bodies, num_bodies, island_manifolds, num_manifolds, first, count, *info, debug,
                       dispatcher);
    return;
  }
  for (int i = 0; i < num_bodies; ++i) bodies.push_back(island_bodies[i]);
  for (int i = 0; i < num_manifolds; ++i) manifolds.push_back(island_manifolds[i]);
  for (int i = 0; i < count; ++i) constraints.push_back(first[i]);
  if (constraints.size() + manifolds.size() > info->m_minimumSolverBatchSize) Flush();
}

void DynamicsWorld::Batches::Flush() {
  solver->solveGroup(bodies.size() ? &bodies[0] : nullptr, bodies.size(), manifolds.size() ? &manifolds[0] : nullptr,
                     manifolds.size(), constraints.size() ? &constraints[0] : nullptr, constraints.size(), *info, debug,
                     dispatcher);
  bodies.resize(0);
  manifolds.resize(0);
  constraints.resize(0);
}

}  // namespace bm::physics
