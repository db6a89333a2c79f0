// Weapons: the trigger adapter, the cannon's interval and recoil, the rocket rack, rockets and homing
// rockets, the beam and the flame.

#include <string>
#include <vector>

#include "combat/combat_fixture.h"
#include "combat/target_finder.h"
#include "model/creation.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/scene/registry.h"
#include "platform/scene/template.h"

namespace bm::test {
namespace {

// Writes down the weapon messages its object receives.
class fire_recorder : public Component {
 public:
  std::string heard;
  void Fire() { heard += "F"; }
  void StopFire() { heard += "S"; }
};

BM_REGISTER(test_fire_recorder) {
  RegisterComponent<fire_recorder>("fire_recorder")
      .Operation("Fire", &fire_recorder::Fire)
      .Operation("StopFire", &fire_recorder::StopFire);
}

using WeaponTest = CombatTest;

TEST_F(WeaponTest, TheTriggerStartsOnAnyAmountAndKeepsFiringFromAHalfUp) {
  struct Case {
    const char* name;
    std::vector<float> amounts;  // one call each
    const char* heard;
    bool firing_after;
  };
  const Case cases[] = {
      {"button", {1, 1, 1, 0}, "FS", false},
      {"button backwards", {-1, -1, 0, 0}, "FS", false},
      {"half", {0.5f, 0.5f}, "F", true},
      {"minus half", {-0.5f}, "F", true},
      {"small amount fires and stops each call", {0.3f, 0.3f, 0.3f}, "FSFSFS", false},
      {"from full down to small", {1, 0.3f, 0.3f}, "FSFS", false},
      {"not a number", {std::nanf("")}, "", false},
      {"nothing", {0, 0}, "", false},
  };
  for (const Case& c : cases) {
    Object* o = scene().CreateObject("gun");
    auto* w = o->AddComponent<weapon>();
    auto* rec = o->AddComponent<fire_recorder>();
    for (float a : c.amounts) w->SetFire(a);
    EXPECT_EQ(rec->heard, c.heard) << c.name;
    EXPECT_EQ(w->can, c.firing_after) << c.name;
  }
}

/// A cannon high above everything, firing cannon balls forward.
cannon* MakeCannon(Scene& s, Vec3 at = {0, 50, 0}) {
  Object* o = s.CreateObject("cannon");
  o->SetPosition(at);
  Object* muzzle = s.CreateObject("fire_point", o);
  muzzle->SetLocalPosition({0, 0, 0.9f});
  auto* c = o->AddComponent<cannon>();
  c->bullet = "combat_cannon_ball";
  c->fire_range = 0.5f;
  return c;
}

class CannonInterval : public CombatTest, public ::testing::WithParamInterface<float> {};

// However the frames fall, shots are never closer than the interval, and never later than one frame
// after it; the first comes one whole interval after "Fire", and stopping restarts the wait.
TEST_P(CannonInterval, IsKeptAtAnyFrameRate) {
  const float dt = GetParam();
  cannon* c = MakeCannon(scene());
  Frames(1, dt);
  std::vector<float> shots;
  std::vector<Handle<Object>> seen;
  float t = 0;
  auto run = [&](float seconds) {
    for (float end = t + seconds; t < end - 1e-6f;) {
      Frames(1, dt);
      t += dt;
      for (const auto& r : scene().roots()) {
        if (r->name() != "cannon_ball") continue;
        Handle<Object> h(r.get());
        if (std::find(seen.begin(), seen.end(), h) != seen.end()) continue;
        seen.push_back(h);
        shots.push_back(t);
      }
    }
  };
  SendMessage(*c->object(), "Fire");
  float fired_at = t;
  run(3);
  ASSERT_GE(shots.size(), 3u);
  EXPECT_GE(shots[0] - fired_at, 0.5f - 1e-4f);
  EXPECT_LT(shots[0] - fired_at, 0.5f + dt + 1e-4f);
  for (size_t i = 1; i < shots.size(); ++i) {
    EXPECT_GE(shots[i] - shots[i - 1], 0.5f - 1e-4f) << "shot " << i;
    EXPECT_LT(shots[i] - shots[i - 1], 0.5f + dt + 1e-4f) << "shot " << i;
  }
  // Stopped half-way through an interval, then fired again: a whole interval again.
  run(0.3f);
  SendMessage(*c->object(), "StopFire");
  size_t before = shots.size();
  run(1);
  EXPECT_EQ(shots.size(), before);
  SendMessage(*c->object(), "Fire");
  float again = t;
  run(1);
  ASSERT_GT(shots.size(), before);
  EXPECT_GE(shots[before] - again, 0.5f - 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cannon, CannonInterval, ::testing::Values(1 / 144.0f, 1 / 60.0f, 1 / 30.0f, 0.07f, 0.2f));

TEST_F(WeaponTest, ACannonShotLeavesTheMuzzleKicksItsBodyBackAndCarriesTheTarget) {
  cannon* c = MakeCannon(scene());
  c->bullet = "combat_homing_rocket";
  c->recol = 3;
  auto* body = c->object()->AddComponent<RigidBody>();
  body->use_gravity = false;
  Object* mark = scene().CreateObject("mark");
  mark->SetPosition({0, 50, 30});
  SendMessage(*c->object(), "SetTarget", std::any(mark));
  Frames(1);
  c->Fire();
  Seconds(0.55f);
  Object* shot = scene().Find("homing_rocket");
  ASSERT_NE(shot, nullptr);
  auto* homing = shot->GetComponent<autoaim_rocket>();
  EXPECT_EQ(homing->target.Get(), mark);
  EXPECT_TRUE(homing->init);
  EXPECT_LT(body->velocity().z, -1.0f) << "kicked back along minus its forward axis";
}

TEST_F(WeaponTest, ARackOfThreeFiresThreeThenNothingAndContinuesAfterAStop) {
  Object* rack = Box("rack", {0, 50, 0});
  auto* launcher_collider = rack->GetComponent<Collider>();
  std::vector<Handle<Object>> rockets;
  for (int i = 0; i < 3; ++i) {
    Object* r = Box("rocket", {float(i) * 0.3f - 0.3f, 50, 0}, {0.1f, 0.1f, 0.5f}, rack);
    r->GetComponent<Collider>()->is_trigger = true;
    r->AddComponent<rocket>()->speed = 5;
    rockets.emplace_back(r);
  }
  auto* l = rack->AddComponent<rocket_launcher>();
  l->fire_range = 0.25f;
  ASSERT_EQ(l->rockets.size(), 3u);
  auto launched = [&] {
    int n = 0;
    for (auto& r : rockets) n += r && r->GetComponent<rocket>()->is_lanched;
    return n;
  };
  l->Fire();
  Seconds(0.3f);
  EXPECT_EQ(launched(), 1);
  l->StopFire();
  Seconds(1);
  EXPECT_EQ(launched(), 1);
  l->Fire();
  Seconds(3);
  EXPECT_EQ(launched(), 3);
  EXPECT_EQ(l->rocket_index, 3);
  for (auto& r : rockets) {
    ASSERT_TRUE(r);
    EXPECT_EQ(r->parent(), nullptr) << "stands alone in the world";
    EXPECT_TRUE(physics().IsIgnoringCollision(*r->GetComponent<Collider>(), *launcher_collider));
    EXPECT_GT(r->position().z, 1.0f) << "flies forward";
  }
}

// A rocket flies at a wall with two receivers behind it: its proximity search finds both, and only the
// first (in the physics engine's order) is hit. With no receiver in range it flies on.
TEST_F(WeaponTest, ARocketDamagesOnlyTheFirstReceiverWithinItsRadius) {
  creation_damage* first = Receiver("first", {-0.8f, 0, 7}, 50);
  creation_damage* second = Receiver("second", {0.8f, 0, 7}, 50);
  Box("wall", {0, 0, 5}, {4, 4, 0.5f});
  Box("far_wall", {30, 0, 5}, {4, 4, 0.5f});
  auto launch = [&](Vec3 at) {
    Object* o = scene().CreateObject("rocket");
    o->SetPosition(at);
    auto* c = o->AddComponent<SphereCollider>();
    c->radius = 0.1f;
    c->is_trigger = true;
    auto* r = o->AddComponent<rocket>();
    r->damage = 20;
    r->radius = 3;
    r->explosion_effect = "combat_sparks";
    r->speed = 10;
    r->Lanch(nullptr);
    return Handle<Object>(o);
  };
  Handle<Object> hit = launch({0, 0, 0});
  Handle<Object> lonely = launch({30, 0, 0});
  Seconds(1);
  EXPECT_EQ(first->health, 30);
  EXPECT_EQ(second->health, 50);
  EXPECT_FALSE(hit);
  EXPECT_EQ(RootsNamed("sparks"), 1);
  ASSERT_TRUE(lonely);
  EXPECT_GT(lonely->position().z, 5) << "nothing to hurt there: it flew through";
}

TEST_F(WeaponTest, AHomingRocketTurnsTowardsItsTargetAndHitsItWhileItMoves) {
  // The target crosses in front of the rocket at 3 units a second (a body flying sideways).
  creation_damage* target = Receiver("cart", {-6, 0, 20}, 30);
  auto* body = target->object()->AddComponent<RigidBody>();
  body->use_gravity = false;
  Object* o = scene().CreateObject("homing");
  auto* trig = o->AddComponent<SphereCollider>();
  trig->radius = 0.2f;
  trig->is_trigger = true;
  o->AddComponent<RigidBody>()->is_kinematic = true;
  auto* h = o->AddComponent<autoaim_rocket>();
  h->speed = 14;
  h->rotation_speed = 8;
  h->radius = 2;
  h->damage = 10;
  Handle<Object> rocket_object(o);
  Frames(10);
  EXPECT_EQ(o->position(), Vec3{}) << "without a target it waits where it is";
  h->SetTarget(target->object());
  body->SetVelocity({3, 0, 0});
  float turned = 0;
  for (int f = 0; f < 240 && rocket_object; ++f) {
    Frames(1);
    if (f == 20 && rocket_object) {
      Vec3 to = (target->object()->position() - o->position()).Normalized();
      turned = Dot(o->forward(), to);
    }
  }
  EXPECT_GT(turned, 0.95f) << "facing the target after a third of a second";
  EXPECT_EQ(target->health, 20);
  EXPECT_FALSE(rocket_object);
}

TEST_F(WeaponTest, AHomingRocketWhoseTargetIsGoneKeepsItsLastHeadingAndExpires) {
  Object* mark = scene().CreateObject("mark");
  mark->SetPosition({10, 0, 0});
  Object* o = scene().CreateObject("homing");
  auto* h = o->AddComponent<autoaim_rocket>();
  h->speed = 5;
  h->rotation_speed = 100;
  h->time_to_destroy = 2;
  Handle<Object> rocket_object(o);
  h->SetTarget(mark);
  Frames(2);
  scene().Destroy(mark);
  Seconds(1);
  EXPECT_GT(o->position().x, 4);
  EXPECT_NEAR(o->position().z, 0, 0.05f);
  Seconds(1.1f);
  EXPECT_FALSE(rocket_object);
}

/// A beam weapon with `muzzles` muzzles, its line and its end effect, pointing along +z.
ray_weapon* MakeBeam(Scene& s, int muzzles) {
  Object* o = s.CreateObject("beam");
  for (int i = 0; i < muzzles; ++i) {
    Object* m = s.CreateObject("fire_point", o);
    m->SetLocalPosition({0, 0, 0.6f});
    m->AddComponent<fire_point>();
  }
  s.CreateObject("line", o)->AddComponent<LineRenderer>();
  Object* hit = s.CreateObject("laser_hit", o);
  hit->AddComponent<ParticleSystem>();
  hit->SetActive(false);
  auto* w = o->AddComponent<ray_weapon>();
  w->damage_time = 0.25f;
  w->damage_per_time = 2;
  w->distanse = 20;
  return w;
}

TEST_F(WeaponTest, TheBeamHurtsWhatItTouchesEveryTickAndDrawsToTheHitOrItsFullLength) {
  creation_damage* r = Receiver("block", {0, 0, 10}, 100);
  ray_weapon* w = MakeBeam(scene(), 1);
  LineRenderer* line = w->line_effect.Get();
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->enabled());
  Frames(1);
  w->Fire();
  EXPECT_TRUE(line->enabled());
  Seconds(1.02f);
  EXPECT_EQ(r->health, 92) << "four ticks of two";
  ASSERT_EQ(line->positions.size(), 2u);
  EXPECT_NEAR(line->positions[1].z, 9.5f, 0.01f) << "to the struck face";
  Object* end = w->laser_effect->object();
  EXPECT_TRUE(end->active_self());
  EXPECT_NEAR(end->position().z, 9.5f, 0.01f);
  EXPECT_LT(end->forward().z, -0.99f) << "looking along the surface normal";

  // Turned away: the beam reaches its full length, the end effect goes out, no more harm.
  w->object()->SetRotation(Quat::AngleAxis(90, {0, 1, 0}));
  Seconds(1);
  EXPECT_EQ(r->health, 92);
  EXPECT_NEAR(line->positions[1].x, 20.6f, 0.01f) << "the full length from the muzzle";
  EXPECT_FALSE(end->active_self());
  w->StopFire();
  EXPECT_FALSE(line->enabled());
  EXPECT_EQ(w->damage_timer, 0);
}

TEST_F(WeaponTest, ABeamWithTwoMuzzlesDrawsAndHurtsNothing) {
  creation_damage* r = Receiver("block", {0, 0, 10}, 100);
  ray_weapon* w = MakeBeam(scene(), 2);
  Frames(1);
  w->Fire();
  Seconds(1);
  EXPECT_EQ(r->health, 100);
  EXPECT_TRUE(w->line_effect->positions.empty());
}

// The flame's particles set what they reach on fire: a hut that can burn catches fire and burns down,
// a stone wall loses a point per particle that touches it.
TEST_F(WeaponTest, TheFlameSetsOnFireWhatItsParticlesTouch) {
  creation_damage* hut = Receiver("hut", {-3, 0, 4}, 100, {2, 2, 1});
  hut->can_fired = true;
  creation_damage* wall = Receiver("wall", {3, 0, 4}, 1000, {2, 2, 1});
  auto make_flame = [&](float x) {
    Object* gun = scene().CreateObject("flamethrower");
    gun->SetPosition({x, 0, 0});
    auto* w = gun->AddComponent<particle_weapon>();
    w->damage = 1;
    Object* stream = scene().CreateObject("flame", gun);
    auto* p = stream->AddComponent<ParticleSystem>();
    p->play_on_awake = false;
    p->collision = true;
    p->start_speed = 10;
    p->shape_angle = 5;
    p->emission_rate = 50;
    p->start_lifetime = 1;
    stream->AddComponent<particle_collision>();
    w->parts = p;
    return w;
  };
  particle_weapon* a = make_flame(-3);
  particle_weapon* b = make_flame(3);
  Frames(1);
  a->Fire();
  b->Fire();
  Seconds(1);
  EXPECT_TRUE(hut->is_in_fire);
  EXPECT_FALSE(wall->is_in_fire);
  EXPECT_LT(wall->health, 1000 - 20);
  EXPECT_GT(wall->health, 1000 - 60);
  a->StopFire();
  b->StopFire();
  Seconds(1);  // the last particles out reach the wall or die
  int wall_after = wall->health, hut_after = hut->health;
  Seconds(1);
  EXPECT_EQ(wall->health, wall_after) << "nothing more once the stream stopped";
  EXPECT_EQ(hut->health, hut_after - 5) << "the hut burns on";
  EXPECT_FALSE(b->parts->is_emitting());
}

}  // namespace
}  // namespace bm::test

