#pragma once
// The Bullet world behind a PhysicsWorld: Bullet's discrete world, but for two things.
//
// How a step finds the joints of each simulation island. Bullet looks for them with a pass over every
// joint for every island, which with hundreds of separate jointed bodies (a field of vehicles, a pile of
// hinged parts) costs more than the solving does; here one pass notes each joint's island and each
// island's joints are found by a binary search.
//
// Which objects a step walks. Bullet's step makes several passes over every collision object (its bounds,
// the kinematic bodies' poses, the islands), though a static object without a body never changes in
// them: a creation being built is thousands of such colliders and no body at all. Here a static object
// that is not a rigid body is "fixed": the passes walk only the other objects (kept in the world's order,
// so that they meet them exactly as Bullet's own passes do). The owner keeps a fixed object asleep
// (ISLAND_SLEEPING) and calls updateSingleAabb itself when it moves one, as Bullet itself asks of a world
// that does not update every object's bounds (setForceUpdateAllAabbs(false)).
//
// The islands, their batches and the order of their bodies and joints stay exactly Bullet's, so the
// simulation is the same.

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace bm::physics {

class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                btCollisionConfiguration* config);
  ~DynamicsWorld() override;

  void addCollisionObject(btCollisionObject* o, int group, int mask) override;
  void removeCollisionObject(btCollisionObject* o) override;
  void removeRigidBody(btRigidBody* body) override;
  void updateAabbs() override;

  /// The objects that are not fixed, in the world's order.
  const std::vector<btCollisionObject*>& Moving();

 protected:
  void solveConstraints(btContactSolverInfo& info) override;
  void saveKinematicState(btScalar dt) override;

 private:
  /// Bullet's island manager, walking the objects that are not fixed. Fixed objects keep the island
  /// tag, companion and hit fraction Bullet's passes would give them again each step, set once.
  struct Islands : btSimulationIslandManager {
    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override;
    void storeIslandActivationState(btCollisionWorld* world) override;
    DynamicsWorld* owner = nullptr;
  };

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

  /// Takes an object off moving_ (nothing when it is not on it).
  void Forget(btCollisionObject* o);

  Batches batches_;
  Islands islands_;
  /// The objects that are not fixed; each one's place here is its user index 2 (−1 when fixed). Out of
  /// the world's order after a removal (which moves the world's last object into the gap) until
  /// Moving() sorts it again.
  std::vector<btCollisionObject*> moving_;
  bool moving_unsorted_ = false;
};

}  // namespace bm::physics
