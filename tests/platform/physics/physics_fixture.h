#pragma once
// A headless app with an empty scene and helpers that build boxes, balls and floors for the physics tests.

#include <gtest/gtest.h>

#include "platform/app/app.h"
#include "platform/physics/collider.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/object.h"

namespace bm::test {

constexpr float kStep = 0.02f;

class PhysicsTest : public ::testing::Test {
 protected:
  App app;
  Scene& scene = app.scene();
  PhysicsWorld& world = scene.Service<PhysicsWorld>();

  Object* StaticBox(const char* name, Vec3 pos, Vec3 size, int layer = 0) {
    Object* o = scene.CreateObject(name);
    o->set_layer(layer);
    o->SetPosition(pos);
    o->AddComponent<BoxCollider>()->size = size;
    return o;
  }
  Object* Floor() { return StaticBox("floor", {0, -0.5f, 0}, {40, 1, 40}); }
  RigidBody* Box(const char* name, Vec3 pos, Vec3 size = Vec3::One(), float mass = 1) {
    Object* o = StaticBox(name, pos, size);
    auto* b = o->AddComponent<RigidBody>();
    b->mass = mass;
    return b;
  }
  RigidBody* Ball(const char* name, Vec3 pos, float radius = 0.5f, float mass = 1) {
    Object* o = scene.CreateObject(name);
    o->SetPosition(pos);
    o->AddComponent<SphereCollider>()->radius = radius;
    auto* b = o->AddComponent<RigidBody>();
    b->mass = mass;
    return b;
  }
  /// Steps the world directly (no frame hooks), `n` fixed steps.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) world.Step(kStep);
  }
  void Seconds(float s) { Steps(static_cast<int>(s / kStep + 0.5f)); }
};

}  // namespace bm::test
