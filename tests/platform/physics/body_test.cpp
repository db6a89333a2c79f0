#include <cmath>

#include "platform/physics/internal/world_impl.h"
#include "platform/physics/physics_fixture.h"

namespace bm::test {
namespace {

using BodyTest = PhysicsTest;

TEST_F(BodyTest, DroppedBoxComesToRestOnTheFloorWithoutSinkingOrJitter) {
  Floor();
  RigidBody* box = Box("box", {0, 3, 0});
  Seconds(2);
  float y = box->object()->position().y;
  EXPECT_NEAR(y, 0.5f, 0.01f);
  float lo = y, hi = y;
  for (int i = 0; i < 50; ++i) {
    Steps(1);
    lo = std::min(lo, box->object()->position().y);
    hi = std::max(hi, box->object()->position().y);
  }
  EXPECT_LT(hi - lo, 0.001f);
  EXPECT_NEAR(box->object()->position().y, 0.5f, 0.01f);
}

TEST_F(BodyTest, TheAppsFixedStepMovesBodies) {
  RigidBody* ball = Ball("ball", {0, 10, 0});
  app.RunSeconds(1, 0.02f);
  // Free fall for about one second: 4.9 m.
  EXPECT_NEAR(ball->object()->position().y, 10 - 0.5f * 9.81f, 0.25f);
  EXPECT_NEAR(ball->velocity().y, -9.81f, 0.3f);
}

}  // namespace
}  // namespace bm::test

namespace bm::test {
namespace {

TEST_F(BodyTest, ChildCollidersMakeOneBodyWithTheirCentreOfMass) {
  Object* root = scene.CreateObject("creation");
  root->SetPosition({0, 5, 0});
  for (float x : {0.0f, 2.0f}) {
    Object* part = scene.CreateObject("part", root);
    part->SetLocalPosition({x, 0, 0});
    part->AddComponent<BoxCollider>();
  }
  auto* body = root->AddComponent<RigidBody>();
  body->mass = 4;
  body->use_gravity = false;
  EXPECT_NEAR(body->world_center_of_mass().x, 1, 1e-4f);
  EXPECT_EQ(root->child(1)->GetComponent<Collider>()->attached_rigidbody(), body);
  // A push through the centre of mass moves it without turning it.
  body->AddForce({0, 4, 0}, ForceMode::Impulse);
  EXPECT_NEAR(body->velocity().y, 1, 1e-4f);
  Steps(10);
  EXPECT_NEAR(root->position().y, 5.2f, 1e-3f);
  EXPECT_LT(body->angular_velocity().Length(), 1e-4f);
  // An impulse at one end also turns it.
  body->AddForceAtPosition({0, 1, 0}, {2, 5.2f, 0}, ForceMode::Impulse);
  EXPECT_GT(body->angular_velocity().z, 0.01f);
}

TEST_F(BodyTest, ReparentedColliderIsFoundAtItsNewPlaceInTheSameFrame) {
  RigidBody* a = Box("a", {0, 0, 0});
  RigidBody* b = Box("b", {10, 0, 0});
  a->use_gravity = b->use_gravity = false;
  Object* block = scene.CreateObject("block", a->object());
  block->SetLocalPosition({0, 2, 0});
  auto* c = block->AddComponent<SphereCollider>();
  c->radius = 0.25f;
  Steps(1);
  EXPECT_EQ(c->attached_rigidbody(), a);
  // Assembly moves the block under b and asks at once what is near its new place.
  block->SetParent(b->object(), false);
  block->SetLocalPosition({0, 3, 0});
  world.SyncTransforms();
  auto found = world.OverlapSphere({10, 3, 0}, 0.1f);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], c);
  EXPECT_EQ(c->attached_rigidbody(), b);
  EXPECT_TRUE(world.OverlapSphere({0, 2, 0}, 0.1f).empty());
  // Mass by volume: a unit box and a ball of radius 0.25 (volume 0.065) 3 m above it.
  EXPECT_NEAR(b->world_center_of_mass().y, 3 * 0.0654f / 1.0654f, 0.005f);
  // Taking the body away leaves the collider static where it is.
  scene.Destroy(b);
  scene.FlushDestroyed();
  world.SyncTransforms();
  EXPECT_EQ(c->attached_rigidbody(), nullptr);
  EXPECT_EQ(world.OverlapSphere({10, 3, 0}, 0.1f).size(), 1u);
}

