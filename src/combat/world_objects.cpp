/*
 * Gives world objects their reactions to destruction, time, distance and touch. A destructible
 * stores its key and calls an operation by name on the components of its target, both when
 * destroyed and when Start finds the key from an earlier run. Effects push bodies or remove
 * themselves, far buildings are switched by camera distance, and a pickup passes its object's name
 * to the unlock.
 */
#include "combat/world_objects.h"

#include <any>

#include "model/creation.h"
#include "platform/app/scheduler.h"
#include "platform/io/log.h"
#include "platform/io/settings.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

namespace {
constexpr float kDebrisRadius = 10;
constexpr float kSwitchDistance = 500;

/// Whether the whole scene is going (a scene load or the end of the game), not one object of it.
bool SceneClosing(const Scene& s) {
  // One root not marked for destruction is enough to say no; a scene without roots counts as
  // closing.
  for (const auto& r : s.roots())
    if (!r->destroy_pending()) return false;
  return true;
}
}  // namespace

// ---- destructibles ----

void destryctable::Start() {
  if (remember && !des_id.empty() && Settings::Get().HasKey(des_id)) LoadState(false);
}

void destryctable::LoadState(bool flag) {
  if (flag) return;
  if (destroy_action) Notify();
  object()->SetActive(false);
}

void destryctable::OnDestroy() {
  // Closing the scene takes every object with it: that is no destruction to remember or report.
  if (SceneClosing(*scene())) return;
  if (remember && !des_id.empty()) {
    Settings::Get().SetInt(des_id, 1);
    Settings::Get().Save();
  }
  if (destroy_action) Notify();
}

// The components are first copied into handles because an operation may destroy some of them or
// change the target's list. Each handle is checked again just before its call.
void destryctable::Notify() {
  Object* target = action_target.Get();
  if (!target || action_name.empty()) return;
  std::vector<Handle<Component>> list;
  for (const auto& c : target->components()) list.emplace_back(c.get());
  for (const Handle<Component>& h : list)
    if (Component* c = h.Get()) Invoke(*c, action_name, std::any(object()));
}

// ---- debris push, timed removal ----

void explosion_forse::Start() {
  Vec3 center = object()->position();
  for (RigidBody* b : object()->GetComponentsInChildren<RigidBody>())
    b->AddExplosionForce(forse, center, kDebrisRadius);
}

void time_destroy::Start() {
  // A handle is captured, not the pointer, since something else may destroy the object before the
  // time is up.
  Handle<Object> self(object());
  Scene* s = scene();
  Scheduler::Current().After(
      seconds,
      [self, s] {
        if (Object* o = self.Get()) s->Destroy(o);
      },
      this);
}

// ---- distance switch ----

void castel_disabler::Awake() {
  if (!castels.empty()) return;
  for (const auto& ch : object()->children()) castels.emplace_back(ch.get());
}

void castel_disabler::Update(float /*dt*/) {
  // The search runs again each frame until a rig is found.
  if (!rig_looked_up_ || !rig_) {
    rig_looked_up_ = true;
    // The camera rig is the one object carrying the orbit camera.
    for (const auto& r : scene()->roots())
      r->ForEachInTree([this](Object& o) {
        // This return ends only the visit to one object; the walk goes on, and the test keeps the
        // first match.
        if (rig_) return;
        for (const auto& c : o.components())
          if (c->type() && c->type()->name == "orbit_cam") rig_ = &o;
      });
  }
  Object* rig = rig_.Get();
  if (!rig) return;
  Vec3 eye = rig->position();
  for (const Handle<Object>& h : castels) {
    Object* c = h.Get();
    if (!c) continue;
    // Exactly 500 counts as far. SetActive is called only when the state has to change, not every
    // frame.
    bool near = Distance(c->position(), eye) < kSwitchDistance;
    if (near && !c->active_self()) c->SetActive(true);
    else if (!near && c->active_self()) c->SetActive(false);
  }
}

// ---- pickups ----

void UnlockHiddenBlock(Scene& scene, const std::string& name) {
  // Only components on the root objects themselves are searched, and the first one offering the
  // operation ends the search.
  for (const auto& r : scene.roots())
    for (const auto& c : r->components())
      if (c->type() && c->type()->FindOperation("UnlockHiddenObject")) {
        Invoke(*c, "UnlockHiddenObject", std::any(name));
        return;
      }
  Settings::Get().SetInt("hiden_" + name, 1);
  Settings::Get().Save();
}

void pickup_item::OnTriggerEnter(Collider& other) {
  if (unlocked || !other.object()->GetComponentInParent<creation>()) return;
  // Set before the unlock and the removal, so further colliders of the same creation touching the
  // pickup find it already taken.
  unlocked = true;
  Log("picked up " + object()->name());
  UnlockHiddenBlock(*scene(), object()->name());
  scene()->Destroy(object());
}

BM_REGISTER(combat_world_objects) {
  RegisterComponent<destryctable>("destryctable")
      .Field("des_id", &destryctable::des_id)
      .Field("destroy_action", &destryctable::destroy_action)
      .Field("action_name", &destryctable::action_name)
      .Field("action_target", &destryctable::action_target)
      .Field("remember", &destryctable::remember)
      .Operation("LoadState", &destryctable::LoadState);
  RegisterComponent<explosion_forse>("explosion_forse").Field("forse", &explosion_forse::forse);
  RegisterComponent<time_destroy>("time_destroy").Field("seconds", &time_destroy::seconds);
  RegisterComponent<castel_disabler>("castel_disabler").Field("castels", &castel_disabler::castels);
  RegisterComponent<pickup_item>("pickup_item").Field("unlocked", &pickup_item::unlocked);
}

}  // namespace bm
