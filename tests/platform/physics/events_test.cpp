/*
 * Steps small physics scenes and checks which trigger and collision callbacks reach the components
 * on each side. The tests attach a Recorder to the objects of interest, run a fixed number of
 * steps, then read back what it gathered. Trigger events are kept as text stamped with the world's
 * step count, so their timing can be checked, while collisions are kept whole for their speeds,
 * bodies and contacts. Ignored pairs and layers, and a collider on a child of the body's object,
 * are covered too.
 */
#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/physics_fixture.h"

namespace bm::test {
namespace {

// Writes down every physics callback it receives, with the step it came in.
class Recorder : public Component {
 public:
  std::vector<std::string> log;
  std::vector<Collision> collisions;
  // Must be set before stepping wherever a trigger can fire, because Stamp dereferences it. Tests
  // that read only collisions leave it null.
  PhysicsWorld* world = nullptr;
  // Gives text such as "enter probe @18"; the trigger test matches the leading word and parses the
  // number after the '@'.
  std::string Stamp(const char* what, Collider& other) {
    return std::string(what) + " " + other.object()->name() + " @" + std::to_string(world->step_count());
  }
  void OnTriggerEnter(Collider& o) override { log.push_back(Stamp("enter", o)); }
  void OnTriggerStay(Collider& o) override { log.push_back(Stamp("stay", o)); }
  void OnTriggerExit(Collider& o) override { log.push_back(Stamp("exit", o)); }
  // Stores a copy, so the report can be examined after the stepping is over.
  void OnCollisionEnter(const Collision& c) override { collisions.push_back(c); }
};

using EventsTest = PhysicsTest;

TEST_F(EventsTest, TriggerEnterStayExitFireOnceEachAtTheRightSteps) {
  Object* zone = StaticBox("zone", {0, 0, 0}, {2, 2, 2});
  zone->GetComponent<BoxCollider>()->is_trigger = true;
  auto* rec = zone->AddComponent<Recorder>();
  rec->world = &world;
  RigidBody* probe = Box("probe", {-3, 0, 0}, {0.5f, 0.5f, 0.5f});
  probe->use_gravity = false;
  auto* prec = probe->object()->AddComponent<Recorder>();
  prec->world = &world;
  probe->SetVelocity({5, 0, 0});  // 0.1 m per step: touches at x = -1.25, leaves past x = 1.25
  // Sixty steps carry the probe 6 m, from x = -3 to x = 3, well clear of the zone.
  Steps(60);
  std::vector<std::string> enters, exits;
  int stays = 0;
  for (auto& l : rec->log) {
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (l.rfind("enter", 0) == 0) enters.push_back(l);
    if (l.rfind("exit", 0) == 0) exits.push_back(l);
    if (l.rfind("stay", 0) == 0) ++stays;
  }
  // These two stop the test on failure, since element 0 of both lists is read next.
  ASSERT_EQ(enters.size(), 1u);
  ASSERT_EQ(exits.size(), 1u);
  // Enter on the step that brings it to x ≈ -1.25 (step 18), exit after it passes x ≈ 1.25 (step 43).
  int enter_step = std::stoi(enters[0].substr(enters[0].find('@') + 1));
  int exit_step = std::stoi(exits[0].substr(exits[0].find('@') + 1));
  // 1.75 m at 0.1 m per step is 17.5 steps, and 4.25 m is 42.5, so a step of slack is allowed
  // either way.
  EXPECT_NEAR(enter_step, 18, 1);
  EXPECT_NEAR(exit_step, 43, 1);
  // Stays fill only the steps strictly between the two events: 43 - 18 - 1 = 24.
  EXPECT_EQ(stays, exit_step - enter_step - 1);
  // The moving body hears the same story about the zone.
  EXPECT_EQ(prec->log.size(), rec->log.size());
  EXPECT_EQ(prec->log.front(), "enter zone @" + std::to_string(enter_step));
  // A trigger stops nothing.
  EXPECT_NEAR(probe->velocity().x, 5, 1e-3f);
}

TEST_F(EventsTest, CollisionEnterReportsTheImpactSpeedAndContactPoints) {
  Object* floor = Floor();
  auto* frec = floor->AddComponent<Recorder>();
  RigidBody* ball = Ball("ball", {0, 2.5f, 0}, 0.5f);  // falls 2 m: v = sqrt(2 g h) = 6.26 m/s
  auto* rec = ball->object()->AddComponent<Recorder>();
  Seconds(1.5f);
  // The fall takes about 0.64 s, so the ball then lies on the floor for a while; that resting
  // contact must not add a second enter.
  ASSERT_EQ(rec->collisions.size(), 1u);
  ASSERT_EQ(frec->collisions.size(), 1u);
  const Collision& c = rec->collisions[0];
  float expected = std::sqrt(2 * 9.81f * 2.0f);
  // Five percent is about 0.3 m/s, more than the 0.2 m/s that gravity adds in one step.
  EXPECT_NEAR(c.relative_velocity.Length(), expected, expected * 0.05f);
  EXPECT_GT(c.relative_velocity.y, 0);  // the floor comes up at the ball
  EXPECT_EQ(c.object, floor);
  EXPECT_EQ(c.rigidbody, nullptr);
  ASSERT_FALSE(c.contacts.empty());
  EXPECT_EQ(c.contacts[0].this_collider, ball->object()->GetComponent<Collider>());
  EXPECT_EQ(c.contacts[0].other_collider, floor->GetComponent<Collider>());
  EXPECT_NEAR(c.contacts[0].point.y, 0, 0.05f);
  EXPECT_GT(c.contacts[0].normal.y, 0.9f);  // out of the floor, toward the ball
  // The floor's report mirrors the ball's: the colliders swap places and the normal flips, so that
  // it points toward the receiver in both.
  const Collision& f = frec->collisions[0];
  EXPECT_EQ(f.rigidbody, ball);
  EXPECT_EQ(f.contacts[0].this_collider, floor->GetComponent<Collider>());
  EXPECT_LT(f.contacts[0].normal.y, -0.9f);
}

// Pairs that are told not to touch fall through each other; the control pair does not.
TEST_F(EventsTest, IgnoredPairsAndLayersNeverCollide) {
  struct Case {
    const char* name;
    bool ignore_pair;
    bool ignore_layers;
    bool falls_through;
  } cases[] = {{"control", false, false, false}, {"pair", true, false, true}, {"layers", false, true, true}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.ResetScene();
    // Looked up again after each reset, as the world is a service of the current scene.
    PhysicsWorld& w = app.scene().Service<PhysicsWorld>();
    Object* floor = app.scene().CreateObject("floor");
    floor->set_layer(8);
    // Half of the 1 m thickness below zero puts the floor's top at y = 0, so a unit box rests with
    // its centre at 0.5.
    floor->SetPosition({0, -0.5f, 0});
    auto* fc = floor->AddComponent<BoxCollider>();
    fc->size = {10, 1, 10};
    Object* box = app.scene().CreateObject("box");
    box->set_layer(9);
    box->SetPosition({0, 1, 0});
    auto* bc = box->AddComponent<BoxCollider>();
    auto* rec = box->AddComponent<Recorder>();
    auto* body = box->AddComponent<RigidBody>();
    if (c.ignore_pair) w.IgnoreCollision(*fc, *bc);
    if (c.ignore_layers) w.IgnoreLayerCollision(9, 8);
    // The layers were given as (9, 8) and are asked for as (8, 9): the order must not matter.
    EXPECT_EQ(w.GetIgnoreLayerCollision(8, 9), c.ignore_layers);
    // 75 steps are 1.5 s, in which an unhindered box drops about 11 m, far below the -2 tested
    // for.
    for (int i = 0; i < 75; ++i) w.Step(kStep);
    if (c.falls_through) {
      EXPECT_LT(box->position().y, -2);
      EXPECT_TRUE(rec->collisions.empty());
    } else {
      EXPECT_NEAR(box->position().y, 0.5f, 0.02f);
      EXPECT_EQ(rec->collisions.size(), 1u);
    }
    (void)body;
  }
}

TEST_F(EventsTest, CallbacksReachTheBodysObjectFromAChildCollider) {
  Floor();
  Object* root = scene.CreateObject("creation");
  root->SetPosition({0, 2, 0});
  auto* rec = root->AddComponent<Recorder>();
  Object* part = scene.CreateObject("part", root);
  part->SetLocalPosition({0, 0, 0});
  part->AddComponent<BoxCollider>();
  auto* prec = part->AddComponent<Recorder>();
  // The body is on the root and the only collider on the child, yet one landing must be reported
  // once to each object.
  root->AddComponent<RigidBody>();
  Seconds(1.5f);
  EXPECT_EQ(rec->collisions.size(), 1u);
  EXPECT_EQ(prec->collisions.size(), 1u);
}

}  // namespace
}  // namespace bm::test