TEST_F(BodyTest, CollidersAddedAndRemovedBetweenStepsJoinAndLeaveAtOnce) {
  Object* o = StaticBox("new", {0, 0, 0}, Vec3::One());
  EXPECT_TRUE(world.CheckSphere({0, 0, 0}, 0.1f));
  o->GetComponent<Collider>()->set_enabled(false);
  EXPECT_FALSE(world.CheckSphere({0, 0, 0}, 0.1f));
  o->GetComponent<Collider>()->set_enabled(true);
  o->SetPosition({5, 0, 0});
  world.SyncTransforms();
  EXPECT_FALSE(world.CheckSphere({0, 0, 0}, 0.1f));
  EXPECT_TRUE(world.CheckSphere({5, 0, 0}, 0.1f));
  // Scale scales the shape.
  o->SetLocalScale({4, 1, 1});
  world.SyncTransforms();
  EXPECT_TRUE(world.CheckSphere({6.9f, 0, 0}, 0.05f));
  scene.Destroy(o);
  scene.FlushDestroyed();
  EXPECT_FALSE(world.CheckSphere({5, 0, 0}, 0.1f));
}

// The way a creation's anchors and blocks leave at assembly: most of the still colliders go at once,
// between two steps. The rest stay solid and found; the ones gone are neither hit nor touched, from
// the moment they are switched off; one switched on again before the next sync is there as before.
TEST_F(BodyTest, MostStillCollidersLeavingAtOnceLeaveTheRestAsTheyWere) {
  Floor();
  std::vector<Collider*> boxes;
  for (int x = 0; x < 20; ++x)
    for (int z = 0; z < 20; ++z) {
      Object* o = StaticBox("box", {x * 2.0f - 19, 0.5f, z * 2.0f - 19}, Vec3::One());
      boxes.push_back(o->GetComponent<Collider>());
      // Anchors are triggers on their own layer; every fourth box carries one above it.
      if ((x + z) % 4 == 0) {
        Object* a = StaticBox("anchor", {x * 2.0f - 19, 1.02f, z * 2.0f - 19}, {0.8f, 0.04f, 0.8f}, 8);
        a->GetComponent<Collider>()->is_trigger = true;
        boxes.push_back(a->GetComponent<Collider>());
      }
    }
  Steps(5);  // long enough for the broadphase to count them among the things that do not move
  std::vector<Object*> kept;
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (i % 25 == 0) {
      kept.push_back(boxes[i]->object());
      continue;
    }
    boxes[i]->set_enabled(false);
  }
  // boxes[0] is kept (its anchor, boxes[1], goes); boxes[2] and boxes[3] are boxes without anchors.
  Vec3 gone_at = boxes[3]->object()->position();
  EXPECT_FALSE(world.CheckSphere(gone_at, 0.1f));
  for (Object* k : kept) EXPECT_TRUE(world.CheckSphere(k->position(), 0.1f)) << k->name();
  // Back before anything synced: it stays as it was.
  Collider* back = boxes[2];
  back->set_enabled(true);
  world.SyncTransforms();
  EXPECT_TRUE(world.CheckSphere(back->object()->position(), 0.1f));
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast(gone_at + Vec3{0, 5, 0}, {0, -1, 0}, &hit));
  EXPECT_EQ(hit.object()->name(), "floor");
  // Boxes dropped on a kept box, on the one back and where one went: the first two rest on top.
  RigidBody* on_kept = Box("on_kept", kept[0]->position() + Vec3{0, 2, 0});
  RigidBody* on_back = Box("on_back", back->object()->position() + Vec3{0, 2, 0});
  RigidBody* on_gone = Box("on_gone", gone_at + Vec3{0, 2, 0});
  Seconds(2);
  EXPECT_NEAR(on_kept->object()->position().y, 1.5f, 0.05f);
  EXPECT_NEAR(on_back->object()->position().y, 1.5f, 0.05f);
  EXPECT_NEAR(on_gone->object()->position().y, 0.5f, 0.05f);
}

