// The world that fights back, in a small headless world: turrets that pick an assembled creation and
// keep their aim within bounds, weapon holders that give up their weapon when the last element falls
// (and remember it), and goblin camps and goblins that find, follow and strike creations.

#include <cmath>
#include <filesystem>

#include "combat/damage.h"
#include "combat/turrets.h"
#include "combat/weapons.h"
#include "combat/world_objects.h"
#include "creatures/goblins.h"
#include "platform/io/settings.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_world.h"
#include "runtime/creation_fixture.h"

namespace bm::test {
namespace {

class WorldFightsTest : public CreationTest {
 protected:
  std::filesystem::path data = std::filesystem::temp_directory_path() / ("bm_fight_" + std::to_string(::getpid()));

  void SetUp() override {
    std::filesystem::remove_all(data);
    io::SetDataFolder(data);
    Settings::ResetForTests();
    CreationTest::SetUp();
    Floor(0);
  }
  void TearDown() override {
    Settings::ResetForTests();
    std::filesystem::remove_all(data);
  }
  Object* Spawn(const char* prefab, Vec3 at) {
    Object* p = Prefab(prefab);
    EXPECT_NE(p, nullptr) << prefab;
    Object* o = scene().Instantiate(*p, at, Quat::Identity());
    o->SetActive(true);
    return o;
  }
  /// Moves the creation (assembled or not) so that its root stands at `at`.
  void MoveCreation(Vec3 at) {
    cr->object()->SetPosition(at);
    Frames(1);
  }
  bool Firing(turel& t) {
    for (auto& w : t.weapon_script)
      if (w && w->can) return true;
    return false;
  }
};

TEST_F(WorldFightsTest, ATurretIgnoresCreationsThatAreNotPlayedAndTracksAPlayedOne) {
  turel* t = Spawn("turret", {0, 0, 0})->GetComponent<turel>();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->weapon_script.size(), 2u);
  MoveCreation({10, 1, 0});
  Seconds(1.5f);
  EXPECT_EQ(t->target.Get(), nullptr) << "a creation being built is no target";
  EXPECT_FALSE(Firing(*t));
  Assemble();
  Seconds(1.5f);
  ASSERT_NE(t->target.Get(), nullptr);
  EXPECT_TRUE(Firing(*t));
  // The base turned toward it (+x): its forward points along x.
  EXPECT_GT(t->y_axis->forward().x, 0.9f);
}

TEST_F(WorldFightsTest, ATurretsBarrelsNeverTiltPastTheirLimit) {
  turel* t = Spawn("turret", {0, 0, 0})->GetComponent<turel>();
  const float limit = t->max_x_angle;
  struct Case {
    float pitch, want;
  };
  // Pitch just above 0 tilts down, just below 360 up; beyond the limit either way it stops there.
  const Case cases[] = {
      {10, 10}, {limit + 20, limit}, {179, limit}, {181, 360 - limit}, {360 - limit - 5, 360 - limit}, {350, 350}};
  for (const Case& c : cases) EXPECT_NEAR(t->ClampPitch(c.pitch), c.want, 1e-4f) << c.pitch;
  // A target straight above: the barrels tilt up by the limit only.
  Assemble();
  MoveCreation({0.5f, 30, 0});
  Object* body = Root()->GetComponentInParent<RigidBody>()->object();
  body->GetComponent<RigidBody>()->is_kinematic = true;
  t->target = body;
  Seconds(0.5f);
  const float up = std::asin(std::clamp(t->x_axis->forward().y, -1.0f, 1.0f)) * 57.29578f;
  EXPECT_NEAR(up, limit, 0.5f);
}

TEST_F(WorldFightsTest, ATurretDropsATargetThatLeavesItsRadius) {
  turel* t = Spawn("turret", {0, 0, 0})->GetComponent<turel>();
  Assemble();
  Object* body = Root()->GetComponentInParent<RigidBody>()->object();
  body->GetComponent<RigidBody>()->is_kinematic = true;
  body->SetPosition({10, 1, 0});
  Seconds(1.5f);
  ASSERT_EQ(t->target.Get(), body);
  body->SetPosition({t->scan_radius + 5, 1, 0});
  Frames(2);
  EXPECT_EQ(t->target.Get(), nullptr);
}

TEST_F(WorldFightsTest, AHolderReleasesOnlyAfterItsLastElementAndRemembersIt) {
  Object* h = Spawn("weapon_holder", {30, 0, 30});
  Frames(2);
  auto* holder = h->GetComponent<wepon_holder>();
  ASSERT_EQ(holder->elements.size(), 3u);
  auto pickups = [&] {
    int n = 0;
    for (pickup_item* p : scene().FindObjectsOfType<pickup_item>()) n += p->object()->name() == "plasma_beam";
    return n;
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pickups(), 0) << "released too early, with " << 3 - i << " elements left";
    Object* el = holder->elements.front().obj.Get();
    el->GetComponent<creation_damage>()->AddDamage(Damage(1000));
    Frames(2);
  }
  EXPECT_EQ(pickups(), 1);
  EXPECT_FALSE(h->Find("mulage")) << "the mock-up goes";
  EXPECT_TRUE(Settings::Get().HasKey("holder_element_2"));
  // A restart: the holder comes back released, the weapon shown in place of the mock-up.
  for (pickup_item* p : scene().FindObjectsOfType<pickup_item>()) scene().Destroy(p->object());
  scene().Destroy(h);
  Frames(1);
  Object* again = Spawn("weapon_holder", {30, 0, 30});
  Frames(2);
  EXPECT_TRUE(again->GetComponent<wepon_holder>()->released());
  EXPECT_EQ(pickups(), 1);
  EXPECT_FALSE(again->Find("mulage"));
}

