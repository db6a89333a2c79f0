#pragma once
// The damage model: the hit record every source of harm sends, the receiver that holds health, burns
// and is destroyed, and the harm that is not a weapon — knives, bombs, arrows and hard collisions.
// Everything harms through creation_damage::AddDamage.

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace bm {

class ParticleSystem;

/// One hit: the health it takes away, and whether it sets a receiver that can burn on fire.
struct Damage {
  int count = 0;
  bool is_fire = false;
  Damage() = default;
  explicit Damage(int c, bool fire = false) : count(c), is_fire(fire) {}
};

/// The damage receiver: on every body of a played creation but its root, and on world objects.
class creation_damage : public Component {
 public:
  int health = 10;
  bool inited = false;
  /// False: ready when made; true: waits for Init (the creation's assembly).
  bool need_init = true;
  /// Prefab spawned where the receiver is destroyed (empty: none).
  std::string destroy_effect;
  bool destroyed = false;
  bool can_fired = false;
  bool is_in_fire = false;
  /// The flames, the first particle effect below the receiver (found when it is made, if it can burn).
  Handle<ParticleSystem> flames_parts;
  /// Health lost per second while burning.
  int flame_damage = 5;
  float timer = 0;
  bool collision_damage = false;
  /// Relative speed (units/s) a collision must exceed to do damage.
  float collicion_forse = 5;
  int collision_damage_count = 20;
  /// Play the sound source on the receiver's object when it catches fire.
  bool fire_sound = false;

  /// The one way to harm anything. Ignored before Init (when needed) and once destroyed; at 0 health
  /// the destroy effect appears and the object goes at the end of the frame.
  void AddDamage(Damage d);
  /// With `from_children` the health becomes 10 per direct child of the object; then it is ready.
  void Init(bool from_children);

  void Awake() override;
  void Update(float dt) override;
  void OnCollisionEnter(const Collision& c) override;
};

/// A blade: the cut it makes.
class knife : public Component {
 public:
  int damage = 0;
};

/// On a body of a creation that has knives: a collision that one of its knives makes cuts the struck
/// object's own receiver.
class collision_damage : public Component {
 public:
  std::vector<Handle<knife>> knifes;
  void AddKnife(knife* k);
  void OnCollisionEnter(const Collision& c) override;
};

/// A bomb: on touch (`is_trigger`) it harms every receiver in its radius; on impact harder than
/// `explode_min_forse` it harms the first one. Armed by the creation's assembly or Init.
class bomb : public Component {
 public:
  bool is_trigger = false;
  int damage = 10;
  float radius = 5;
  float explode_min_forse = 0;
  std::string explosion_effect;
  bool inited = false;

  void Init() { inited = true; }
  void OnTriggerEnter(Collider& other) override;
  void OnCollisionEnter(const Collision& c) override;
};

/// A goblin archer's arrow: flies straight, sticks where it hits (harming a receiver there) and
/// disappears 20 s later.
class arrow : public Component {
 public:
  float speed = 10;
  int damage = 10;
  bool fly = true;
  float timer = 0;
  Damage dam;

  void Awake() override;
  void Update(float dt) override;
  void OnTriggerEnter(Collider& other) override;
};

/// The receiver on `o` or its nearest ancestor that has one.
creation_damage* ReceiverOf(Object* o);

}  // namespace bm
