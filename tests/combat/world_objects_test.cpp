// World objects around destruction: pickups of hidden blocks, destructibles that report and remember
// their destruction, debris pushes, timed removal and the distance switch of far buildings.

#include <any>
#include <string>
#include <vector>

#include "combat/combat_fixture.h"
#include "model/creation.h"
#include "platform/scene/registry.h"

namespace bm::test {
namespace {

// Stands in for the catalogue: counts the unlocks asked of it.
class unlock_recorder : public Component {
 public:
  std::vector<std::string> asked;
  void UnlockHiddenObject(const std::string& name) { asked.push_back(name); }
};

// Stands in for a weapon holder: counts the destructions reported to it.
class holder_recorder : public Component {
 public:
  std::vector<std::string> destroyed;
  void ElementDestroyed(Object* o) { destroyed.push_back(o ? o->name() : "?"); }
};

BM_REGISTER(test_world_recorders) {
  RegisterComponent<unlock_recorder>("unlock_recorder")
      .Operation("UnlockHiddenObject", &unlock_recorder::UnlockHiddenObject);
  RegisterComponent<holder_recorder>("holder_recorder")
      .Operation("ElementDestroyed", &holder_recorder::ElementDestroyed);
}

class WorldObjectsTest : public CombatTest {
 protected:
  DataFolder data;

