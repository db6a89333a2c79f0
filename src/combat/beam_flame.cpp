// The beam weapon and the flame.

#include "combat/internal/combat_util.h"
#include "combat/weapons.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics_world.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

// ---- beam ----

void ray_weapon::Awake() {
  // One hit record is reused for every tick; only its count is filled in later, so is_fire stays
  // false and the beam does not set receivers on fire.
  dam = Damage();
  // References already set win; the search below the object only fills what is empty. Update needs
  // exactly one fire point, so finding two or more here leaves the beam idle.
  if (fire_points.empty())
    for (fire_point* p : object()->GetComponentsInChildren<fire_point>(true)) fire_points.emplace_back(p);
  if (!line_effect) line_effect = object()->GetComponentInChildren<LineRenderer>(true);
  if (!laser_effect)
    if (Object* hit = object()->Find("laser_hit")) laser_effect = hit->GetComponent<ParticleSystem>();
  if (LineRenderer* line = line_effect.Get()) line->set_enabled(false);
}

// Update calls this every frame, so it returns when the effect object is already in the wanted
// state. Play therefore runs only on the change from off to on and does not restart the particles
// each frame.
void ray_weapon::SetEndEffect(bool on) {
  ParticleSystem* p = laser_effect.Get();
  if (!p || p->object()->active_self() == on) return;
  p->object()->SetActive(on);
  if (on) p->Play();
}

// Only switches the beam on; tracing and harm happen in Update. The start sound is a one-shot on
// the same source that then loops audio_effect.
void ray_weapon::Fire() {
  SetEndEffect(true);
  if (LineRenderer* line = line_effect.Get()) line->set_enabled(true);
  fire = true;
  if (auto* s = GetComponent<AudioSource>()) {
    if (start_sound_effect) s->PlayOneShot(start_sound_effect);
    if (audio_effect) {
      s->clip = audio_effect;
      s->loop = true;
      s->Play();
    }
  }
}

// Clearing damage_timer makes the next burst wait a full damage_time before its first hit, so time
// gathered in one burst does not carry over.
void ray_weapon::StopFire() {
  SetEndEffect(false);
  if (LineRenderer* line = line_effect.Get()) line->set_enabled(false);
  fire = false;
  damage_timer = 0;
  if (auto* s = GetComponent<AudioSource>()) s->Stop();
}

void ray_weapon::Update(float dt) {
  if (!fire || fire_points.size() != 1 || !fire_points[0]) return;
  Object& muzzle = *fire_points[0]->object();
  Vec3 from = muzzle.position(), dir = muzzle.forward();
  RaycastHit hit;
  line_points_[0] = from;
  if (scene()->Service<PhysicsWorld>().Raycast(from, dir, &hit, distanse, kDefaultRaycastLayers)) {
    // Time counts only while the ray hits something; a miss neither advances nor clears it. With
    // damage_time 0.5 and frames of 0.2 s the timer reads 0.2, 0.4, 0.6, so the third frame hits,
    // and the extra 0.1 is dropped because the timer restarts at 0.
    damage_timer += dt;
    if (damage_timer >= damage_time) {
      damage_timer = 0;
      if (creation_damage* r = ReceiverOf(hit.object())) {
        // damage_per_time is the health taken per tick, not per second. It is read at each tick,
        // so a changed value counts from the next hit.
        dam.count = damage_per_time;
        r->AddDamage(dam);
      }
    }
    line_points_[1] = hit.point;
    SetEndEffect(true);
    if (ParticleSystem* p = laser_effect.Get())
      p->object()->SetPositionAndRotation(hit.point, LookRotation(hit.normal, Vec3::Up()));
  } else {
    // With nothing in reach the line is drawn to the full distanse and the end effect is hidden.
    // Both branches set the second point, so SetPositions below gets a complete line.
    line_points_[1] = from + dir * distanse;
    SetEndEffect(false);
  }
  if (LineRenderer* line = line_effect.Get()) line->SetPositions(line_points_);
}

// ---- flame ----

void particle_weapon::Awake() {
  if (!parts) parts = object()->GetComponentInChildren<ParticleSystem>(true);
}

// The object is activated before Play. This only runs the particles; the harm comes from
// particle_collision when they hit something.
void particle_weapon::Fire() {
  ParticleSystem* p = parts.Get();
  if (!p) return;
  p->object()->SetActive(true);
  p->Play();
  // The stream's own roar, when it has one.
  if (auto* s = p->GetComponent<AudioSource>()) s->Play();
}

void particle_weapon::StopFire() {
  ParticleSystem* p = parts.Get();
  if (!p) return;
  p->Stop();
  if (auto* s = p->GetComponent<AudioSource>()) s->Stop();
}

// The callback holds a Handle rather than a bare pointer, so a particle hit reported after this
// component is gone does nothing. A root_weapon that is already set is kept; otherwise the nearest
// particle_weapon at or above this object is used.
void particle_collision::Awake() {
  d = Damage(0, true);
  if (!root_weapon) root_weapon = object()->GetComponentInParent<particle_weapon>();
  if (auto* p = GetComponent<ParticleSystem>()) {
    Handle<particle_collision> self(this);
    p->on_collision = [self](const ParticleHit& h) {
      if (self) self->OnParticleCollision(h.object.Get());
    };
  }
}

// Each reported particle hit takes the weapon's full damage, read at that moment, and can light a
// receiver that burns. Without a receiver or a weapon the hit is dropped.
void particle_collision::OnParticleCollision(Object* other) {
  creation_damage* r = ReceiverOf(other);
  particle_weapon* w = root_weapon.Get();
  if (!r || !w) return;
  d.count = w->damage;
  d.is_fire = true;
  r->AddDamage(d);
}

BM_REGISTER(combat_beam_flame) {
  RegisterComponent<ray_weapon>("ray_weapon")
      .Field("distanse", &ray_weapon::distanse)
      .Field("damage_per_time", &ray_weapon::damage_per_time)
      .Field("damage_time", &ray_weapon::damage_time)
      .Field("damage_timer", &ray_weapon::damage_timer)
      .Field("fire_point", &ray_weapon::fire_points)
      .Field("line_effect", &ray_weapon::line_effect)
      .Field("laser_effect", &ray_weapon::laser_effect)
      .Field("start_sound_effect", &ray_weapon::start_sound_effect)
      .Field("audio_effect", &ray_weapon::audio_effect)
      .Operation("Fire", &ray_weapon::Fire)
      .Operation("StopFire", &ray_weapon::StopFire);
  RegisterComponent<particle_weapon>("particle_weapon")
      .Field("damage", &particle_weapon::damage)
      .Field("parts", &particle_weapon::parts)
      .Operation("Fire", &particle_weapon::Fire)
      .Operation("StopFire", &particle_weapon::StopFire);
  RegisterComponent<particle_collision>("particle_collision")
      .Field("root_weapon", &particle_collision::root_weapon)
      .Operation("OnParticleCollision", &particle_collision::OnParticleCollision);
}

}  // namespace bm
