// The rocket rack, its rockets and the homing rocket.

#include <algorithm>
#include <cmath>

#include "combat/internal/combat_util.h"
#include "combat/weapons.h"
#include "platform/app/scheduler.h"
#include "platform/audio/audio.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/particle_system.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

namespace {

constexpr float kNoDirection = 0.00001f;

/// Blend of two rotations by `t`, the short way round, normalised.
Quat Blend(Quat a, Quat b, float t) {
  // A quaternion and its negative are the same rotation. Flipping b when the dot product is
  // negative makes the blend take the shorter arc.
  if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  // A straight blend shortens the quaternion: halfway between rotations 90 degrees apart its
  // length is about 0.92. Normalising makes it a valid rotation again.
  return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}.Normalized();
}

/// The rocket's explosion: the first receiver in its radius is hit, the effect appears and the rocket
/// goes. With none in range it flies on.
void Explode(Component& self, float radius, int damage, const std::string& effect) {
  Scene& s = *self.scene();
  Vec3 at = self.object()->position();
  // Only one receiver is harmed, even if several are in range. The search comes first because
  // without a receiver neither the effect nor the removal may happen.
  creation_damage* r = combat::FirstReceiverNear(s, at, radius);
  if (!r) return;
  r->AddDamage(Damage(damage));
  combat::Spawn(s, effect, at);
  s.Destroy(self.object());
}

}  // namespace

// ---- rack ----

void rocket_launcher::Awake() {
  // A list that is already filled is kept. Otherwise the order of the search becomes the firing
  // order.
  if (!rockets.empty()) return;
  for (rocket* r : object()->GetComponentsInChildren<rocket>(true)) rockets.emplace_back(r);
}

void rocket_launcher::Update(float dt) {
  if (!fire) return;
  timer += dt;
  if (timer < fire_range) return;
  timer = 0;
  // Once every slot is used the rack stays silent, as nothing here sets rocket_index back.
  if (rocket_index >= static_cast<int>(rockets.size())) return;
  // A rocket that is already gone still uses up its slot and its interval, and the shot sound
  // plays all the same.
  if (rocket* r = rockets[static_cast<size_t>(rocket_index)].Get()) r->Lanch(GetComponent<Collider>());
  ++rocket_index;
  combat::PlayOnce(*object(), shoot_sound);
}

// ---- rocket ----

void rocket::Lanch(Collider* launcher) {
  Object& self = *object();
  // The body is added only at launch. Update moves the rocket with Translate, so it is kinematic
  // and without gravity to keep physics from moving it as well.
  auto* body = self.AddComponent<RigidBody>();
  body->is_kinematic = true;
  body->use_gravity = false;
  if (auto* exhaust = self.GetComponentInChildren<ParticleSystem>(true)) {
    exhaust->object()->SetActive(true);
    exhaust->Play();
  }
  // Detached so that the rocket no longer moves with the rack it hung on.
  self.SetParent(nullptr);
  // Without this the rocket could touch its own launcher on the way out and trigger Explode there.
  // Either collider may be missing, and then there is no pair to ignore.
  if (auto* own = self.GetComponent<Collider>(); own && launcher)
    scene()->Service<PhysicsWorld>().IgnoreCollision(*own, *launcher);
  is_lanched = true;
}

void rocket::Update(float dt) {
  if (is_lanched) object()->Translate(object()->forward() * (speed * dt));
}

void rocket::OnTriggerEnter(Collider& /*other*/) { Explode(*this, radius, damage, explosion_effect); }

// ---- homing rocket ----

void autoaim_rocket::Start() {
  // The lifetime counts from Start, whether or not a target was ever set. The handle makes the
  // late call do nothing if the rocket has already exploded.
  Handle<Object> self(object());
  Scene* s = scene();
  Scheduler::Current().After(
      time_to_destroy,
      [self, s] {
        if (Object* o = self.Get()) s->Destroy(o);
      },
      this);
}

// Setting init starts the flight, even with a null target; Update does not move the rocket before
// this call. cannon::Shoot reaches it through the "SetTarget" message.
void autoaim_rocket::SetTarget(Object* o) {
  target = o;
  init = true;
}

void autoaim_rocket::Update(float dt) {
  if (!init) return;
  Object& self = *object();
  if (Object* t = target.Get()) {
    Vec3 to = t->position() - self.position();
    // Too close to the target there is no usable direction, so a zero vector is stored and the
    // turn below is skipped. If the target is gone, dir_vector keeps its last value and the rocket
    // goes on turning to that heading.
    dir_vector = to.Length() <= kNoDirection ? Vec3{} : to.Normalized();
  }
  if (dir_vector.SqrLength() > 0) {
    // The share of the remaining turn made this frame: rotation_speed 2 at 0.02 s gives 0.04. A
    // long frame of 0.6 s would give 1.2, and the clamp to 1 stops the blend from overshooting.
    float blend = std::clamp(rotation_speed * dt, 0.0f, 1.0f);
    self.SetRotation(Blend(self.rotation(), LookRotation(dir_vector, Vec3::Up()), blend));
  }
  // Moves along its own forward after the turn, not straight at the target, so the path is a
  // curve.
  self.Translate(self.forward() * (speed * dt));
}

void autoaim_rocket::OnTriggerEnter(Collider& /*other*/) { Explode(*this, radius, damage, explosion_effect); }

// Messages find operations by these strings, so "SetTarget" must stay the same as the name
// cannon::Shoot sends, and "Fire" and "StopFire" the same as those from weapon::SetFire.
BM_REGISTER(combat_rockets) {
  RegisterComponent<rocket_launcher>("rocket_launcher")
      .Field("rockets", &rocket_launcher::rockets)
      .Field("rocket_index", &rocket_launcher::rocket_index)
      .Field("fire", &rocket_launcher::fire)
      .Field("timer", &rocket_launcher::timer)
      .Field("fire_range", &rocket_launcher::fire_range)
      .Field("shoot_sound", &rocket_launcher::shoot_sound)
      .Operation("Fire", &rocket_launcher::Fire)
      .Operation("StopFire", &rocket_launcher::StopFire);
  RegisterComponent<rocket>("rocket")
      .Field("speed", &rocket::speed)
      .Field("damage", &rocket::damage)
      .Field("radius", &rocket::radius)
      .Field("is_lanched", &rocket::is_lanched)
      .Field("explosion_effect", &rocket::explosion_effect)
      .Operation("Lanch", &rocket::Lanch);
  RegisterComponent<autoaim_rocket>("autoaim_rocket")
      .Field("target", &autoaim_rocket::target)
      .Field("speed", &autoaim_rocket::speed)
      .Field("rotation_speed", &autoaim_rocket::rotation_speed)
      .Field("damage", &autoaim_rocket::damage)
      .Field("radius", &autoaim_rocket::radius)
      .Field("time_to_destroy", &autoaim_rocket::time_to_destroy)
      .Field("explosion_effect", &autoaim_rocket::explosion_effect)
      .Field("dir_vector", &autoaim_rocket::dir_vector)
      .Field("init", &autoaim_rocket::init)
      .Operation("SetTarget", &autoaim_rocket::SetTarget);
}

}  // namespace bm