// When most of the still colliders go at once the broadphase makes its tree of still things anew from
// the rest: that tree then holds and counts exactly the rest, so that when most of those go in turn it
// is made anew again, and what stays is still found.
TEST_F(BodyTest, TheTreeOfStillCollidersMadeAnewHoldsExactlyTheRest) {
  std::vector<Collider*> boxes;
  for (int i = 0; i < 200; ++i)
    boxes.push_back(StaticBox("box", {i * 2.0f, 0.5f, 0}, Vec3::One())->GetComponent<Collider>());
  Steps(5);
  btDbvtBroadphase& bp = *world.impl().broadphase;
  btDbvt& still = bp.m_sets[1];
  struct Count : btDbvt::ICollide {
    void Process(const btDbvtNode*) override { ++leaves; }
    int leaves = 0;
  };
  for (size_t keep : {30u, 5u}) {
    SCOPED_TRACE(keep);
    for (size_t i = keep; i < boxes.size(); ++i) boxes[i]->set_enabled(false);
    boxes.resize(keep);
    Steps(1);
    Count in_tree;
    btDbvt::enumLeaves(still.m_root, in_tree);
    EXPECT_EQ(in_tree.leaves, static_cast<int>(keep));
    EXPECT_EQ(still.m_leaves, static_cast<int>(keep));
    EXPECT_EQ(world.OverlapSphere({200, 0, 0}, 400).size(), keep);
    for (Collider* c : boxes) EXPECT_TRUE(world.CheckSphere(c->object()->position(), 0.1f));
  }
}

// A body added above colliders that stood still for a while (a creation's blocks at assembly, the
// preview's parts) takes them as its parts at the next query, step or SyncTransforms, and gives them
// back as still colliders when it goes; colliders elsewhere are left as they were.
TEST_F(BodyTest, ABodyAddedAboveStillCollidersTakesThemAndGivesThemBack) {
  for (bool sync_transforms : {false, true}) {
    SCOPED_TRACE(sync_transforms ? "SyncTransforms first" : "a query first");
    Floor();
    Object* holder = scene.CreateObject("holder");
    holder->SetPosition({0, 3, 0});
    Object* left = StaticBox("left", {-1, 3, 0}, Vec3::One());
    Object* right = StaticBox("right", {1, 3, 0}, Vec3::One());
    left->SetParent(holder);
    right->SetParent(holder);
    Object* beside = StaticBox("beside", {6, 3, 0}, Vec3::One());
    Steps(5);
    auto* body = holder->AddComponent<RigidBody>();
    body->mass = 2;
    if (sync_transforms) world.SyncTransforms();
    auto found = world.OverlapSphere({1, 3, 0}, 0.1f);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->attached_rigidbody(), body);
    ASSERT_EQ(world.OverlapSphere({6, 3, 0}, 0.1f).size(), 1u);
    EXPECT_EQ(world.OverlapSphere({6, 3, 0}, 0.1f)[0]->attached_rigidbody(), nullptr);
    Seconds(2);
    EXPECT_NEAR(left->position().y, 0.5f, 0.05f) << "both boxes fell as one body";
    EXPECT_NEAR(right->position().y, 0.5f, 0.05f);
    EXPECT_NEAR(beside->position().y, 3, 1e-6f);
    scene.Destroy(body);
    scene.FlushDestroyed();
    found = world.OverlapSphere(right->position(), 0.1f);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->object(), right);
    EXPECT_EQ(found[0]->attached_rigidbody(), nullptr);
    float y = right->position().y;
    Seconds(1);
    EXPECT_EQ(right->position().y, y) << "still again";
    for (auto& r : std::vector<Object*>{holder, beside, scene.Find("floor")}) scene.Destroy(r);
    scene.FlushDestroyed();
  }
}

TEST_F(BodyTest, ExplosionForceFallsOffWithDistance) {
  struct Case {
    float distance;
    float expected_speed;  // impulse 10 × (1 − d / 10) on 1 kg
  } cases[] = {{0.0001f, 10}, {2, 8}, {5, 5}, {9, 1}, {12, 0}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.distance);
    RigidBody* b = Ball("b", {c.distance, 0, 0}, 0.1f);
    b->use_gravity = false;
    b->AddExplosionForce(10, {0, 0, 0}, 10, 0, ForceMode::Impulse);
    EXPECT_NEAR(b->velocity().Length(), c.expected_speed, 1e-3f);
    if (c.expected_speed > 0 && c.distance > 1) {
      EXPECT_GT(b->velocity().x, 0);
    }
    scene.Destroy(b->object());
    scene.FlushDestroyed();
  }
  // The upwards modifier lowers the centre for the direction only.
  RigidBody* b = Ball("b", {3, 0, 0}, 0.1f);
  b->AddExplosionForce(10, {0, 0, 0}, 10, 3, ForceMode::Impulse);
  EXPECT_NEAR(b->velocity().Length(), 7, 1e-3f);
  EXPECT_NEAR(b->velocity().x, b->velocity().y, 1e-3f);
}

