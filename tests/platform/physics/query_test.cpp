#include <cmath>

#include "platform/physics/physics_fixture.h"

namespace bm::test {
namespace {

using QueryTest = PhysicsTest;

TEST_F(QueryTest, RaysFindTheNearestAndAllHitsInDistanceOrder) {
  Object* far = StaticBox("far", {0, 0, 10}, Vec3::One());
  Object* near = StaticBox("near", {0, 0, 5}, Vec3::One());
  Object* mid = StaticBox("mid", {0, 0, 7}, Vec3::One(), 5);
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 2}, &hit));
  EXPECT_EQ(hit.object(), near);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
  EXPECT_EQ(hit.rigidbody(), nullptr);

  auto all = world.RaycastAll({0, 0, 0}, {0, 0, 1});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].object(), near);
  EXPECT_EQ(all[1].object(), mid);
  EXPECT_EQ(all[2].object(), far);

  // Masks: only layer 5; and a limit that stops short of everything.
  ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, &hit, 100, LayerMaskOf(5)));
  EXPECT_EQ(hit.object(), mid);
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, &hit, 4));
  // A ray that starts inside a collider does not hit it.
  auto from_inside = world.RaycastAll({0, 0, 5}, {0, 0, 1});
  ASSERT_EQ(from_inside.size(), 2u);
  EXPECT_EQ(from_inside[0].object(), mid);
}

TEST_F(QueryTest, IgnoreRaycastLayerIsSkippedByDefault) {
  StaticBox("hidden", {0, 0, 3}, Vec3::One(), kIgnoreRaycastLayer);
  RaycastHit hit;
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, &hit));
  EXPECT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, &hit, 100, kAllLayers));
}

TEST_F(QueryTest, TriggersFollowTheGlobalSettingUnlessTheQuerySays) {
  Object* t = StaticBox("trigger", {0, 0, 3}, Vec3::One());
  t->GetComponent<Collider>()->is_trigger = true;
  struct Case {
    bool global;
    QueryTriggers q;
    bool found;
  } cases[] = {{true, QueryTriggers::UseGlobal, true},  {false, QueryTriggers::UseGlobal, false},
               {false, QueryTriggers::Collide, true},   {true, QueryTriggers::Ignore, false}};
  EXPECT_TRUE(world.queries_hit_triggers());
  for (auto& c : cases) {
    world.SetQueriesHitTriggers(c.global);
    RaycastHit hit;
    EXPECT_EQ(world.Raycast({0, 0, 0}, {0, 0, 1}, &hit, 100, kAllLayers, c.q), c.found);
    EXPECT_EQ(world.OverlapSphere({0, 0, 3}, 0.1f, kAllLayers, c.q).size(), c.found ? 1u : 0u);
    EXPECT_EQ(world.CheckSphere({0, 0, 3}, 0.1f, kAllLayers, c.q), c.found);
    EXPECT_EQ(world.SphereCast({0, 0, 0}, 0.2f, {0, 0, 1}, &hit, 100, kAllLayers, c.q), c.found);
  }
}

TEST_F(QueryTest, OverlapSphereListsCollidersInTheOrderTheyJoined) {
  Object* c = StaticBox("c", {0.5f, 0, 0}, Vec3::One());
  Object* a = StaticBox("a", {-0.5f, 0, 0}, Vec3::One(), 3);
  RigidBody* b = Ball("b", {0, 0.6f, 0}, 0.3f);
  StaticBox("away", {10, 0, 0}, Vec3::One());
  auto found = world.OverlapSphere({0, 0, 0}, 0.6f);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0]->object(), c);
  EXPECT_EQ(found[1]->object(), a);
  EXPECT_EQ(found[2]->object(), b->object());
  EXPECT_EQ(found[2]->attached_rigidbody(), b);
  auto masked = world.OverlapSphere({0, 0, 0}, 0.6f, ~LayerMaskOf(3));
  ASSERT_EQ(masked.size(), 2u);
  EXPECT_EQ(masked[1]->object(), b->object());
  EXPECT_FALSE(world.CheckSphere({5, 5, 5}, 1));
}

TEST_F(QueryTest, SphereCastReportsHowFarTheCentreTravelled) {
  StaticBox("wall", {0, 0, 10}, {4, 4, 1});
  RaycastHit hit;
  ASSERT_TRUE(world.SphereCast({0, 0, 0}, 1, {0, 0, 1}, &hit));
  EXPECT_NEAR(hit.distance, 8.5f, 0.02f);
  EXPECT_NEAR(hit.point.z, 9.5f, 0.02f);
  EXPECT_LT(hit.normal.z, -0.9f);
  EXPECT_FALSE(world.SphereCast({0, 3, 0}, 0.5f, {0, 0, 1}, &hit, 100));
}

