#pragma once
// Goblins: hostile walkers that chase an assembled, moving creation over the navigation mesh and strike
// it with a club or shoot arrows at it; camps (spawners) that wake when a played creation comes near and
// keep a number of goblins alive; the rig that makes a goblin walk, swing and draw; and the one object of
// the world that bakes the navigation mesh around the camps, on a worker thread, the first time a camp
// wakes.

#include <memory>
#include <string>
#include <vector>

#include "platform/physics/physics_world.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class Animator;
class AudioClip;
class AudioSource;
class Collider;
class nav_agent;

enum class GoblinType : int32_t { hand_weapon = 0, bow = 1 };
enum class GoblinAIState : int32_t { wait = 0, move = 1, attack = 2, dead = 3, attacing = 4 };

class goblin_ai : public Component {
 public:
  GoblinType type = GoblinType::hand_weapon;
  int damage = 5;
  float visible_dist = 20;
  float attack_dist = 2;
  RaycastHit hit;
  float dist_to_target = 0;
  GoblinAIState state = GoblinAIState::wait;
  std::string arrow_prefab = "goblin_arrow";
  Handle<Object> shoot_point;
  Handle<AudioSource> aud;
  Handle<nav_agent> agent;
  Handle<Animator> anim;
  Handle<Object> target;
  float scan_time = 1;
  float attack_time = 0.3f;
  float timer = 0;
  Handle<Object> attack_target;
  Vec3 rel_dir;
  Quat rot = Quat::Identity();
  std::vector<std::shared_ptr<AudioClip>> attack_sound;

  void Awake() override;
  void Update(float dt) override;

  void GetTarget();
  /// True when the collider lies under an assembled creation.
  static bool CheckCreation(const Collider& c);
  void MoveToTarget();
  void StopMove();
  void Attacing();
  void Hit();
  void HitEnd();
  void LookToTarget(float dt);

 private:
  /// The sphere of radius 1 from 1.7 above the goblin along its forward direction, up to attack_dist;
  /// the goblin's own colliders are passed over.
  bool CastAhead(RaycastHit& out);
  void RunMove();
  void RunAttack(float dt);
};

class goblin_spawner : public Component {
 public:
  std::vector<std::string> goblins_prefabs;
  int max_goblins_count = 10;
  std::vector<Handle<Object>> goblins_have;
  float timer = 0;
  float scan_time = 2;
  float spawn_time = 0.2f;
  Handle<Object> target;
  bool spawn = false;
  std::vector<Handle<Object>> points;
  float wake_distance = 80;

  void Awake() override;
  void Update(float dt) override;

  void ScanForCreations();
  std::string GetGoblin() const;
  Vec3 GetSpawnPos() const;
  /// The goblins it spawned that are still alive.
  int alive() const;
};

/// The walk, strike and draw of a goblin's rig: limbs turned by small keyframe tables, following the
/// goblin's speed and state.
class goblin_rig : public Component {
 public:
  Handle<Object> arm_l, arm_r, leg_l, leg_r, body;
  float stride = 8;  ///< leg swings per second at full walking speed

  void Awake() override;
  void LateUpdate(float dt) override;

 private:
  float phase_ = 0;
  float strike_ = 0;
};

/// Bakes the navigation mesh of the region around the camps, on a worker thread, when the
/// first camp wakes (or at start with `bake_at_start`); the mesh is cached in the data folder by the
/// world's hash, so later starts load it at once.
class world_navigation : public Component {
 public:
  float margin = 60;  ///< around the camps, in units
  float cell_size = 0.35f;
  bool bake_at_start = false;

  void Start() override;
  /// Asks for the mesh; the first call starts the bake.
  void Request();
  bool requested() const { return requested_; }

 private:
  bool requested_ = false;
};

}  // namespace bm
