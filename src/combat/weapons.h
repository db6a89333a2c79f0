#pragma once
// Weapons: the trigger adapter that turns a control's amount into "Fire" and "StopFire", and the
// firing components that answer them — the cannon with its projectiles, the rocket rack with its
// rockets, homing rockets, the beam and the flame.

#include <memory>
#include <string>
#include <vector>

#include "combat/damage.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class AudioClip;
class AudioSource;
class LineRenderer;
class ParticleSystem;

/// The trigger adapter of a weapon block (and of a turret's barrel).
class weapon : public Component {
 public:
  bool can = false;  ///< firing: a "Fire" was sent and no "StopFire" since
  /// Called every frame with the control amount: a non-zero amount starts the weapon, one of
  /// magnitude below 0.5 stops it (so a small amount never keeps it firing).
  void SetFire(float amount);
};

/// Marks a muzzle.
class fire_point : public Component {};

class cannon : public Component {
 public:
  bool fire = false;
  float fire_range = 0.5f;  ///< s between two shots
  float fire_timer = 0;
  std::string bullet;              ///< projectile prefab
  Handle<Object> fire_point_node;  ///< the muzzle; the child "fire_point" unless the template says
  std::string fire_effect;         ///< muzzle flash prefab
  std::shared_ptr<AudioClip> shoot_sound;
  Handle<Object> target;
  float recol = 0;  ///< recoil impulse per shot

  void Fire();
  void StopFire();
  void SetTarget(Object* o) { target = o; }
  void Awake() override;
  void Update(float dt) override;

 private:
  void Shoot();
};

/// A projectile: moves itself (or is launched by one impulse) and damages the first receiver near
/// where it touches something.
class bullet_damage : public Component {
 public:
  float speed = 10;
  bool translate = true;
  float forse = 10;
  float radius = 5;
  int damage = 1;
  std::string hit_effect;
  bool destroy = false;
  float destroy_time = 3;
  bool can_damage = true;

  void Start() override;
  void Update(float dt) override;
  void OnTriggerEnter(Collider& other) override;
};

class rocket;

class rocket_launcher : public Component {
 public:
  std::vector<Handle<rocket>> rockets;
  int rocket_index = 0;
  bool fire = false;
  float timer = 0;
  float fire_range = 0;
  std::shared_ptr<AudioClip> shoot_sound;

  void Fire() { fire = true; }
  void StopFire() { fire = false; }
  void Awake() override;
  void Update(float dt) override;
};

class rocket : public Component {
 public:
  float speed = 10;
  int damage = 10;
  float radius = 5;
  bool is_lanched = false;
  std::string explosion_effect;

  /// Leaves the rack: a kinematic body of its own, the exhaust lit, free in the world, no contacts
  /// with `launcher`.
  void Lanch(Collider* launcher);
  void Update(float dt) override;
  void OnTriggerEnter(Collider& other) override;
};

class autoaim_rocket : public Component {
 public:
  Handle<Object> target;
  float speed = 0;
  float rotation_speed = 0;  ///< blend factor per second towards the target's direction
  int damage = 10;
  float radius = 10;
  float time_to_destroy = 60;
  std::string explosion_effect;
  Vec3 dir_vector;
  bool init = false;

  void SetTarget(Object* o);
  void Start() override;
  void Update(float dt) override;
  void OnTriggerEnter(Collider& other) override;
};

/// The beam: a ray from its one muzzle that damages what it touches every tick.
class ray_weapon : public Component {
 public:
  float distanse = 100;
  int damage_per_time = 1;
  float damage_time = 0.5f;
  float damage_timer = 0;
  std::vector<Handle<fire_point>> fire_points;
  Handle<LineRenderer> line_effect;
  Handle<ParticleSystem> laser_effect;
  std::shared_ptr<AudioClip> start_sound_effect, audio_effect;
  bool fire = false;
  Damage dam;

  void Fire();
  void StopFire();
  void Awake() override;
  void Update(float dt) override;

 private:
  void SetEndEffect(bool on);
  Vec3 line_points_[2];
};

/// The flame: a particle stream whose particles set on fire what they touch; a sound source on the
/// stream roars while it fires.
class particle_weapon : public Component {
 public:
  int damage = 1;
  Handle<ParticleSystem> parts;
  void Fire();
  void StopFire();
  void Awake() override;
};

/// On the flame's stream: each particle that touches an object hands the weapon's damage, as fire, to
/// the receiver there.
class particle_collision : public Component {
 public:
  Handle<particle_weapon> root_weapon;
  Damage d{0, true};
  void Awake() override;
  void OnParticleCollision(Object* other);
};

}  // namespace bm
