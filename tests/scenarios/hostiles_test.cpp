// The world fights back, in the real game scene: a creation played near a goblin camp wakes it; its
// goblins walk to the creation over the navigation mesh baked around the camps and their strikes reach
// its receivers; and a creation's cannon kills a goblin.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "combat/damage.h"
#include "combat/turrets.h"
#include "combat/weapons.h"
#include "creatures/goblins.h"
#include "editor/constructor.h"
#include "model/creation.h"
#include "model/obj_info.h"
#include "platform/app/screen.h"
#include "platform/io/files.h"
#include "platform/io/image.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/graphics_context.h"
#include "platform/render/renderer.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "runtime/terrain.h"
#include "scenarios/harness.h"

namespace bm {
namespace {

/// Makes a block of template `name` on the creation, standing on `anchor` of `on`.
Object* PlaceOn(GameHarness& g, creation* cr, const std::string& name, Object* on, const std::string& anchor) {
  Object* a = on ? on->Find(anchor) : nullptr;
  if (!a) return nullptr;
  int i = g.CatalogueIndex(name);
  if (i < 0) return nullptr;
  g.ctl().cur_obj = g.ctl().all_objs[i];
  auto r = std::make_shared<ConstructionBlock>();
  r->name = NString(name);
  r->trs = std::make_shared<TRS>(cr->object()->InverseTransformPoint(a->position()), a->rotation(), Vec3::One());
  r->color = std::make_shared<ObjectColor>(0.8f, 0.8f, 0.8f, 1);
  Object* b = g.ctl().CreateObject(cr, r);
  g.Frames(2);
  return b;
}

/// A picture of the scene as the player sees it, kept when BRICKMOOR_SHOTS names a folder.
void Shot(GameHarness& g, const std::string& name) {
  if (!std::getenv("BRICKMOOR_SHOTS")) return;  // only for looking at
  Image image;
  g.Picture(name, image);
}

/// Plays the creation being edited (the play button's path) and waits for its assembly.
void Play(GameHarness& g) {
  g.ctl().InitCreation();
  g.Seconds(0.5f);
}

/// Runs the game until the navigation mesh around the camps has arrived from its worker.
bool WaitForNavigation(GameHarness& g) {
  auto& nav = g.scene().Service<NavWorld>();
  for (int i = 0; i < 10000 && (nav.baking() || !nav.ready()); ++i) {
    g.Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return nav.ready();
}

TEST(Hostiles, AGoblinCampWakesAndItsGoblinsWalkToThePlayedCreationAndHurtIt) {
  GameHarness g;
  g.EditFirstCreation();
  creation* cr = g.FirstCreation();
  auto camps = g.scene().FindObjectsOfType<goblin_spawner>();
  ASSERT_GE(camps.size(), 2u) << "the world has goblin camps";
  Object* camp = camps.front()->object();
  // A creation with a moving part (so it has a receiver besides its root), brought near the camp.
  // The slider stands on the root's side that faces the camp, so the goblins meet its moving part (the
  // root body has no receiver) first; its top points that way and the cube goes on its end.
  Object* slider = PlaceOn(g, cr, "slider", cr->root_cube_inst.Get(), "anhor_pz");
  ASSERT_NE(slider, nullptr);
  ASSERT_NE(PlaceOn(g, cr, "cube", slider->Find("part"), "anhor_py"), nullptr);
  // On the ground in front of the camp (the land there may rise).
  Vec3 spot = camp->position() + Vec3{0, 0, -22};
  auto* ground = g.scene().FindObjectOfType<terrain>();
  ASSERT_NE(ground, nullptr);
  float top = ground->HeightAt(spot.x, spot.z);
  for (float dx : {-1.5f, 1.5f})
    for (float dz : {-1.5f, 1.5f}) top = std::max(top, ground->HeightAt(spot.x + dx, spot.z + dz));
  cr->object()->SetPosition({spot.x, top + 0.6f, spot.z});
  g.Frames(2);
  Play(g);
  ASSERT_TRUE(cr->inited);
  auto health = [&] {
    int sum = 0;
    for (creation_damage* r : cr->object()->GetComponentsInChildren<creation_damage>()) sum += r->health;
    return sum;
  };
  const int before = health();
  ASSERT_GT(before, 0);
  g.Seconds(3);  // the camp's scan
  auto* spawner = camp->GetComponent<goblin_spawner>();
  EXPECT_TRUE(spawner->spawn) << "a played creation within 80 wakes the camp";
  ASSERT_TRUE(WaitForNavigation(g));
  // Goblins gather around the creation (looked for each second: once struck, crowding goblins may
  // shove a light creation far across the land), and its receivers lose health.
  RigidBody* body = cr->root_cube_inst->GetComponentInParent<RigidBody>();
  int most_near = 0;
  std::string seen;  // where each goblin was and what it was doing, should none have come
  for (int second = 0; second < 20; ++second) {
    g.Seconds(1);
    const Vec3 at = body->object()->position();
    int near = 0;
    seen = "the creation at " + std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(at.z);
    for (goblin_ai* ai : g.scene().FindObjectsOfType<goblin_ai>()) {
      const Vec3 p = ai->object()->position();
      near += (p - at).Length() < 20;
      nav_agent* n = ai->agent.Get();
      seen += "\n  a goblin at " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) +
              " state " + std::to_string(int(ai->state)) + " target " + (ai->target.Get() ? "yes" : "no") +
              " on mesh " + (n && n->on_mesh() ? "yes" : "no") + " path " + (n && n->has_path() ? "yes" : "no");
    }
    most_near = std::max(most_near, near);
  }
  EXPECT_GT(spawner->alive(), 0);
  EXPECT_GT(most_near, 0) << "the goblins walked over the navigation mesh to it; at the end, " << seen;
  EXPECT_LT(health(), before);
  Shot(g, "goblin_attack");
}

TEST(Hostiles, TheCastleTurretFiresAtAPlayedCreation) {
  GameHarness g;
  g.EditFirstCreation();
  creation* cr = g.FirstCreation();
  turel* t = nullptr;
  for (turel* x : g.scene().FindObjectsOfType<turel>())
    if (!t || x->object()->position().Length() < t->object()->position().Length()) t = x;
  ASSERT_NE(t, nullptr);
  const Vec3 at = t->object()->position() + Vec3{8, 0, -12};
  auto* ground = g.scene().FindObjectOfType<terrain>();
  float top = ground->HeightAt(at.x, at.z);
  for (float dx : {-1.5f, 1.5f})
    for (float dz : {-1.5f, 1.5f}) top = std::max(top, ground->HeightAt(at.x + dx, at.z + dz));
  cr->object()->SetPosition({at.x, top + 0.6f, at.z});
  g.Frames(2);
  Play(g);
  g.Seconds(1.5f);
  EXPECT_NE(t->target.Get(), nullptr);
  int balls = 0;
  for (int i = 0; i < 90 && balls == 0; ++i) {
    g.Frames(1);
    balls = int(g.scene().FindObjectsOfType<bullet_damage>().size());
  }
  EXPECT_GT(balls, 0) << "its barrels fire";
  Shot(g, "turret_firing");
}

TEST(Hostiles, ACreationsCannonKillsAGoblin) {
  GameHarness g;
  g.EditFirstCreation();
  creation* cr = g.FirstCreation();
  Object* gun = PlaceOn(g, cr, "cannon", cr->root_cube_inst.Get(), "anhor_py");
  ASSERT_NE(gun, nullptr);
  Play(g);
  ASSERT_TRUE(cr->inited);
  // A goblin stands in front of the muzzle; the cannon fires as its control would make it.
  Object* muzzle = gun->GetComponentInChildren<fire_point>()->object();
  Object* proto = Prefab("goblin_club");
  ASSERT_NE(proto, nullptr);
  Vec3 spot = muzzle->position() + muzzle->forward() * 8;
  Object* goblin = g.scene().Instantiate(*proto, {spot.x, spot.y - 1.0f, spot.z}, Quat::Identity());
  goblin->SetActive(true);
  Handle<Object> alive(goblin);
  // Held as its control holds it: "Move" with the control's amount, every frame.
  for (int i = 0; i < 600 && alive; ++i) {
    SendMessage(*gun, "Move", 1.0f);
    g.Frames(1);
  }
  EXPECT_FALSE(alive) << "the goblin fell to the cannon's shots";
}

}  // namespace
}  // namespace bm
