// The Bullet world behind a PhysicsWorld: Bullet's step, with the joints of each island found in one pass.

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

}  // namespace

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
