#pragma once
// Particle effects (exhaust, splashes, flames, hits): particles emitted from the object at a rate or on
// demand, moving under their speed and gravity, fading from a start to an end colour and size over their
// lifetime, drawn as camera-facing soft discs. Stop() ends the emission only: particles already out live
// on until their lifetime is over.
//
// With `collision` on, particles meet the solid colliders of the scene's physics world (triggers are
// passed through): each move is tested as a ray from where the particle was to where it goes; at a hit
// the particle dies (or bounces back with `collision_bounce` of its speed) and the hit is reported to
// `on_collision` and kept in hits() until the next simulation step.

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

enum class ParticleShape {
  Cone,    ///< along the object's forward axis, spread up to `shape_angle` degrees, from a disc of
           ///< `shape_radius`
  Sphere,  ///< every direction, from inside a ball of `shape_radius`
  Point,   ///< along the forward axis from the object's origin
};

/// Where a particle met a collider.
struct ParticleHit {
  Handle<Object> object;  ///< the collider's object
  Vec3 point;
  Vec3 normal;
};

struct Particle {
  Vec3 position;  ///< world space (or local to the object when !world_space)
  Vec3 velocity;
  float age = 0;
  float lifetime = 1;
  float size = 0.2f;  ///< start size; the drawn size goes to size × end_size over the lifetime
  Color color;        ///< start colour
};

class ParticleSystem : public Component {
 public:
  float duration = 5;   ///< seconds of emission per cycle
  bool looping = true;  ///< start the next cycle at the end of one
  bool play_on_awake = true;
  float emission_rate = 10;  ///< particles per second while emitting
  int max_particles = 1000;
  float start_lifetime = 1;
  float lifetime_random = 0;  ///< lifetimes spread by ± this fraction
  float start_speed = 5;
  float speed_random = 0;  ///< speeds spread by ± this fraction
  float start_size = 0.2f;
  float end_size = 1;  ///< size at the end of life, as a factor of the start size
  Color start_color{1, 1, 1, 1};
  Color end_color{1, 1, 1, 0};
  float gravity_modifier = 0;  ///< multiple of the world's gravity (9.81 down)
  float drag = 0;              ///< fraction of speed lost per second
  ParticleShape shape = ParticleShape::Cone;
  float shape_angle = 25;
  float shape_radius = 0.1f;
  bool world_space = true;  ///< particles stay where they were emitted when the object moves
  bool additive = false;    ///< glowing particles (fire, sparks); otherwise alpha-blended
  int seed = 1;
  bool collision = false;      ///< particles meet the world's solid colliders
  float collision_bounce = 0;  ///< 0: a particle dies where it hits; else it bounces with this much speed
  int collision_layers = -1;   ///< layer bits tested (-1: every layer but the one rays ignore)
  /// Called for every particle that hits something, during Simulate (set by code, not copied).
  std::function<void(const ParticleHit&)> on_collision;
  /// The hits of the last Simulate.
  const std::vector<ParticleHit>& hits() const { return hits_; }

  /// Starts (or restarts) the emission.
  void Play();
  /// Stops the emission; the particles already out live on.
  void Stop();
  /// Stops the emission and removes every particle.
  void Clear();
  /// Emits `count` particles at once, playing or not.
  void Emit(int count);
  bool is_emitting() const { return emitting_; }
  /// Emitting, or particles still alive.
  bool IsAlive() const { return emitting_ || !particles_.empty(); }
  size_t particle_count() const { return particles_.size(); }
  const std::vector<Particle>& particles() const { return particles_; }
  /// Advances the effect by dt seconds (the frame's LateUpdate calls it).
  void Simulate(float dt);
  /// Colour and size of a particle as drawn now.
  Color ColorOf(const Particle& p) const;
  float SizeOf(const Particle& p) const;

  void Awake() override;
  void LateUpdate(float dt) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Spawn();
  float Random01();
  void Collide(float dt);

  std::vector<Particle> particles_;
  std::vector<ParticleHit> hits_;
  bool emitting_ = false;
  float cycle_time_ = 0;
  float emit_debt_ = 0;
  std::minstd_rand rng_;
  bool seeded_ = false;
};

}  // namespace bm
