// The trigger adapter, the cannon and its projectiles.

#include <cmath>

#include "combat/internal/combat_util.h"
#include "combat/weapons.h"
#include "platform/app/scheduler.h"
#include "platform/audio/audio.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

namespace {
constexpr float kArmingDelay = 0.2f;  // s before a timed projectile may show its hit again
constexpr float kStopBelow = 0.5f;    // amounts of smaller magnitude stop the weapon
}  // namespace

// `can` is a latch that is true between the two messages, so a held input sends Fire once: amounts
// 1, 1, 0 give Fire, nothing, StopFire. Both tests run in one call, so 0.3 on an idle weapon sends
// Fire and then StopFire. NaN fails both tests and changes nothing.
void weapon::SetFire(float amount) {
  if (amount != 0 && !std::isnan(amount) && !can) {
    can = true;
    SendMessage(*object(), "Fire");
  }
  if (std::fabs(amount) < kStopBelow && can) {
    can = false;
    SendMessage(*object(), "StopFire");
  }
}

// ---- cannon ----

void cannon::Awake() {
  if (!fire_point_node) fire_point_node = object()->Find("fire_point");
}

void cannon::Fire() { fire = true; }

// Resetting the timer means the first shot after each Fire comes a full fire_range later.
void cannon::StopFire() {
  fire = false;
  fire_timer = 0;
}

void cannon::Update(float dt) {
  if (!fire) return;
  fire_timer += dt;
  if (fire_timer < fire_range) return;
  // Restarts at 0 instead of keeping the remainder, so there is at most one shot per frame. With
  // fire_range 1 and frames of 0.4 s, shots come every third frame, 1.2 s apart.
  fire_timer = 0;
  Shoot();
}

void cannon::Shoot() {
  Scene& s = *scene();
  RigidBody* body = object()->GetComponentInParent<RigidBody>();
  Object* muzzle = fire_point_node ? fire_point_node.Get() : object();
  Vec3 at = muzzle->position();
  Quat facing = muzzle->rotation();
  Object* shot = combat::Spawn(s, bullet, at, facing);
  combat::Spawn(s, fire_effect, at, facing);
  // The target travels as an Object* inside std::any, the argument type that
  // autoaim_rocket::SetTarget takes. A missing bullet prefab skips only this step; effect, sound
  // and recoil still follow.
  if (shot && target) SendMessage(*shot, "SetTarget", std::any(target.Get()));
  combat::PlayOnce(*object(), shoot_sound);
  // The recoil pushes against the cannon's own forward, not the muzzle's, and acts at the cannon's
  // position, so a cannon mounted off the body's centre also turns it.
  if (body) body->AddForceAtPosition(-object()->forward() * recol, object()->position(), ForceMode::Impulse);
}

// ---- projectile ----

void bullet_damage::Start() {
  // Two ways to fly: one impulse here leaves the motion to physics, while `translate` makes Update
  // move the object each frame.
  if (!translate)
    if (auto* b = GetComponent<RigidBody>()) b->AddForce(object()->forward() * forse, ForceMode::Impulse);
  if (!destroy) return;
  Handle<bullet_damage> self(this);
  Scheduler& sched = Scheduler::Current();
  // The two delays follow each other, so a destroy_time of 5 removes the projectile 5.2 s after
  // Start. Each step checks the handle, since a hit may have destroyed the projectile in the
  // meantime.
  sched.After(
      kArmingDelay,
      [self, &sched] {
        if (!self) return;
        self->can_damage = true;
        sched.After(
            self->destroy_time,
            [self] {
              if (self) self->scene()->Destroy(self->object());
            },
            self.Get());
      },
      this);
}

void bullet_damage::Update(float dt) {
  if (translate) object()->Translate(object()->forward() * (speed * dt));
}

void bullet_damage::OnTriggerEnter(Collider& /*other*/) {
  Scene& s = *scene();
  Vec3 at = object()->position();
  // can_damage limits only the hit effect; the search for a receiver below runs on every touch.
  // With no receiver in the radius the projectile is not destroyed and goes on.
  if (can_damage) {
    can_damage = false;
    combat::Spawn(s, hit_effect, at);
  }
  if (creation_damage* r = combat::FirstReceiverNear(s, at, radius)) {
    r->AddDamage(Damage(damage));
    s.Destroy(object());
  }
}

// The strings are the registered names and may differ from the members: "fire_point" stands for
// fire_point_node. weapon::SetFire sends "Fire" and "StopFire" by these names.
BM_REGISTER(combat_cannon) {
  RegisterComponent<weapon>("weapon").Field("can", &weapon::can).Operation("SetFire", &weapon::SetFire);
  RegisterComponent<fire_point>("fire_point");
  RegisterComponent<cannon>("cannon")
      .Field("fire", &cannon::fire)
      .Field("fire_range", &cannon::fire_range)
      .Field("fire_timer", &cannon::fire_timer)
      .Field("bullet", &cannon::bullet)
      .Field("fire_point", &cannon::fire_point_node)
      .Field("fire_effect", &cannon::fire_effect)
      .Field("shoot_sound", &cannon::shoot_sound)
      .Field("target", &cannon::target)
      .Field("recol", &cannon::recol)
      .Operation("Fire", &cannon::Fire)
      .Operation("StopFire", &cannon::StopFire)
      .Operation("SetTarget", &cannon::SetTarget);
  RegisterComponent<bullet_damage>("bullet_damage")
      .Field("speed", &bullet_damage::speed)
      .Field("translate", &bullet_damage::translate)
      .Field("forse", &bullet_damage::forse)
      .Field("radius", &bullet_damage::radius)
      .Field("damage", &bullet_damage::damage)
      .Field("hit_effect", &bullet_damage::hit_effect)
      .Field("destroy", &bullet_damage::destroy)
      .Field("destroy_time", &bullet_damage::destroy_time)
      .Field("can_damage", &bullet_damage::can_damage);
}

}  // namespace bm
