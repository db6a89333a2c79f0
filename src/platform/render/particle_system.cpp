/*
 * Simulates an effect's particles, one step per LateUpdate. A step ages and moves the live
 * particles, with or without collision tests, removes the expired ones and then emits new ones
 * from a fractional debt. Positions and velocities are stored in world space or in the emitter's
 * frame, as world_space says, so gravity and ray tests convert between the two. Size and colour
 * are worked out on request from a particle's age.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_world.h"
#include "platform/render/internal/live_lists.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

namespace {
constexpr float kGravity = 9.81f;
constexpr float kCollisionSlack = 0.02f;  // m a particle's test ray starts behind it
}  // namespace

void ParticleSystem::OnEnable() { render_internal::AddLive(this); }
void ParticleSystem::OnDisable() { render_internal::RemoveLive(this); }

void ParticleSystem::Awake() {
  if (play_on_awake) Play();
}

void ParticleSystem::LateUpdate(float dt) { Simulate(dt); }

void ParticleSystem::Play() {
  emitting_ = true;
  cycle_time_ = 0;
  emit_debt_ = 0;
}

// Particles already out live on until their lifetime ends; Clear removes them at once.
void ParticleSystem::Stop() { emitting_ = false; }

void ParticleSystem::Clear() {
  emitting_ = false;
  particles_.clear();
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) Spawn();
}

float ParticleSystem::Random01() {
  if (!seeded_) {
    // Seeded on the first draw, so a seed set before then, even after construction, still takes
    // effect.
    rng_.seed(uint32_t(seed) * 2654435761u + 1u);
    seeded_ = true;
  }
  return float(rng_() - rng_.min()) / float(rng_.max() - rng_.min());
}

void ParticleSystem::Spawn() {
  // At the cap a new particle is dropped, not queued, and a negative cap counts as zero.
  if (int(particles_.size()) >= std::max(max_particles, 0)) return;
  Particle p;
  // Direction and start point in the emitter's frame, forward along +Z.
  Vec3 dir{0, 0, 1}, start{};
  switch (shape) {
    case ParticleShape::Cone: {
      // The square root spreads directions about evenly over the cone's opening instead of
      // crowding them at the axis; a draw of 0.25 gives half the angle.
      float spread = Clamp(shape_angle, 0, 90) * kDeg2Rad * std::sqrt(Random01());
      float around = 2 * kPi * Random01();
      dir = {std::sin(spread) * std::cos(around), std::sin(spread) * std::sin(around), std::cos(spread)};
      float r = shape_radius * std::sqrt(Random01());
      start = {r * std::cos(around), r * std::sin(around), 0};
      break;
    }
    case ParticleShape::Sphere: {
      // A uniform z with a uniform angle covers the sphere evenly. The cube root below does the
      // same for the start distance, since volume grows with the cube of the radius.
      float z = Random01() * 2 - 1, around = 2 * kPi * Random01();
      float s = std::sqrt(std::max(0.0f, 1 - z * z));
      dir = {s * std::cos(around), s * std::sin(around), z};
      start = dir * (shape_radius * std::cbrt(Random01()));
      break;
    }
    case ParticleShape::Point: break;
  }
  // Scales by a random factor around 1: a value of 10 with fraction 0.2 gives 8 to 12.
  auto spread = [this](float value, float fraction) { return value * (1 + fraction * (Random01() * 2 - 1)); };
  float speed = spread(start_speed, speed_random);
  if (world_space) {
    p.position = object()->TransformPoint(start);
    p.velocity = object()->rotation() * dir * speed;
  } else {
    p.position = start;
    p.velocity = dir * speed;
  }
  // Kept above zero, because ages are later divided by it.
  p.lifetime = std::max(spread(start_lifetime, lifetime_random), 1e-3f);
  p.size = start_size;
  p.color = start_color;
  particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0) return;
  // Age and move what is out first, so that new particles start this frame at their emission point.
  Vec3 gravity{0, -kGravity * gravity_modifier, 0};
  if (!world_space) gravity = object()->InverseTransformDirection(gravity);
  // Floored at zero so that a long frame stops a particle instead of reversing it; drag 5 with dt
  // 0.1 keeps half the velocity.
  float keep = drag > 0 ? std::max(0.0f, 1 - drag * dt) : 1.0f;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity = (p.velocity + gravity * dt) * keep;
  }
  hits_.clear();
  if (collision) Collide(dt);
  else
    for (Particle& p : particles_) p.position += p.velocity * dt;
  particles_.erase(
      std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
      particles_.end());

  if (!emitting_) return;
  float step = dt;
  if (!looping) {
    // The final step is cut short: with duration 1, 0.95 elapsed and dt 0.1, only 0.05 s still
    // emits.
    step = std::min(dt, std::max(duration - cycle_time_, 0.0f));
    if (cycle_time_ + dt >= duration) emitting_ = false;
  }
  cycle_time_ += dt;
  if (looping && duration > 0) cycle_time_ = std::fmod(cycle_time_, duration);
  // Fractions carry over: 30 per second at dt 0.05 adds 1.5, so successive frames emit 1, then 2.
  emit_debt_ += std::max(emission_rate, 0.0f) * step;
  int count = int(emit_debt_);
  emit_debt_ -= float(count);
  Emit(count);
}

void ParticleSystem::Collide(float dt) {
  PhysicsWorld* world = object()->scene() ? object()->scene()->FindService<PhysicsWorld>() : nullptr;
  unsigned mask = collision_layers == -1 ? kDefaultRaycastLayers : static_cast<unsigned>(collision_layers);
  for (Particle& p : particles_) {
    Vec3 from = world_space ? p.position : object()->TransformPoint(p.position);
    Vec3 move = world_space ? p.velocity * dt : object()->TransformDirection(p.velocity * dt);
    // Moved in full before the test; a bounce then puts the particle back at the hit point and
    // drops the rest of the move.
    p.position += p.velocity * dt;
    float length = move.Length();
    RaycastHit hit;
    if (!world || length <= 0) continue;
    // From a little behind: a particle that ended its last move right on a face still meets it.
    Vec3 back = move * (kCollisionSlack / length);
    if (!world->Raycast(from - back, move, &hit, length + kCollisionSlack, mask, QueryTriggers::Ignore)) continue;
    ParticleHit h{hit.object(), hit.point, hit.normal};
    hits_.push_back(h);
    if (collision_bounce > 0) {
      // Back to the surface, moving away from it.
      Vec3 v = world_space ? p.velocity : object()->TransformDirection(p.velocity);
      // Reflects about the surface normal, then scales: velocity (3, -4, 0) on an upward face with
      // bounce 0.5 becomes (1.5, 2, 0).
      v = (v - hit.normal * (2 * Dot(v, hit.normal))) * collision_bounce;
      p.velocity = world_space ? v : object()->InverseTransformDirection(v);
      p.position = world_space ? hit.point : object()->InverseTransformPoint(hit.point);
    } else {
      // Without bounce the hit ends the particle; Simulate removes it right after this pass.
      p.age = p.lifetime;
    }
    // Runs while particles_ is being walked, so the callback must not call Emit or Clear on this
    // system.
    if (on_collision) on_collision(h);
  }
}

Color ParticleSystem::ColorOf(const Particle& p) const { return Lerp(p.color, end_color, Clamp01(p.age / p.lifetime)); }

float ParticleSystem::SizeOf(const Particle& p) const {
  return p.size * Lerp(1.0f, end_size, Clamp01(p.age / p.lifetime));
}

// The collision settings join the effect's registered fields.
BM_REGISTER(render_particle_collision) {
  TypeBuilder<ParticleSystem>(Registry::Get().Add("ParticleSystem", typeid(ParticleSystem)))
      .Field("collision", &ParticleSystem::collision)
      .Field("collision_bounce", &ParticleSystem::collision_bounce)
      .Field("collision_layers", &ParticleSystem::collision_layers);
}

}  // namespace bm
