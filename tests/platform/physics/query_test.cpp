#include <btBulletCollisionCommon.h>

#include <algorithm>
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
  } cases[] = {{true, QueryTriggers::UseGlobal, true},
               {false, QueryTriggers::UseGlobal, false},
               {false, QueryTriggers::Collide, true},
               {true, QueryTriggers::Ignore, false}};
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

// A sphere against a lone box is decided without Bullet's general convex solver; the answer must be the
// solver's at the faces, edges and corners of a turned, stretched box, inside it and around it. (A sphere
// exactly touching the box is left out: there the solver's answer is rounding, either way.)
TEST_F(QueryTest, OverlapSphereAgreesWithBulletOnBoxes) {
  const Vec3 size{1.0f, 0.4f, 2.0f}, pos{0.3f, 1.0f, -0.2f};
  const Quat turn = Quat::Euler(20, 35, -10);
  Object* box = StaticBox("box", pos, size);
  box->SetRotation(turn);

  // Bullet's own answer, from a world holding only the same box.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld raw(&dispatcher, &broadphase, &config);
  btBoxShape shape(btVector3(size.x, size.y, size.z) * 0.5f);
  shape.setMargin(std::min(0.04f, 0.25f * std::min({size.x, size.y, size.z})));  // as the layer's boxes
  btCollisionObject solid;
  solid.setCollisionShape(&shape);
  solid.setWorldTransform(btTransform(btQuaternion(turn.x, turn.y, turn.z, turn.w), btVector3(pos.x, pos.y, pos.z)));
  raw.addCollisionObject(&solid);
  auto bullet = [&](Vec3 c, float r) {
    btSphereShape sphere(r);
    btCollisionObject query;
    query.setCollisionShape(&sphere);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
    struct Cb : btCollisionWorld::ContactResultCallback {
      bool hit = false;
      btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                               const btCollisionObjectWrapper*, int, int) override {
        hit = hit || cp.getDistance() <= 0;
        return 0;
      }
    } cb;
    raw.contactTest(&query, cb);
    return cb.hit;
  };

  int hits = 0, misses = 0;
  for (float r : {0.05f, 0.3f})
    for (int i = -6; i <= 6; ++i)
      for (int j = -6; j <= 6; ++j)
        for (int k = -6; k <= 6; ++k) {
          Vec3 c = pos + turn * Vec3{i * 0.11f + 0.013f, j * 0.05f + 0.007f, k * 0.2f + 0.031f};
          bool expected = bullet(c, r);
          EXPECT_EQ(!world.OverlapSphere(c, r).empty(), expected) << i << " " << j << " " << k << " r " << r;
          ++(expected ? hits : misses);
        }
  EXPECT_GT(hits, 500);
  EXPECT_GT(misses, 500);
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

// Inside or out, exactly, for each kind of shape, moved, turned and scaled; points just either side of
// a face, a cap or a hull's slanted side.
TEST_F(QueryTest, ContainsPointIsExactForEveryConvexShape) {
  struct Case {
    const char* what;
    Vec3 point;
    bool inside;
  };
  Object* box = StaticBox("box", {10, 0, 0}, {2, 4, 6});
  box->SetRotation(Quat::AngleAxis(90, {0, 0, 1}));  // its Y (4 m) now lies along world X
  Object* ball = scene.CreateObject("ball");
  ball->SetPosition({0, 10, 0});
  ball->SetLocalScale({2, 1, 1});  // the radius scales with the largest axis
  auto* sphere = ball->AddComponent<SphereCollider>();
  sphere->radius = 0.5f;
  sphere->center = {0, 0.5f, 0};
  Object* pill = scene.CreateObject("pill");
  pill->SetPosition({0, 0, 10});
  auto* capsule = pill->AddComponent<CapsuleCollider>();
  capsule->radius = 0.5f;
  capsule->height = 3;  // caps' centres at x = ±1
  capsule->direction = 0;
  Object* hull = scene.CreateObject("hull");
  hull->SetPosition({-10, 0, 0});
  auto* mesh = hull->AddComponent<MeshCollider>();
  mesh->convex = true;
  // A tetrahedron with its corner at the origin and its slanted face x + y + z = 1, plus a point inside.
  mesh->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.2f, 0.2f, 0.2f}}, {});
  Object* ground = scene.CreateObject("terrain");
  ground->AddComponent<MeshCollider>()->SetMesh({{-5, 0, -5}, {5, 0, -5}, {0, 0, 5}}, {0, 2, 1});
  const std::pair<Collider*, std::vector<Case>> table[] = {
      {box->GetComponent<Collider>(),
       {{"centre", {10, 0, 0}, true},
        {"long side, turned", {11.99f, 0, 0}, true},
        {"past the long side", {12.01f, 0, 0}, false},
        {"short side, turned", {10, 0.99f, 0}, true},
        {"past the short side", {10, 1.01f, 0}, false},
        {"corner", {11.99f, 0.99f, 2.99f}, true},
        {"past the corner", {11.99f, 0.99f, 3.01f}, false}}},
      {sphere,
       {{"centre", {0, 10.5f, 0}, true},
        {"within the scaled radius", {0, 11.49f, 0}, true},
        {"past it", {0, 11.51f, 0}, false},
        {"the object's origin", {0, 10, 0}, true},
        {"below", {0, 9.49f, 0}, false}}},
      {capsule,
       {{"middle", {0, 0, 10}, true},
        {"end of the cap", {1.49f, 0, 10}, true},
        {"past the cap", {1.51f, 0, 10}, false},
        {"round the cap's edge", {1.3f, 0.3f, 10}, true},
        {"outside the cap's round", {1.4f, 0.4f, 10}, false},
        {"side", {0, 0.49f, 10.0f}, true},
        {"past the side", {0, 0.51f, 10}, false}}},
      {mesh,
       {{"near the corner", {-9.9f, 0.1f, 0.1f}, true},
        {"under the slant", {-10 + 0.33f, 0.33f, 0.33f}, true},
        {"over the slant", {-10 + 0.34f, 0.34f, 0.34f}, false},
        {"behind a flat face", {-10.01f, 0.1f, 0.1f}, false},
        {"inside its bounds only", {-9.2f, 0.7f, 0.7f}, false}}},
      {ground->GetComponent<Collider>(), {{"on a triangle mesh", {0, 0, 0}, false}}},
  };
  for (const auto& [collider, cases] : table)
    for (const Case& c : cases)
      EXPECT_EQ(collider->ContainsPoint(c.point), c.inside) << collider->object()->name() << ": " << c.what;
}