TEST_F(WorldFightsTest, AHolderWhoseBlockWasObtainedSpawnsNothing) {
  Settings::Get().SetInt("hiden_plasma_beam", 1);
  Object* h = Spawn("weapon_holder", {30, 0, 30});
  Frames(2);
  auto* holder = h->GetComponent<wepon_holder>();
  EXPECT_TRUE(holder->weapon_geted);
  while (!holder->elements.empty()) {
    holder->elements.front().obj->GetComponent<creation_damage>()->AddDamage(Damage(1000));
    Frames(2);
  }
  EXPECT_FALSE(h->Find("mulage"));
  EXPECT_TRUE(scene().FindObjectsOfType<pickup_item>().empty());
}

// ---- goblins ----

class GoblinTest : public WorldFightsTest {
 protected:
  void SetUp() override {
    WorldFightsTest::SetUp();
    NavBakeSettings s;
    s.cell_size = 0.4f;
    ASSERT_TRUE(scene().Service<NavWorld>().BakeFromScene(scene(), {}, s, false));
  }
};

TEST_F(GoblinTest, ASpawnerWakesForAPlayedCreationAndKeepsTenGoblinsAtMost) {
  Object* camp = Spawn("goblin_camp", {0, 0, 30});
  auto* spawner = camp->GetComponent<goblin_spawner>();
  MoveCreation({0, 1, 0});
  Seconds(3);
  EXPECT_FALSE(spawner->spawn) << "a creation being built wakes no camp";
  EXPECT_EQ(spawner->alive(), 0);
  Assemble(true);  // a static creation: its fixed root still wakes camps
  Seconds(6);
  EXPECT_TRUE(spawner->spawn);
  EXPECT_EQ(spawner->alive(), 10);
  Seconds(2);
  EXPECT_EQ(spawner->alive(), 10) << "no more while ten live";
  Object* g = spawner->goblins_have.front().Get();
  g->GetComponent<creation_damage>()->AddDamage(Damage(1000));
  Seconds(1);
  EXPECT_EQ(spawner->alive(), 10) << "a goblin that died is replaced";
}

TEST_F(GoblinTest, AGoblinWalksToAMovingCreationAndStrikesIt) {
  // Two bodies: a slider's moving part carries a cube, so there is a receiver that is not the root.
  Object* slider = Place("slider", Root(), "anhor_px");
  Object* top = Place("cube", slider->Find("part"), "anhor_px");
  ASSERT_NE(top, nullptr);
  MoveCreation({0, 0.5f, 0});
  Assemble();
  Seconds(1);
  auto health = [&] {
    int sum = 0;
    for (creation_damage* r : cr->object()->GetComponentsInChildren<creation_damage>()) sum += r->health;
    return sum;
  };
  const int before = health();
  ASSERT_GT(before, 0);
  // It comes from the side of the moving part, so that is what stands in front of it.
  Object* g = Spawn("goblin_club", {20, 0, 0});
  auto* ai = g->GetComponent<goblin_ai>();
  const Vec3 part_at = top->position();
  Handle<Object> part(top);
  Seconds(10);
  EXPECT_NE(ai->target.Get(), nullptr);
  EXPECT_LT((g->position() - (part ? part->position() : part_at)).Length(), 6.0f) << "it walked over";
  // Its strikes reach the creation's receivers (the moving part may even have been knocked off).
  EXPECT_TRUE(!part || health() < before);
}

TEST_F(GoblinTest, AGoblinLosesItsTargetBeyondSightAndKeepsItsState) {
  Assemble();
  Object* body = Root()->GetComponentInParent<RigidBody>()->object();
  body->GetComponent<RigidBody>()->is_kinematic = false;
  Object* g = Spawn("goblin_archer", {0, 0, 20});
  auto* ai = g->GetComponent<goblin_ai>();
  ai->target = body;
  ai->state = GoblinAIState::move;
  body->GetComponent<RigidBody>()->is_kinematic = true;
  body->SetPosition({0, 1, -ai->visible_dist - 30});
  Frames(2);
  EXPECT_EQ(ai->target.Get(), nullptr);
  EXPECT_EQ(ai->state, GoblinAIState::move);
}

TEST_F(GoblinTest, AStaticCreationIsNeverChasedAndABuiltOneNeverCounted) {
  Object* g = Spawn("goblin_club", {0, 0, 10});
  auto* ai = g->GetComponent<goblin_ai>();
  MoveCreation({0, 1, 0});
  ai->GetTarget();
  EXPECT_EQ(ai->target.Get(), nullptr) << "not assembled";
  Assemble(true);
  ai->GetTarget();
  EXPECT_EQ(ai->target.Get(), nullptr) << "its first body is the fixed, kinematic root";
}

}  // namespace
}  // namespace bm::test