  /// A creation's body, falling on whatever lies below it.
  Object* CreationBody(const std::string& name, Vec3 at) {
    Object* c = scene().CreateObject(name);
    c->AddComponent<creation>();
    Object* body = Box("block", at, Vec3::One(), c);
    body->AddComponent<RigidBody>();
    return body;
  }
  pickup_item* Pickup(const std::string& block, Vec3 at) {
    Object* p = Box(block, at, {2, 2, 2});
    p->GetComponent<Collider>()->is_trigger = true;
    return p->AddComponent<pickup_item>();
  }
};

TEST_F(WorldObjectsTest, TwoCreationsReachingAPickupInOneStepUnlockItsBlockOnce) {
  auto* catalogue = scene().CreateObject("constructor")->AddComponent<unlock_recorder>();
  Handle<Object> p(Pickup("heavy_cannon", {0, 0, 0})->object());
  Object* stray = Box("stray", {0, 3, 0});  // not a creation: it passes without taking anything
  stray->AddComponent<RigidBody>();
  Seconds(0.5f);
  EXPECT_TRUE(p);
  CreationBody("a", {-0.6f, 2.5f, 0});
  CreationBody("b", {0.6f, 2.5f, 0});
  Seconds(1);
  EXPECT_FALSE(p);
  EXPECT_EQ(catalogue->asked, std::vector<std::string>{"heavy_cannon"});
}

// With no catalogue in the scene the pickup stores the hidden block's key itself; a restarted game
// (the store read again from its file) still has it.
TEST_F(WorldObjectsTest, AnUnlockWithoutACatalogueIsStoredAndSurvivesARestart) {
  Pickup("plasma_beam", {0, 0, 0});
  CreationBody("a", {0, 2.5f, 0});
  Seconds(1);
  EXPECT_EQ(Settings::Get().GetInt("hiden_plasma_beam"), 1);
  data.Restart();
  EXPECT_EQ(Settings::Get().GetInt("hiden_plasma_beam"), 1);
}

/// A castle piece: a receiver that remembers its destruction and reports it to `holder`.
Object* Piece(Scene& s, const std::string& id, Vec3 at, Object* holder = nullptr) {
  Object* o = s.CreateObject(id);
  o->SetPosition(at);
  o->AddComponent<BoxCollider>();
  auto* r = o->AddComponent<creation_damage>();
  r->Init(false);
  auto* d = o->AddComponent<destryctable>();
  d->des_id = id;
  d->remember = true;
  if (holder) {
    d->destroy_action = true;
    d->action_name = "ElementDestroyed";
    d->action_target = holder;
  }
  return o;
}

TEST_F(WorldObjectsTest, ADestroyedPieceIsReportedOnceAndStaysDestroyedAfterARestart) {
  Object* holder = scene().CreateObject("holder");
  auto* rec = holder->AddComponent<holder_recorder>();
  Object* wall = Piece(scene(), "castle_front_0_1", {0, 0, 0}, holder);
  Piece(scene(), "castle_front_0_2", {2, 0, 0}, holder);
  Frames(1);
  wall->GetComponent<creation_damage>()->AddDamage(Damage(5));
  wall->GetComponent<creation_damage>()->AddDamage(Damage(50));
  Frames(1);
  EXPECT_EQ(rec->destroyed, std::vector<std::string>{"castle_front_0_1"});
  EXPECT_EQ(Settings::Get().GetInt("castle_front_0_1"), 1);
  EXPECT_FALSE(Settings::Get().HasKey("castle_front_0_2"));

  // The game ends (the scene closes: no destruction to remember) and starts again.
  app.ResetScene();
  EXPECT_FALSE(Settings::Get().HasKey("castle_front_0_2"));
  data.Restart();
  Object* holder2 = scene().CreateObject("holder");
  auto* rec2 = holder2->AddComponent<holder_recorder>();
  Object* again = Piece(scene(), "castle_front_0_1", {0, 0, 0}, holder2);
  Object* other = Piece(scene(), "castle_front_0_2", {2, 0, 0}, holder2);
  Frames(1);
  EXPECT_FALSE(again->active_self()) << "comes back destroyed";
  EXPECT_TRUE(other->active_self());
  EXPECT_EQ(rec2->destroyed, std::vector<std::string>{"castle_front_0_1"});
  EXPECT_TRUE(physics().OverlapSphere({0, 0, 0}, 0.2f).empty()) << "and stops nothing";
}

TEST_F(WorldObjectsTest, LoadStateWithTrueLeavesThePieceAsItIs) {
  Object* piece = Piece(scene(), "tower_top", {0, 0, 0});
  piece->GetComponent<destryctable>()->LoadState(true);
  EXPECT_TRUE(piece->active_self());
  piece->GetComponent<destryctable>()->LoadState(false);
  EXPECT_FALSE(piece->active_self());
}

TEST_F(WorldObjectsTest, DebrisIsPushedOutFromTheCentreOnceAndTheEffectGoesOnTime) {
  Object* fx = scene().CreateObject("rubble");
  fx->SetPosition({0, 10, 0});
  auto push = fx->AddComponent<explosion_forse>();
  push->forse = 500;
  fx->AddComponent<time_destroy>()->seconds = 1.5f;
  std::vector<RigidBody*> chunks;
  for (Vec3 at : {Vec3{1, 10, 0}, Vec3{-1, 10, 0}, Vec3{0, 10, 1}}) {
    Object* c = scene().CreateObject("chunk", fx);
    c->SetPosition(at);
    c->AddComponent<SphereCollider>()->radius = 0.2f;
    auto* b = c->AddComponent<RigidBody>();
    b->use_gravity = false;
    chunks.push_back(b);
  }
  Handle<Object> h(fx);
  Frames(3);
  for (RigidBody* b : chunks) {
    Vec3 out = (b->object()->position() - Vec3{0, 10, 0}).Normalized();
    EXPECT_GT(Dot(b->velocity(), out), 1.0f) << "away from the centre";
  }
  float speed = chunks[0]->velocity().Length();
  Seconds(0.5f);
  EXPECT_NEAR(chunks[0]->velocity().Length(), speed, 0.05f * speed) << "pushed once";
  Seconds(0.9f);
  EXPECT_TRUE(h);
  Seconds(0.2f);
  EXPECT_FALSE(h);
}

TEST_F(WorldObjectsTest, FarBuildingsSwitchOffAndComeBackAsTheCameraRigMoves) {
  const TypeInfo* cam_type = Registry::Get().Find("orbit_cam");
  ASSERT_NE(cam_type, nullptr);
  Object* rig = scene().CreateObject("camera_rig");
  rig->AddComponent(cam_type->factory());
  Object* castles = scene().CreateObject("buildings");
  Object* near = scene().CreateObject("castle", castles);
  near->SetPosition({0, 0, 100});
  Object* far = scene().CreateObject("tower", castles);
  far->SetPosition({0, 0, 600});
  castles->AddComponent<castel_disabler>();
  Frames(1);
  EXPECT_TRUE(near->active_self());
  EXPECT_FALSE(far->active_self());
  rig->SetPosition({0, 0, 400});
  Frames(1);
  EXPECT_TRUE(far->active_self());
  rig->SetPosition({0, 0, 600.0f - 500.0f});  // exactly 500 from the tower: off
  Frames(1);
  EXPECT_FALSE(far->active_self());
  EXPECT_TRUE(near->active_self());
}

}  // namespace
}  // namespace bm::test
