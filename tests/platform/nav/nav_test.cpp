// Navigation meshes baked from a small walled yard, and walkers on them.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "platform/app/app.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/layers.h"
#include "platform/scene/object.h"

namespace bm {
namespace {

constexpr float kWallHalf = 10;  // the wall runs from x = -10 to 10 along z = 0

class NavTest : public ::testing::Test {
 protected:
  App app;
  Scene& scene = app.scene();
  NavWorld& nav = scene.Service<NavWorld>();
  std::filesystem::path data = std::filesystem::temp_directory_path() / ("bm_nav_" + std::to_string(::getpid()));

  void SetUp() override {
    std::filesystem::remove_all(data);
    io::SetDataFolder(data);
    Box("floor", {0, -0.5f, 0}, {60, 1, 60});
    Box("wall", {0, 1.5f, 0}, {2 * kWallHalf, 3, 1});
  }
  void TearDown() override { std::filesystem::remove_all(data); }

  Object* Box(const char* name, Vec3 pos, Vec3 size) {
    Object* o = scene.CreateObject(name);
    o->SetPosition(pos);
    o->AddComponent<BoxCollider>()->size = size;
    return o;
  }
  bool Bake() { return nav.BakeFromScene(scene, {}, {}, /*cache=*/false); }

  /// Does the segment a–b pass through the wall's footprint?
  static bool CrossesWall(Vec3 a, Vec3 b) {
    if ((a.z < 0) == (b.z < 0)) return false;
    const float t = a.z / (a.z - b.z);
    const float x = a.x + (b.x - a.x) * t;
    return std::fabs(x) < kWallHalf;
  }
  /// The shortest way from a to b past the end of the wall at x = +end (or -end), in the plane.
  static float AroundWall(Vec3 a, Vec3 b, float end) {
    auto d = [](float x0, float z0, float x1, float z1) { return std::hypot(x1 - x0, z1 - z0); };
    return std::min(d(a.x, a.z, end, 0) + d(end, 0, b.x, b.z), d(a.x, a.z, -end, 0) + d(-end, 0, b.x, b.z));
  }
};

TEST_F(NavTest, RoutesAroundAWallNeverThroughIt) {
  ASSERT_TRUE(Bake()) << nav.last_bake();
  struct Case {
    Vec3 from, to;
  };
  const Case cases[] = {{{0, 0, -8}, {0, 0, 8}}, {{-6, 0, -4}, {5, 0, 12}}, {{9, 0, -2}, {-9, 0, 2}}};
  for (const Case& c : cases) {
    std::vector<Vec3> path;
    bool partial = true;
    ASSERT_TRUE(nav.mesh().FindPath(c.from, c.to, &path, &partial));
    EXPECT_FALSE(partial);
    ASSERT_GE(path.size(), 3u) << "a straight line would go through the wall";
    for (size_t i = 1; i < path.size(); ++i) EXPECT_FALSE(CrossesWall(path[i - 1], path[i])) << "segment " << i;
    // The walker keeps its radius from the wall's end; the shortest way round is past that corner.
    const float shortest = AroundWall(c.from, c.to, kWallHalf + 0.5f);
    const float length = NavMesh::PathLength(path);
    EXPECT_GE(length, shortest * 0.97f);
    EXPECT_LE(length, shortest * 1.10f) << "from " << c.from.x << "," << c.from.z << ": " << path.size()
                                        << " corners, 2nd at " << path[1].x << "," << path[1].z;
  }
}

TEST_F(NavTest, UnreachableRoofEndsAtTheNearestReachablePoint) {
  Box("house", {15, 3, 15}, {6, 6, 6});  // walls too high to climb, its roof at y = 6
  ASSERT_TRUE(Bake());
  std::vector<Vec3> path;
  bool partial = false;
  ASSERT_TRUE(nav.mesh().FindPath({0, 0, -8}, {15, 6, 15}, &path, &partial));
  EXPECT_TRUE(partial);
  const Vec3 end = path.back();
  EXPECT_LT(end.y, 1.0f) << "the path must stay on the ground";
  // It ends next to the house, not anywhere else on the ground.
  const float dx = std::max(std::fabs(end.x - 15) - 3, 0.0f), dz = std::max(std::fabs(end.z - 15) - 3, 0.0f);
  EXPECT_LT(std::hypot(dx, dz), 1.5f) << end.x << ", " << end.z;
}

TEST_F(NavTest, AgentsWalkAroundTheWallStopAndResume) {
  ASSERT_TRUE(Bake());
  Object* walker = scene.CreateObject("goblin");
  walker->SetPosition({0, 0, -8});
  auto* agent = walker->AddComponent<nav_agent>();
  agent->stopping_distance = 0.3f;
  app.RunFrames(1, 0.02f);
  ASSERT_TRUE(agent->on_mesh());
  ASSERT_TRUE(agent->SetDestination({0, 0, 8}));
  Vec3 last = walker->position();
  bool crossed = false;
  for (int i = 0; i < 100; ++i) {  // two seconds, then stopped for one
    app.RunFrames(1, 0.02f);
    crossed |= CrossesWall(last, walker->position());
    last = walker->position();
  }
  agent->Stop();
  app.RunFrames(40, 0.02f);  // it slows down at its acceleration
  const Vec3 held = walker->position();
  app.RunFrames(40, 0.02f);
  EXPECT_LT((walker->position() - held).Length(), 0.05f) << "a stopped agent stands still";
  agent->Resume();
  for (int i = 0; i < 600 && agent->remaining_distance() > 0.5f; ++i) {
    app.RunFrames(1, 0.02f);
    crossed |= CrossesWall(last, walker->position());
    last = walker->position();
  }
  EXPECT_FALSE(crossed);
  EXPECT_LT((walker->position() - Vec3{0, 0, 8}).Length(), 0.8f);
}

TEST_F(NavTest, OffTheMeshAgentsStayIdleAndTargetsSnap) {
  ASSERT_TRUE(Bake());
  Object* lost = scene.CreateObject("lost");
  lost->SetPosition({0, 50, 200});
  auto* stray = lost->AddComponent<nav_agent>();
  Object* walker = scene.CreateObject("walker");
  walker->SetPosition({-5, 0, -5});
  auto* agent = walker->AddComponent<nav_agent>();
  app.RunFrames(1, 0.02f);
  EXPECT_FALSE(stray->on_mesh());
  TakeLoggedLines();
  for (int i = 0; i < 30; ++i) EXPECT_FALSE(stray->SetDestination({0, 0, 0}));  // asked every frame
  const std::string said = TakeLoggedLines();
  size_t lines = 0;
  for (size_t at = said.find("cannot walk"); at != std::string::npos; at = said.find("cannot walk", at + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << said;
  app.RunFrames(20, 0.02f);
  EXPECT_EQ(lost->position().y, 50) << "an agent off the mesh is not moved";
  // A destination out in the air snaps down onto the floor.
  ASSERT_TRUE(agent->SetDestination({-5, 6, 5}));
  EXPECT_LT(agent->destination().y, 0.5f);
}

TEST_F(NavTest, TheSameWorldLoadsFromTheCacheAChangedOneBakesAgain) {
  ASSERT_TRUE(nav.BakeFromScene(scene));
  EXPECT_EQ(nav.last_bake(), "baked");
  const int polys = nav.mesh().polygon_count();
  ASSERT_TRUE(nav.BakeFromScene(scene));
  EXPECT_EQ(nav.last_bake(), "cached");
  EXPECT_EQ(nav.mesh().polygon_count(), polys);
  std::vector<Vec3> path;
  EXPECT_TRUE(nav.mesh().FindPath({0, 0, -8}, {0, 0, 8}, &path)) << "a cached mesh answers queries";
  Box("rock", {-15, 1, -15}, {3, 2, 3});
  ASSERT_TRUE(nav.BakeFromScene(scene));
  EXPECT_EQ(nav.last_bake(), "baked");
  // A broken cache file is baked over, not trusted.
  for (auto& f : std::filesystem::recursive_directory_iterator(data / "navmesh"))
    if (f.is_regular_file()) std::filesystem::resize_file(f.path(), 10);
  ASSERT_TRUE(nav.BakeFromScene(scene));
  EXPECT_EQ(nav.last_bake(), "baked");
}

TEST_F(NavTest, AWorkerBakesWhileTheGameGoesOnAndARegionOfTheWorldCanBeTaken) {
  Object* walker = scene.CreateObject("walker");
  walker->SetPosition({0, 0, -8});
  auto* agent = walker->AddComponent<nav_agent>();
  NavGatherOptions part;
  part.clip = true;
  part.clip_min = {-15, -5, -15};
  part.clip_max = {15, 10, 15};
  bool outcome = false;
  int calls = 0;
  nav.BakeFromSceneAsync(scene, part, {}, [&](bool ok) { outcome = ok, ++calls; });
  EXPECT_TRUE(nav.baking());
  for (int i = 0; i < 500 && nav.baking(); ++i) {
    app.RunFrames(1, 0.02f);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(nav.baking());
  EXPECT_TRUE(outcome);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(agent->on_mesh()) << "an agent waiting for the mesh stands on it once it arrives";
  Vec3 p;
  EXPECT_FALSE(nav.mesh().NearestPoint({25, 0, 25}, &p, {2, 2, 2})) << "outside the region taken: no mesh";
  EXPECT_TRUE(nav.mesh().NearestPoint({5, 0, 5}, &p, {2, 2, 2}));
  // The same part again comes from the cache, at once.
  calls = 0;
  nav.BakeFromSceneAsync(scene, part, {}, [&](bool ok) { outcome = ok, ++calls; });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(nav.last_bake(), "cached");
}

TEST_F(NavTest, MovingBodiesAndDeepWaterAreNotWalkedOn) {
  Object* crate = Box("crate", {-15, 1, 15}, {4, 2, 4});
  crate->AddComponent<RigidBody>();
  Object* lake = Box("lake", {15, 1.5f, -15}, {10, 4, 10});  // water 3.5 deep over the floor
  lake->GetComponent<BoxCollider>()->is_trigger = true;
  lake->set_layer(LayerFromName("Water"));
  ASSERT_TRUE(Bake());
  Vec3 p;
  ASSERT_TRUE(nav.mesh().NearestPoint({-15, 2.5f, 15}, &p, {0.5f, 3, 0.5f}));
  EXPECT_LT(p.y, 0.5f) << "a moving crate is not ground to stand on";
  // The floor under the deep water has no polygon of its own: the nearest point lies on the shore.
  ASSERT_TRUE(nav.mesh().NearestPoint({15, 0, -15}, &p, {8, 2, 8}));
  EXPECT_GT(std::max(std::fabs(p.x - 15), std::fabs(p.z + 15)), 4.0f);
}

}  // namespace
}  // namespace bm