namespace bm::test {
namespace {

// The homing rack's seeker: the nearest receiver ahead within its reach, never one of its own creation
// or one behind it; the cannon beside it passes the choice on to its rockets.
TEST_F(WeaponTest, TheSeekerPicksTheNearestReceiverAheadThatIsNotOwn) {
  Object* own = scene().CreateObject("own");
  own->AddComponent<creation>();
  Object* rack = scene().CreateObject("rack", own);
  auto* finder = rack->AddComponent<target_finder>();
  auto* gun = rack->AddComponent<cannon>();
  Object* mine = Receiver("mine", {0, 0, 3})->object();
  mine->SetParent(own);
  Receiver("behind", {0, 0, -5});
  Receiver("aside", {8, 0, 1});  // 83 degrees off
  creation_damage* far = Receiver("far", {1, 0, 30});
  creation_damage* near = Receiver("near", {-1, 0, 12});
  EXPECT_EQ(finder->Scan(), near->object());
  near->AddDamage(Damage(100));
  EXPECT_EQ(finder->Scan(), far->object()) << "a destroyed one is no target";
  finder->radius = 20;
  EXPECT_EQ(finder->Scan(), nullptr) << "out of reach";
  finder->radius = 80;
  SendMessage(*rack, "Fire");
  EXPECT_EQ(gun->target.Get(), far->object());
}

}  // namespace
}  // namespace bm::test

namespace bm::test {
namespace {

// A projectile crossing walls with no receiver: a hit effect at the first, none at the next, one more
// once its arming delay has passed, and it flies on through all of them until its life ends.
TEST_F(WeaponTest, AProjectileShowsItsHitOnceAndOnceMoreAfterItsArmingDelay) {
  for (float z : {2.0f, 4.0f, 13.0f, 21.0f}) Box("wall", {0, 0, z}, {4, 4, 1});
  Object* ball = scene().Instantiate(*Prefab("combat_cannon_ball"), {0, 0, 0}, Quat::Identity());
  Handle<Object> h(ball);
  auto* b = ball->GetComponent<bullet_damage>();
  ASSERT_TRUE(b->destroy);
  std::vector<int> sparks_after_wall;
  for (float z : {3.0f, 6.0f, 15.0f, 23.0f}) {
    while (h && ball->position().z < z) Frames(1);
    sparks_after_wall.push_back(RootsNamed("sparks"));
  }
  EXPECT_EQ(sparks_after_wall, (std::vector<int>{1, 1, 2, 2}));
  Seconds(4.5f);
  EXPECT_FALSE(h) << "its life is over";
}

}  // namespace
}  // namespace bm::test