TEST_F(QueryTest, ColliderRayAnswersWhetherAPointIsInside) {
  Object* box = StaticBox("box", {0, 0, 0}, {2, 2, 2});
  Collider* c = box->GetComponent<Collider>();
  // Inside: a ray from far above reaches the collider before the point, and a ray from the point
  // back up does not hit it (it starts inside).
  auto inside = [&](Vec3 p) {
    Vec3 far = p + Vec3{0, 50, 0};
    RaycastHit hit;
    bool entered = c->Raycast(far, p - far, &hit, Distance(far, p));
    bool hit_from_point = c->Raycast(p, far - p, &hit, 50);
    return entered && !hit_from_point;
  };
  EXPECT_TRUE(inside({0.5f, 0.5f, 0.5f}));
  EXPECT_FALSE(inside({3, 0, 0}));
  Bounds b = c->bounds();
  EXPECT_NEAR(b.min.x, -1, 1e-4f);
  EXPECT_NEAR(b.max.y, 1, 1e-4f);
}

TEST_F(QueryTest, TriangleMeshTerrainIsHitFromAbove) {
  Object* ground = scene.CreateObject("terrain");
  auto* m = ground->AddComponent<MeshCollider>();
  m->SetMesh({{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}}, {0, 2, 1, 0, 3, 2});
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({1, 5, 1}, {0, -1, 0}, &hit));
  EXPECT_NEAR(hit.distance, 5, 1e-3f);
  EXPECT_GT(std::fabs(hit.normal.y), 0.99f);
  RigidBody* ball = Ball("ball", {0, 2, 0});
  Seconds(2);
  EXPECT_NEAR(ball->object()->position().y, 0.5f, 0.02f);
  // Bad meshes are left out with a log line instead of crashing.
  Object* bad = scene.CreateObject("bad");
  bad->AddComponent<MeshCollider>()->SetMesh({{0, 0, 0}, {1, 0, 0}}, {0, 1, 7});
  EXPECT_FALSE(world.CheckSphere({0.5f, 0, 0}, 0.1f, ~LayerMaskOf(0) | 1u, QueryTriggers::Collide) &&
               world.OverlapSphere({0.5f, 0, 0}, 0.1f).size() > 1);
}

}  // namespace
}  // namespace bm::test

namespace bm::test {
namespace {

// Colliders made in a frame and moved before any query join at their current pose, alone (the
// editor's neighbour scan relies on it); one of them on a body takes the full path.
TEST_F(QueryTest, NewCollidersJoinAtTheirCurrentPoseWithoutASync) {
  Floor();
  Steps(1);
  std::vector<Object*> made;
  for (int i = 0; i < 3; ++i) {
    Object* o = StaticBox("new", {0, 0, 0}, {1, 1, 1});
    o->SetPosition({10.0f + 2 * i, 3, 0});
    made.push_back(o);
  }
  auto near = world.OverlapSphere({12, 3, 0}, 0.1f);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0]->object(), made[1]);
  EXPECT_TRUE(world.OverlapSphere({0, 3, 0}, 0.1f).empty());
  RigidBody* b = Box("body", {0, 0, 0});
  b->object()->SetPosition({20, 3, 0});
  auto on_body = world.OverlapSphere({20, 3, 0}, 0.1f);
  ASSERT_EQ(on_body.size(), 1u);
  EXPECT_EQ(on_body[0]->attached_rigidbody(), b);
}

// Settled static colliders are looked at again when their object moves or changes layer; a change of
// their size is seen at the next SyncTransforms.
TEST_F(QueryTest, SettledStaticCollidersFollowMovesLayersAndSyncedSizes) {
  Object* o = StaticBox("wall", {0, 0, 0}, {1, 1, 1});
  Steps(3);
  o->SetPosition({5, 0, 0});
  Steps(1);
  EXPECT_TRUE(world.OverlapSphere({0, 0, 0}, 0.1f).empty());
  EXPECT_EQ(world.OverlapSphere({5, 0, 0}, 0.1f).size(), 1u);
  o->set_layer(3);
  Steps(1);
  EXPECT_TRUE(world.OverlapSphere({5, 0, 0}, 0.1f, LayerMaskOf(0)).empty());
  EXPECT_EQ(world.OverlapSphere({5, 0, 0}, 0.1f, LayerMaskOf(3)).size(), 1u);
  o->GetComponent<BoxCollider>()->size = {5, 1, 1};
  world.SyncTransforms();
  EXPECT_EQ(world.OverlapSphere({7, 0, 0}, 0.1f, LayerMaskOf(3)).size(), 1u);
}

}  // namespace
}  // namespace bm::test
