/*
 * Runs two world objects that work without a player. A turret without a target stops its weapons
 * and scans on a timer; with one it turns by a blended rotation, starts its weapons in turn and
 * drops the target once it is out of range. The holder draws beams to its elements and strikes
 * them off as destructibles report their end by operation name. The settings store links runs:
 * Start replays stored destructions through the same operations, so the last loss releases the
 * weapon in either case.
 */
#include "combat/turrets.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "combat/weapons.h"
#include "combat/world_objects.h"
#include "model/creation.h"
#include "platform/io/log.h"
#include "platform/io/settings.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/line_renderer.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/template.h"

namespace bm {

namespace {

float RandomIn(float lo, float hi) {
  // One generator serves all callers, seeded at the first call.
  static std::mt19937 rng(std::random_device{}());
  return std::uniform_real_distribution<float>(lo, hi)(rng);
}

/// The rotation a part of `a` toward `b` takes by `t` (normalised linear blend, shortest way). From the
/// all-zero rotation it is `b` at once.
Quat Blend(Quat a, Quat b, float t) {
  // A quaternion and its negative are the same rotation; a negative dot product means the blend
  // would take the long way round, so b is flipped.
  if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  Quat q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
  return q.Normalized();
}

bool UnderAssembledCreation(Object* o) {
  creation* c = creation::Of(o);
  return c && c->inited;
}

}  // namespace

// ---- turret ----

void turel::Awake() {
  if (!y_axis) y_axis = object()->Find("base");
  if (!x_axis) x_axis = object()->Find("base/barrels");
  weapon_script.clear();
  for (weapon* w : object()->GetComponentsInChildren<weapon>(true)) weapon_script.emplace_back(w);
  // Turrets placed together do not scan in step.
  enemy_scan_time += RandomIn(-0.4f, 0.4f);
}

// SetFire stops a weapon for amounts below 0.5, so Fire(0) silences every barrel, including those
// started one by one in Update.
void turel::Fire(float amount) {
  for (const Handle<weapon>& w : weapon_script)
    if (weapon* p = w.Get()) p->SetFire(amount);
}

void turel::Scan() {
  // Only a block of an assembled creation is a target. With none assembled (while building) the search
  // would gather every collider in range, each block of the creation being built among them, for nothing.
  auto creations = scene()->FindObjectsOfType<creation>(true);
  if (std::none_of(creations.begin(), creations.end(), [](creation* c) { return c->inited; })) return;
  auto& world = scene()->Service<PhysicsWorld>();
  for (Collider* c : world.OverlapSphere(object()->position(), scan_radius)) {
    Object* o = c->object();
    if (!UnderAssembledCreation(o)) continue;
    // The handle kept here drives the turret's own aiming; the broadcast serves components that
    // aim for themselves.
    target = o;
    BroadcastMessage(*object(), "SetTarget", std::any(o));
    return;
  }
}

// Angles above 180 are tilts to the other side of level. With max_x_angle 60, 350 stays, 200
// becomes 300 and 90 becomes 60.
float turel::ClampPitch(float pitch) const {
  if (pitch > 180 && pitch < 360 - max_x_angle) pitch = 360 - max_x_angle;
  if (pitch > max_x_angle && pitch < 180) pitch = max_x_angle;
  return pitch;
}

// Losing the target takes effect a frame later: the range check at the end clears the handle, and
// the next call finds none, stops the weapons and returns to scanning.
void turel::Update(float dt) {
  Object* t = target.Get();
  if (!t) {
    target = nullptr;
    Fire(0);
    enemy_scan_timer += dt;
    if (enemy_scan_timer >= enemy_scan_time) {
      enemy_scan_timer = 0;
      Scan();
    }
    return;
  }
  Object* barrels = x_axis.Get() ? x_axis.Get() : object();
  const Vec3 dir = t->position() - barrels->position();
  // Barrels practically on the target have no direction to look along, so the last rotation is
  // kept.
  if (dir.SqrLength() > 1e-8f) {
    const Quat wanted = LookRotation(dir, Vec3::Up());
    // The clamp prevents overshoot: at speed 5 a 0.02 s frame blends by 0.1, while a 0.3 s frame
    // would give 1.5 and is held to 1.
    turel_rotation = Blend(turel_rotation, wanted, std::clamp(rotation_speed * dt, 0.0f, 1.0f));
  }
  const Vec3 e = turel_rotation.EulerAngles();
  const float pitch = ClampPitch(e.x), yaw = e.y;
  // The base takes the yaw alone and stays level; the barrels take pitch and yaw. The base goes
  // first because the barrels are by default its child.
  if (Object* base = y_axis.Get()) base->SetRotation(Quat::Euler(0, yaw, 0));
  if (Object* b = x_axis.Get()) b->SetRotation(Quat::Euler(pitch, yaw, 0));
  // The barrels start one after another, then keep firing together.
  stvol_timer += dt;
  // A range of 0 starts one weapon per frame. With 0.2 and three weapons, the next one starts
  // about every 0.2 s, and the index then wraps to the first.
  if (stvol_timer >= stvol_range && !weapon_script.empty()) {
    stvol_timer = 0;
    stvol_index = std::clamp(stvol_index, 0, int(weapon_script.size()) - 1);
    if (weapon* w = weapon_script[size_t(stvol_index)].Get()) w->SetFire(1);
    stvol_index = (stvol_index + 1) % int(weapon_script.size());
  }
  if ((t->position() - object()->position()).Length() > scan_radius) target = nullptr;
}

// ---- weapon holder ----

void wepon_holder::Start() {
  Object* self = object();
  if (!connector_obj) connector_obj = self->Find("connector");
  if (!mulage_obj) mulage_obj = self->Find("mulage");
  // The children of "elements" are read only when no list was given; an element without a
  // connector stays in the list but gets no beam.
  if (elements.empty())
    if (Object* list = self->Find("elements"))
      for (size_t i = 0; i < list->child_count(); ++i) {
        Object* el = list->child(i);
        WeaponHolderElement e;
        e.obj = el;
        e.connector = el->Find("connector");
        if (Object* c = e.connector.Get()) e.line_effect = c->GetComponent<LineRenderer>();
        elements.push_back(e);
      }
  Settings& s = Settings::Get();
  // UnlockHiddenBlock stores the same "hiden_" key, so a weapon unlocked before is not handed out
  // again by Release.
  if (Object* proto = Prefab(hidden_weapon); proto && s.HasKey("hiden_" + proto->name())) weapon_geted = true;
  // What fell in an earlier run falls again at once, by the same path as in play.
  restoring_ = true;
  for (destryctable* d : self->GetComponentsInChildren<destryctable>())
    if (!d->des_id.empty() && s.HasKey(d->des_id)) {
      Object* o = d->object();
      // The report goes out while the object still exists, and only if this holder is its target.
      // With restoring_ set, ElementDestroyed skips writing the key that was just read.
      if (d->destroy_action && d->action_target.Get() == self) Invoke(*this, d->action_name, std::any(o));
      scene()->Destroy(o);
    }
  restoring_ = false;
}

void wepon_holder::Update(float) {
  Object* to = connector_obj.Get();
  if (!to) return;
  for (WeaponHolderElement& e : elements) {
    LineRenderer* l = e.line_effect.Get();
    Object* from = e.connector.Get();
    if (!l || !from) continue;
    const Vec3 ends[2] = {from->position(), to->position()};
    l->use_world_space = true;
    l->SetPositions(ends);
  }
}

// Null, an object without a destructible and an empty des_id are ignored. The destructible's own
// remember flag is not consulted.
void wepon_holder::Remember(Object* o) {
  auto* d = o ? o->GetComponent<destryctable>() : nullptr;
  if (!d || d->des_id.empty()) return;
  Settings::Get().SetInt(d->des_id, 1);
  Settings::Get().Save();
}

void wepon_holder::DestroyGuard(Object* o) { Remember(o); }

void wepon_holder::ElementDestroyed(Object* o) {
  if (!restoring_) Remember(o);
  // Entries whose object is already gone are dropped along with o. The earlier size keeps a report
  // to a holder that had no elements from releasing the weapon.
  const size_t before = elements.size();
  elements.erase(std::remove_if(elements.begin(), elements.end(),
                                [o](const WeaponHolderElement& e) { return !e.obj.Get() || e.obj.Get() == o; }),
                 elements.end());
  if (elements.empty() && before > 0) Release();
}

void wepon_holder::Release() {
  if (released_) return;
  // Set before anything is spawned, so a second report cannot release twice. A weapon already
  // unlocked skips the spawn, but the mulage object is still removed.
  released_ = true;
  Object* mock = mulage_obj.Get();
  if (!weapon_geted) {
    if (Object* proto = Prefab(hidden_weapon)) {
      // The pose is read from the mulage object before that is destroyed below; without one the
      // holder's own pose is used.
      const Vec3 at = mock ? mock->position() : object()->position();
      const Quat rot = mock ? mock->rotation() : object()->rotation();
      Object* w = scene()->Instantiate(*proto, at, rot);
      // A pickup_item unlocks by its object's name, so the copy must bear the template's name to
      // match the key checked in Start.
      w->set_name(proto->name());
      w->SetActive(true);
    } else {
      Log("wepon_holder " + object()->name() + ": no template \"" + hidden_weapon + "\" to release");
    }
  }
  if (mock) scene()->Destroy(mock);
}

BM_REGISTER(combat_turrets) {
  RegisterComponent<turel>("turel")
      .Field("y_axis", &turel::y_axis)
      .Field("x_axis", &turel::x_axis)
      .Field("max_x_angle", &turel::max_x_angle)
      .Field("enemy_scan_time", &turel::enemy_scan_time)
      .Field("scan_radius", &turel::scan_radius)
      .Field("stvol_range", &turel::stvol_range)
      .Field("rotation_speed", &turel::rotation_speed);
  RegisterComponent<wepon_holder>("wepon_holder")
      .Field("hidden_weapon", &wepon_holder::hidden_weapon)
      .Field("weapon_geted", &wepon_holder::weapon_geted)
      .Operation("DestroyGuard", &wepon_holder::DestroyGuard)
      .Operation("ElementDestroyed", &wepon_holder::ElementDestroyed);
}

}  // namespace bm