TEST_F(BodyTest, ForceModesAndDrag) {
  RigidBody* b = Ball("b", {0, 0, 0}, 0.5f, 2);
  b->use_gravity = false;
  b->AddForce({0, 0, 1}, ForceMode::VelocityChange);
  EXPECT_NEAR(b->velocity().z, 1, 1e-5f);
  b->AddForce({0, 0, 2}, ForceMode::Impulse);  // 2 N·s on 2 kg
  EXPECT_NEAR(b->velocity().z, 2, 1e-5f);
  b->AddForce({0, 0, 100}, ForceMode::Force);  // 100 N for one step: +1 m/s
  Steps(1);
  EXPECT_NEAR(b->velocity().z, 3, 1e-4f);
  b->AddForce({0, 0, 50}, ForceMode::Acceleration);  // 50 m/s² for one step: +1 m/s
  Steps(1);
  EXPECT_NEAR(b->velocity().z, 4, 1e-4f);
  b->drag = 5;  // shrinks by (1 − 5 · 0.02) per step
  Steps(1);
  EXPECT_NEAR(b->velocity().z, 3.6f, 1e-3f);
  b->drag = 0;
  b->max_angular_velocity = 2;
  b->AddTorque({0, 50, 0}, ForceMode::VelocityChange);
  Steps(1);
  EXPECT_LE(b->angular_velocity().Length(), 2.001f);
}

TEST_F(BodyTest, KinematicBodyFollowsItsObjectAndPushes) {
  Floor();
  RigidBody* pusher = Box("pusher", {-3, 0.5f, 0});
  pusher->is_kinematic = true;
  RigidBody* box = Box("box", {0, 0.5f, 0});
  Steps(5);
  for (int i = 0; i < 50; ++i) {
    pusher->MovePosition(pusher->object()->position() + Vec3{0.05f, 0, 0});
    Steps(1);
  }
  EXPECT_NEAR(pusher->object()->position().x, -0.5f, 1e-3f);
  EXPECT_NEAR(pusher->object()->position().y, 0.5f, 1e-4f);
  EXPECT_GT(box->object()->position().x, 0.3f);
}

// Static colliders are left out of the step's passes over every object: a body asleep on one must
// still wake and fall when it moves away or goes, and stay put on the ones that stay.
TEST_F(BodyTest, ABoxAsleepOnAStaticColliderFallsWhenItMovesAwayOrGoes) {
  enum class Change { Moves, Goes, Stays };
  for (Change change : {Change::Moves, Change::Goes, Change::Stays}) {
    SCOPED_TRACE(static_cast<int>(change));
    App app;
    Scene& scene = app.scene();
    PhysicsWorld& world = scene.Service<PhysicsWorld>();
    auto box = [&](Vec3 at, Vec3 size) {
      Object* o = scene.CreateObject("box");
      o->SetPosition(at);
      o->AddComponent<BoxCollider>()->size = size;
      return o;
    };
    box({0, -10.5f, 0}, {40, 1, 40});  // the ground, far below
    for (int i = 0; i < 50; ++i) box({float(i % 10) * 3 - 15, 0, float(i / 10) * 3 + 5}, {1, 1, 1});
    Object* shelf = box({0, -0.5f, 0}, {2, 1, 2});
    Object* o = box({0, 0.5f, 0}, {1, 1, 1});
    auto* body = o->AddComponent<RigidBody>();
    for (int i = 0; i < 150 && !body->IsSleeping(); ++i) world.Step(kStep);
    ASSERT_TRUE(body->IsSleeping());
    if (change == Change::Moves) shelf->SetPosition({5, -0.5f, 0});
    if (change == Change::Goes) {
      scene.Destroy(shelf);
      scene.FlushDestroyed();
    }
    for (int i = 0; i < 50; ++i) world.Step(kStep);
    if (change == Change::Stays) {
      EXPECT_NEAR(o->position().y, 0.5f, 0.01f);
    } else {
      EXPECT_LT(o->position().y, -2.0f);
      // Found where it went, and no longer where it was.
      EXPECT_EQ(world.OverlapSphere({5, -0.5f, 0}, 0.1f).size(), change == Change::Moves ? 1u : 0u);
    }
  }
}

}  // namespace
}  // namespace bm::test