// A height field is the same ground as the triangle mesh of its grid (the same diagonals), hit at the
// same places from above, between samples too, wherever its object stands.
TEST_F(QueryTest, HeightFieldIsTheGroundOfTheSameTriangles) {
  constexpr int kSamples = 9;
  constexpr float kCell = 2;
  auto height = [](int i, int j) { return 0.3f * i + 0.2f * float((i * 7 + j * 3) % 5) - 0.1f * j; };
  std::vector<float> heights;
  std::vector<Vec3> vertices;
  std::vector<int> indices;
  float half = (kSamples - 1) * kCell / 2;
  for (int j = 0; j < kSamples; ++j)
    for (int i = 0; i < kSamples; ++i) {
      heights.push_back(height(i, j));
      vertices.push_back({-half + i * kCell, height(i, j), -half + j * kCell});
    }
  for (int j = 0; j + 1 < kSamples; ++j)
    for (int i = 0; i + 1 < kSamples; ++i) {
      int a = j * kSamples + i, b = a + 1, c = a + kSamples, d = c + 1;
      indices.insert(indices.end(), {a, c, b, b, c, d});
    }
  Vec3 place{30, -2, 5};
  Object* field = scene.CreateObject("field");
  field->SetPosition(place);
  field->set_layer(1);
  field->AddComponent<HeightFieldCollider>()->SetHeights(kSamples, kSamples, kCell, heights);
  Object* mesh = scene.CreateObject("mesh");
  mesh->SetPosition(place);
  mesh->set_layer(2);
  mesh->AddComponent<MeshCollider>()->SetMesh(vertices, indices);
  const Vec2 points[] = {{0, 0}, {2, 2}, {-7.9f, 7.9f}, {1.3f, -0.4f}, {0.6f, 1.2f}, {-3.1f, -5.7f}, {7.5f, 0.2f}};
  for (Vec2 p : points) {
    Vec3 from = place + Vec3{p.x, 50, p.y};
    RaycastHit on_field, on_mesh;
    ASSERT_TRUE(world.Raycast(from, {0, -1, 0}, &on_field, 100, LayerMaskOf(1))) << p.x << ", " << p.y;
    ASSERT_TRUE(world.Raycast(from, {0, -1, 0}, &on_mesh, 100, LayerMaskOf(2))) << p.x << ", " << p.y;
    EXPECT_EQ(on_field.collider->object(), field);
    EXPECT_NEAR(on_field.point.y, on_mesh.point.y, 1e-3f) << p.x << ", " << p.y;
  }
  // Outside the grid there is no ground.
  RaycastHit hit;
  EXPECT_FALSE(world.Raycast(place + Vec3{half + 1, 50, 0}, {0, -1, 0}, &hit, 100, LayerMaskOf(1)));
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
  // Carried by a parent without a collider, settled before and after it joined the parent.
  Object* holder = scene.CreateObject("holder");
  o->SetParent(holder);
  Steps(3);
  holder->SetPosition({0, 10, 0});
  Steps(1);
  EXPECT_TRUE(world.OverlapSphere({7, 0, 0}, 0.1f, LayerMaskOf(3)).empty());
  EXPECT_EQ(world.OverlapSphere({7, 10, 0}, 0.1f, LayerMaskOf(3)).size(), 1u);
  Object* late = StaticBox("late", {0, 0, 0}, {1, 1, 1});
  late->SetParent(holder, false);
  Steps(3);
  holder->SetPosition({0, 20, 0});
  Steps(1);
  EXPECT_TRUE(world.OverlapSphere({0, 10, 0}, 0.1f).empty());
  EXPECT_EQ(world.OverlapSphere({0, 20, 0}, 0.1f).size(), 1u);
}

}  // namespace
}  // namespace bm::test
