// The layer's Bullet world leaves fixed objects out of its passes over every object: it must step
// exactly as Bullet's own world does, through objects coming and going (which reorders Bullet's list).

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/physics/internal/dynamics_world.h"

namespace bm::physics {
namespace {

// Bullet's world or the layer's, with the same objects and the same changes made to them.
template <class World>
struct Rig {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  World world{&dispatcher, &broadphase, &solver, &config};
  btBoxShape cube{btVector3(0.5f, 0.5f, 0.5f)};
  btBoxShape slab{btVector3(20, 0.5f, 20)};
  std::vector<std::unique_ptr<btCollisionObject>> fixed;
  std::vector<std::unique_ptr<btDefaultMotionState>> motions;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btTypedConstraint>> joints;

  Rig() { world.setForceUpdateAllAabbs(false); }
  ~Rig() {
    for (auto& j : joints) world.removeConstraint(j.get());
    for (auto& b : bodies)
      if (b->getWorldArrayIndex() >= 0) world.removeRigidBody(b.get());
    for (auto& o : fixed)
      if (o->getWorldArrayIndex() >= 0) world.removeCollisionObject(o.get());
  }
  btCollisionObject* Fixed(btVector3 at, bool slab_shape = false, bool trigger = false) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(slab_shape ? static_cast<btCollisionShape*>(&slab) : &cube);
    o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                         (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    world.addCollisionObject(o.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    o->forceActivationState(ISLAND_SLEEPING);
    fixed.push_back(std::move(o));
    return fixed.back().get();
  }
  btRigidBody* Body(btVector3 at, float mass = 1) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) cube.calculateLocalInertia(mass, inertia);
    motions.push_back(
        std::make_unique<btDefaultMotionState>(btTransform(btQuaternion(btVector3(0, 1, 0), at.x() * 0.3f), at)));
    auto b = std::make_unique<btRigidBody>(mass, motions.back().get(), &cube, inertia);
    if (mass == 0) {
      b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      b->setActivationState(DISABLE_DEACTIVATION);
    }
    world.addRigidBody(b.get());
    bodies.push_back(std::move(b));
    return bodies.back().get();
  }
  void Hinge(btRigidBody* a, btRigidBody* b) {
    joints.push_back(std::make_unique<btHingeConstraint>(*a, *b, btVector3(0.6f, 0, 0), btVector3(-0.6f, 0, 0),
                                                         btVector3(0, 0, 1), btVector3(0, 0, 1)));
    world.addConstraint(joints.back().get(), true);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) world.stepSimulation(1.0f / 60, 0, 1.0f / 60);
  }
};

// Builds the same scene in a rig and puts it through the same changes, step by step.
template <class World>
std::vector<btTransform> RunScene() {
  Rig<World> r;
  r.Fixed({0, -0.5f, 0}, true);
  // Fixed blocks and triggers among the bodies' objects, so that removals move both about in the list.
  std::vector<btCollisionObject*> blocks;
  std::vector<btRigidBody*> bodies;
  for (int i = 0; i < 12; ++i) {
    blocks.push_back(r.Fixed({float(i) * 1.5f - 8, 0.5f, 6}, false, i % 3 == 0));
    bodies.push_back(r.Body({float(i) * 1.5f - 8, 3.0f + float(i % 4), 0}));
    if (i % 2) r.Hinge(bodies[i - 1], bodies[i]);
  }
  btRigidBody* pusher = r.Body({-12, 0.5f, 0}, 0);
  // Boxes resting on a fixed block that goes away, and on one that moves out from under them.
  btCollisionObject* gone = r.Fixed({10, 0.5f, -6});
  btCollisionObject* moved = r.Fixed({14, 0.5f, -6});
  btRigidBody* on_gone = r.Body({10, 1.6f, -6});
  btRigidBody* on_moved = r.Body({14, 1.6f, -6});
  r.Steps(90);

  // Remove from the middle of the list (the last object takes each gap), add more, and move things.
  r.world.removeCollisionObject(blocks[4]);
  r.world.removeRigidBody(bodies[7]);
  r.world.removeCollisionObject(blocks[0]);
  r.world.removeCollisionObject(gone);
  on_gone->activate();
  moved->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(18, 0.5f, -6)));
  r.world.updateSingleAabb(moved);
  on_moved->activate();
  for (int i = 0; i < 4; ++i) {
    r.Body({float(i) * 1.2f - 3, 6, 2});
    r.Fixed({float(i) * 2 - 3, 0.5f, 2});
  }
  pusher->getMotionState()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(-6, 0.5f, 0)));
  r.Steps(60);
  r.world.removeRigidBody(bodies[2]);
  r.world.removeCollisionObject(blocks[11]);
  r.Steps(60);

  std::vector<btTransform> poses;
  for (auto& b : r.bodies) poses.push_back(b->getWorldTransform());
  // The boxes whose support went fell to the ground.
  EXPECT_LT(on_gone->getWorldTransform().getOrigin().y(), 0.6f);
  EXPECT_LT(on_moved->getWorldTransform().getOrigin().y(), 0.6f);
  return poses;
}

bool Same(const btTransform& a, const btTransform& b) {
  btScalar x[16], y[16];
  a.getOpenGLMatrix(x);
  b.getOpenGLMatrix(y);
  return std::memcmp(x, y, sizeof x) == 0;
}

TEST(FixedObjects, StepsExactlyAsBulletsWorldThroughObjectsComingAndGoing) {
  std::vector<btTransform> bullet = RunScene<btDiscreteDynamicsWorld>();
  std::vector<btTransform> layer = RunScene<DynamicsWorld>();
  ASSERT_EQ(layer.size(), bullet.size());
  for (size_t i = 0; i < layer.size(); ++i) EXPECT_TRUE(Same(layer[i], bullet[i])) << "body " << i;
}

}  // namespace
}  // namespace bm::physics
