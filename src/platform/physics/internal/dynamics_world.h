#pragma once
// The Bullet world behind a PhysicsWorld: Bullet's discrete world, but for how a step finds the joints of
// each simulation island. Bullet looks for them with a pass over every joint for every island, which with
// hundreds of separate jointed bodies (a field of vehicles, a pile of hinged parts) costs more than the
// solving does; here one pass notes each joint's island and each island's joints are found by a binary
// search. The islands, their batches and the order of their joints stay exactly Bullet's, so the
// simulation is the same.

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace bm::physics {

class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void solveConstraints(btContactSolverInfo& info) override;

 private:
  /// Islands handed to the solver in batches, as Bullet's own island callback does.
  struct Batches : btSimulationIslandManager::IslandCallback {
    void processIsland(btCollisionObject** bodies, int num_bodies, btPersistentManifold** manifolds, int num_manifolds,
                       int island) override;
    /// Solves what has been gathered.
    void Flush();

    btContactSolverInfo* info = nullptr;
    btConstraintSolver* solver = nullptr;
    btIDebugDraw* debug = nullptr;
    btDispatcher* dispatcher = nullptr;
    btTypedConstraint** sorted = nullptr;
    int num_sorted = 0;
    /// The island of each sorted joint, in the same order (ascending).
    std::vector<int> islands;
    btAlignedObjectArray<btCollisionObject*> bodies;
    btAlignedObjectArray<btPersistentManifold*> manifolds;
    btAlignedObjectArray<btTypedConstraint*> constraints;
  };
  Batches batches_;
};

}  // namespace bm::physics
