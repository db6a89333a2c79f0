// The receiver: health, destruction at the end of the frame, burning, collision damage; knives, bombs
// and arrows.

#include <vector>

#include "combat/combat_fixture.h"
#include "platform/io/log.h"
#include "platform/render/particle_system.h"

namespace bm::test {
namespace {

using DamageTest = CombatTest;

// One row per test run. The hits are dealt one by one within a single frame, and any hit after the
// destroying one checks that a destroyed receiver stays destroyed.
struct HitsCase {
  const char* name;
  int health;
  std::vector<int> hits;
  int destroyed_after;  ///< the hit (1-based) that destroys it; 0: it survives
};

class ReceiverHits : public CombatTest, public ::testing::WithParamInterface<HitsCase> {};

// All hits land in one frame: the receiver is destroyed by the right one, spawns its effect once and
// is gone only when the frame ends.
TEST_P(ReceiverHits, DestroyedOnceAtTheEndOfTheFrame) {
  const HitsCase& c = GetParam();
  creation_damage* r = Receiver("wall", {0, 0, 0}, c.health);
  r->destroy_effect = "combat_sparks";
  // One frame passes before the hits, so the whole series lands in the same later frame and the
  // wall's removal can only come from the Frames call after the loop.
  Frames(1);
  Handle<Object> wall(r->object());
  for (size_t i = 0; i < c.hits.size(); ++i) {
    r->AddDamage(Damage(c.hits[i]));
    // The loop index is zero-based and destroyed_after is 1-based. With hits of 25 on 30 health
    // the second one (i = 1) brings 5 down to -20, so the flag is expected from i = 1 on. The zero
    // test comes first, because a row that survives would otherwise match every hit.
    bool should_be_destroyed = c.destroyed_after > 0 && int(i) + 1 >= c.destroyed_after;
    EXPECT_EQ(r->destroyed, should_be_destroyed) << "after hit " << i + 1;
  }
  EXPECT_TRUE(wall) << "still there until the frame ends";
  // The effect appears during the destroying hit, before any frame runs. The prefab is called
  // combat_sparks, but the object it spawns is called sparks, which is the name to count.
  EXPECT_EQ(RootsNamed("sparks"), c.destroyed_after > 0 ? 1 : 0);
  Frames(1);
  EXPECT_EQ(static_cast<bool>(wall), c.destroyed_after == 0);
  EXPECT_EQ(RootsNamed("sparks"), c.destroyed_after > 0 ? 1 : 0) << "one effect, however many hits";
}

// The rows sit on the boundary: three tens leave exactly 0 and destroy, while 10 and 19 leave 1
// and do not. A hit of 0 on a receiver with 1 health must not destroy it either.
INSTANTIATE_TEST_SUITE_P(Receiver, ReceiverHits,
                         ::testing::Values(HitsCase{"ThreeTensOnThirty", 30, {10, 10, 10}, 3},
                                           HitsCase{"OneThirty", 30, {30}, 1},
                                           HitsCase{"BelowZeroThenMore", 30, {25, 25, 25, 25}, 2},
                                           HitsCase{"NotEnough", 30, {10, 19}, 0},
                                           HitsCase{"ZeroHitsDoNothing", 1, {0, 0}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DamageTest, AReceiverWaitingForInitIgnoresHitsThenTakesTenPerChild) {
  Object* body = Box("body", {0, 0, 0});
  for (int i = 0; i < 3; ++i) scene().CreateObject("block", body);
  Object* gone = scene().CreateObject("anchor", body);
  // Added directly instead of through Receiver(), which would mark it as ready and skip the
  // waiting state tested here.
  auto* r = body->AddComponent<creation_damage>();
  r->AddDamage(Damage(100));
  EXPECT_FALSE(r->destroyed);
  scene().Destroy(gone);  // going at the end of this frame: it no longer counts
  // Init must follow the Destroy call: four children are attached, one is already pending, so 3 ×
  // 10 gives 30 health.
  r->Init(true);
  EXPECT_EQ(r->health, 30);
  r->AddDamage(Damage(10));
  r->AddDamage(Damage(10));
  EXPECT_FALSE(r->destroyed);
  r->AddDamage(Damage(10));
  EXPECT_TRUE(r->destroyed);
}

struct BurnCase {
  const char* name;
  bool can_burn;
  bool second_fire_hit;
};

class Burning : public CombatTest, public ::testing::WithParamInterface<BurnCase> {};

// A fire hit of no damage sets a receiver that can burn on fire: it loses 5 a second and its 10
// health are gone two seconds later; a second fire hit neither restarts nor doubles the burn. One that
// cannot burn takes nothing.
TEST_P(Burning, OnlyReceiversThatCanBurnLoseHealthOverTime) {
  const BurnCase& c = GetParam();
  creation_damage* r = Receiver("hut", {0, 0, 0}, 10);
  Object* fire = scene().CreateObject("fire", r->object());
  // The flames start out both inactive and not playing, so seeing them later proves that catching
  // fire switched on the object and its emission.
  fire->SetActive(false);
  auto* flames = fire->AddComponent<ParticleSystem>();
  flames->play_on_awake = false;
  r->can_fired = c.can_burn;
  r->flames_parts = c.can_burn ? flames : nullptr;
  Handle<Object> hut(r->object());
  Frames(1);
  r->AddDamage(Damage(0, true));
  EXPECT_EQ(r->is_in_fire, c.can_burn);
  EXPECT_EQ(fire->active_self() && flames->is_emitting(), c.can_burn) << "the flames show";
  Seconds(0.5f);
  if (c.second_fire_hit) r->AddDamage(Damage(0, true));
  // 1.25 s have passed since the first fire hit, so one loss of 5 leaves 5. Had the second hit at
  // 0.5 s restarted the burn, health would still be 10; had it doubled the burn, more than 5 would
  // be gone.
  Seconds(0.75f);
  EXPECT_EQ(r->health, c.can_burn ? 5 : 10);
  Seconds(0.65f);  // 1.9 s after catching fire
  EXPECT_TRUE(hut);
  // 2.1 s after catching fire, past the second loss of 5 that empties the 10 health.
  Seconds(0.2f);
  EXPECT_EQ(static_cast<bool>(hut), !c.can_burn);
}

INSTANTIATE_TEST_SUITE_P(Receiver, Burning,
                         ::testing::Values(BurnCase{"CanBurn", true, false}, BurnCase{"CanBurnHitTwice", true, true},
                                           BurnCase{"CannotBurn", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DamageTest, CollisionsHarmOnlyFasterThanTheThreshold) {
  struct Case {
    float speed;
    int health_after;
  };
  // Speeds on both sides of the limit: exactly 5 does no harm, 5.01 costs 20, and 12 costs the
  // same 20, so the loss does not grow with speed.
  for (Case c : {Case{4.9f, 100}, Case{5.0f, 100}, Case{5.01f, 80}, Case{12, 80}}) {
    creation_damage* r = Receiver("crate", {0, 0, 0}, 100);
    r->collision_damage = true;
    Collision hit;
    // The direction has length 1 (0.36 + 0.64), so the relative speed equals the case's speed,
    // with no axis carrying all of it.
    hit.relative_velocity = Vec3{0.6f, 0, -0.8f} * c.speed;
    r->OnCollisionEnter(hit);
    EXPECT_EQ(r->health, c.health_after) << "at " << c.speed;
    r->collision_damage = false;
    r->OnCollisionEnter(hit);
    EXPECT_EQ(r->health, c.health_after) << "switched off";
  }
}

// The same through the physics: a crate dropped from 0.5 m lands at 3 m/s, from 4 m at 8.9 m/s.
TEST_F(DamageTest, ADroppedCrateIsHurtOnlyByTheHardLanding) {
  Box("floor", {0, -0.5f, 0}, {20, 1, 20});
  auto drop = [&](float x, float height) {
    // The floor's top is at y = 0 and the crate is 1 high, so adding 0.5 makes height the gap
    // under the crate.
    creation_damage* r = Receiver("crate", {x, height + 0.5f, 0}, 100);
    r->collision_damage = true;
    r->object()->AddComponent<RigidBody>();
    return r;
  };
  creation_damage* soft = drop(-3, 0.5f);
  creation_damage* hard = drop(3, 4);
  Seconds(2);
  EXPECT_EQ(soft->health, 100);
  EXPECT_EQ(hard->health, 80);
}

TEST_F(DamageTest, AKnifeCutsOnlyTheStruckObjectsOwnReceiverOncePerCollision) {
  Object* body = scene().CreateObject("body");
  Object* blade = Box("blade", {0, 0, 1}, {0.1f, 0.5f, 1}, body);
  Object* hull = Box("hull", {0, 0, 0}, Vec3::One(), body);
  auto* k = blade->AddComponent<knife>();
  k->damage = 7;
  auto* cutter = body->AddComponent<collision_damage>();
  cutter->AddKnife(k);
  // Registering the same knife again must leave a single entry.
  cutter->AddKnife(k);
  EXPECT_EQ(cutter->knifes.size(), 1u);

  creation_damage* own = Receiver("goblin", {0, 0, 3}, 50);
  Object* house = scene().CreateObject("house");
  // The receiver sits on the parent while the collider is on the plank, so a contact with the
  // plank names an object without a receiver of its own.
  house->AddComponent<creation_damage>()->Init(false);
  house->GetComponent<creation_damage>()->health = 50;
  Object* plank = Box("plank", {0, 0, 5}, Vec3::One(), house);
  auto contact = [](Collider* self, Object* other) {
    return ContactPoint{{}, {}, self, other->GetComponent<Collider>()};
  };
  Collider* edge = blade->GetComponent<Collider>();
  Collider* side = hull->GetComponent<Collider>();
  (void)TakeLoggedLines();

  Collision c;
  // The hull's contact comes first and must be passed over; the blade's first contact takes 50 to
  // 43, and its second would take it to 36 if cuts were counted per contact.
  c.contacts = {contact(side, own->object()), contact(edge, own->object()), contact(edge, own->object())};
  cutter->OnCollisionEnter(c);
  EXPECT_EQ(own->health, 43) << "one cut per collision, by the knife's contact only";
  EXPECT_NE(TakeLoggedLines().find("dam 7 goblin"), std::string::npos);

  // The plank comes first on purpose: it ends the handling although nothing was cut, so the
  // goblin's contact behind it is not reached.
  c.contacts = {contact(edge, plank), contact(edge, own->object())};
  cutter->OnCollisionEnter(c);
  EXPECT_EQ(house->GetComponent<creation_damage>()->health, 50) << "a receiver on a parent is not cut";
  EXPECT_EQ(own->health, 43) << "and handling ends at the first knife contact";

  cutter->knifes.clear();
  c.contacts = {contact(edge, own->object())};
  cutter->OnCollisionEnter(c);
  EXPECT_EQ(own->health, 43) << "a knife not registered with the body does not cut";
}

TEST_F(DamageTest, ATouchBombHitsAReceiverOncePerColliderInRange) {
  Object* fort = scene().CreateObject("fort");
  auto* r = fort->AddComponent<creation_damage>();
  r->Init(false);
  r->health = 100;
  // Three colliders share the fort's one receiver, so a blast reaching all of them deals 3 × 10
  // and leaves 70.
  for (int i = 0; i < 3; ++i) Box("part", {float(i) - 1, 0, 2}, Vec3::One(), fort);
  Object* b = Box("bomb", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
  b->GetComponent<BoxCollider>()->is_trigger = true;
  auto* bm = b->AddComponent<bomb>();
  bm->is_trigger = true;
  bm->damage = 10;
  bm->radius = 3;
  bm->explosion_effect = "combat_sparks";
  b->AddComponent<RigidBody>()->is_kinematic = true;
  Handle<Object> bomb_object(b);
  Frames(2);
  EXPECT_EQ(r->health, 100) << "not armed: nothing";
  bm->Init();
  // The bomb's front face moves to z = 1.65, past the parts' near face at 1.5, and its radius of 3
  // covers the two outer parts as well.
  b->SetPosition({0, 0, 1.4f});  // touches the middle part
  Frames(3);
  EXPECT_EQ(r->health, 70);
  EXPECT_FALSE(bomb_object);
  EXPECT_EQ(RootsNamed("sparks"), 1);
}

TEST_F(DamageTest, AnImpactBombThatFirstLandsSoftlyNeverExplodes) {
  Box("floor", {0, -0.5f, 0}, {20, 1, 20});
  creation_damage* near = Receiver("shed", {2, 0.5f, 0}, 100);
  Object* b = scene().CreateObject("bomb");
  b->SetPosition({0, 0.8f, 0});
  b->AddComponent<SphereCollider>()->radius = 0.3f;
  b->AddComponent<RigidBody>();
  auto* bm = b->AddComponent<bomb>();
  bm->explode_min_forse = 4;
  bm->damage = 25;
  bm->Init();
  Seconds(1);  // lands at about 2.4 m/s
  EXPECT_FALSE(bm->inited) << "disarmed by its first impact";
  // Far above the threshold of 4, so only the earlier disarming can keep the bomb from exploding
  // here.
  b->GetComponent<RigidBody>()->SetVelocity({0, -15, 0});
  b->SetPosition({0, 3, 0});
  Seconds(1);
  EXPECT_EQ(near->health, 100);
  EXPECT_NE(b->scene(), nullptr);

  // Armed again and dropped hard, the same bomb goes off and hurts the shed.
  Handle<Object> h(b);
  bm->Init();
  b->SetPosition({0, 3, 0});
  b->GetComponent<RigidBody>()->SetVelocity({0, -10, 0});
  Seconds(1);
  // The shed has one collider, so it takes the damage of 25 once.
  EXPECT_EQ(near->health, 75);
  EXPECT_FALSE(h);
}

TEST_F(DamageTest, AnArrowSticksWhereItHitsHarmsWhatItHitAndGoesAfterTwentySeconds) {
  creation_damage* target = Receiver("target", {0, 0, 5}, 30);
  Box("ground", {0, 0, -8});
  auto shoot = [&](Quat facing) {
    Object* a = scene().CreateObject("arrow");
    a->SetRotation(facing);
    a->AddComponent<SphereCollider>()->radius = 0.1f;
    a->GetComponent<SphereCollider>()->is_trigger = true;
    a->AddComponent<RigidBody>()->is_kinematic = true;
    a->AddComponent<arrow>()->speed = 10;
    return Handle<Object>(a);
  };
  Handle<Object> hit = shoot(Quat::Identity());
  Handle<Object> miss = shoot(Quat::AngleAxis(180, {0, 1, 0}));
  // At 10 units a second the arrows reach the target's face at z = 4.5 and the ground's at z =
  // -7.5 in under a second, so both have stuck by now.
  Seconds(1);
  EXPECT_EQ(target->health, 20);
  ASSERT_TRUE(hit && miss);
  EXPECT_FALSE(hit->GetComponent<arrow>()->fly);
  EXPECT_FALSE(miss->GetComponent<arrow>()->fly) << "stuck in the ground";
  Vec3 stuck = hit->position();
  Seconds(2);
  EXPECT_EQ(hit->position(), stuck);
  EXPECT_EQ(target->health, 20) << "one hit";
  // 20.5 s after the shots. The arrow in the ground stuck at about 0.74 s, so its twenty seconds,
  // which count from the impact, are not quite over. The other stuck at about 0.44 s and is right
  // at its limit, which is why only the miss is checked here.
  Seconds(17.5f);
  EXPECT_TRUE(miss);
  Seconds(1);
  EXPECT_FALSE(miss);
  EXPECT_FALSE(hit);
}

}  // namespace
}  // namespace bm::test
