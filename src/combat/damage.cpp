/*
 * Takes health from receivers and removes those that run out. Knives, bombs, arrows, hard
 * collisions and burning all end in AddDamage, which may light the receiver, subtracts the hit
 * and, at zero or less, spawns the destroy effect and destroys the object. Flags guard the order
 * of events: a receiver ignores hits until it is inited and after it is destroyed, and a bomb
 * reacts only while its own inited is set. These flags matter because a destroyed object stays
 * until the end of the frame and can still be called.
 */
#include "combat/damage.h"

#include <algorithm>

#include "combat/internal/combat_util.h"
#include "platform/audio/audio.h"
#include "platform/io/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/particle_system.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

namespace {
constexpr float kBurnTick = 1;         // s between two burn hits
constexpr float kArrowLifeStuck = 20;  // s an arrow stays where it stuck
}  // namespace

creation_damage* ReceiverOf(Object* o) { return o ? o->GetComponentInParent<creation_damage>() : nullptr; }

// ---- receiver ----

void creation_damage::Awake() {
  // need_init is true by default, so a receiver added by the assembly stays immune until Init has
  // set its health.
  if (!need_init) inited = true;
  if (can_fired && !flames_parts) flames_parts = object()->GetComponentInChildren<ParticleSystem>(true);
}

void creation_damage::Init(bool from_children) {
  if (from_children) {
    // Anchors removed by the assembly in this frame no longer count.
    int children = 0;
    for (const auto& ch : object()->children())
      if (!ch->destroy_pending()) ++children;
    // Three children with one pending removal give 20. With no children the health is 0, and the
    // first hit destroys the receiver.
    health = children * 10;
  }
  inited = true;
}

void creation_damage::AddDamage(Damage d) {
  // The destroyed check keeps further hits in the same frame from spawning the effect and
  // destroying the object again.
  if (!inited || destroyed) return;
  // Lighting comes before the subtraction and happens once, as nothing in this class clears
  // is_in_fire. Without flames the receiver still burns, but the fire sound is not played.
  if (can_fired && d.is_fire && !is_in_fire) {
    is_in_fire = true;
    if (ParticleSystem* flames = flames_parts.Get()) {
      if (fire_sound)
        if (auto* s = object()->GetComponent<AudioSource>()) s->Play();
      flames->object()->SetActive(true);
      flames->set_enabled(true);
      flames->Play();
    }
  }
  // Health may go below zero: 10 minus 20 leaves -10, which counts as destroyed just like 0.
  health -= d.count;
  if (health > 0) return;
  destroyed = true;
  Scene& s = *scene();
  combat::Spawn(s, destroy_effect, object()->position());
  s.Destroy(object());
}

void creation_damage::Update(float dt) {
  if (!is_in_fire || destroyed) return;
  timer += dt;
  if (timer < kBurnTick) return;
  timer = 0;
  // The burn hit is not a fire hit. With health 12 and flame_damage 5 the ticks leave 7, 2 and -3,
  // so the receiver goes at the third.
  AddDamage(Damage(flame_damage));
}

void creation_damage::OnCollisionEnter(const Collision& c) {
  // This is the receiver's bool field, not the component class of the same name. The speed must be
  // above collicion_forse; an equal speed does nothing.
  if (!collision_damage) return;
  if (c.relative_velocity.Length() > collicion_forse) AddDamage(Damage(collision_damage_count));
}

// ---- knives ----

void collision_damage::AddKnife(knife* k) {
  // Ignores null and duplicates, so a knife can be handed in more than once.
  if (k && std::find(knifes.begin(), knifes.end(), k) == knifes.end()) knifes.emplace_back(k);
}

void collision_damage::OnCollisionEnter(const Collision& c) {
  for (const ContactPoint& p : c.contacts) {
    knife* k = p.this_collider ? p.this_collider->object()->GetComponent<knife>() : nullptr;
    // Contacts made by other parts of the body, or by knives not in the list, are passed over.
    if (!k || std::find(knifes.begin(), knifes.end(), k) == knifes.end()) continue;
    // The cut reaches the struck collider's own object only, not a receiver further up.
    Object* struck = p.other_collider ? p.other_collider->object() : nullptr;
    auto* r = struck ? struck->GetComponent<creation_damage>() : nullptr;
    // The first contact made by a listed knife settles the collision, whether or not the struck
    // object has a receiver, so one collision cuts at most once.
    if (!r) return;
    Log("dam " + std::to_string(k->damage) + " " + struck->name());
    r->AddDamage(Damage(k->damage));
    return;
  }
}

// ---- bombs ----

void bomb::OnTriggerEnter(Collider& /*other*/) {
  if (!is_trigger || !inited) return;
  // Disarmed first, because the object outlives this call and another touch in the same frame
  // would explode it again.
  inited = false;
  Log("Explode");
  Scene& s = *scene();
  Vec3 at = object()->position();
  combat::Spawn(s, explosion_effect, at);
  // A receiver is hit once per collider in range: damage 10 and three colliders take 30. The
  // pointers stay usable in the loop, since destroyed objects go only at the end of the frame.
  for (creation_damage* r : combat::ReceiversNear(s, at, radius)) r->AddDamage(Damage(damage));
  s.Destroy(object());
}

void bomb::OnCollisionEnter(const Collision& c) {
  if (is_trigger || !inited) return;
  inited = false;  // the first impact disarms it, however soft
  if (c.relative_velocity.Length() <= explode_min_forse) return;
  Scene& s = *scene();
  Vec3 at = object()->position();
  creation_damage* r = combat::FirstReceiverNear(s, at, radius);
  // With no receiver in range there is no explosion, and the bomb stays, disarmed until inited is
  // set again.
  if (!r) return;
  r->AddDamage(Damage(damage));
  combat::Spawn(s, explosion_effect, at);
  s.Destroy(object());
}

// ---- arrows ----

void arrow::Awake() { dam = Damage(damage); }

// The timer runs only once the arrow is stuck, so time in flight does not count towards its
// removal.
void arrow::Update(float dt) {
  if (fly) {
    object()->Translate(object()->forward() * (speed * dt));
    return;
  }
  timer += dt;
  if (timer >= kArrowLifeStuck) scene()->Destroy(object());
}

void arrow::OnTriggerEnter(Collider& other) {
  if (!fly) return;
  fly = false;
  // dam was copied from damage in Awake, so changing damage afterwards does not alter this hit.
  if (creation_damage* r = ReceiverOf(other.object())) r->AddDamage(dam);
  // Only the collider goes, so the stuck arrow stays visible without touching anything more.
  if (auto* own = object()->GetComponent<Collider>()) scene()->Destroy(own);
}

BM_REGISTER(combat_damage) {
  RegisterStruct<Damage>("Damage").Field("count", &Damage::count).Field("is_fire", &Damage::is_fire);
  RegisterComponent<creation_damage>("creation_damage")
      .Field("health", &creation_damage::health)
      .Field("inited", &creation_damage::inited)
      .Field("need_init", &creation_damage::need_init)
      .Field("destroy_effect", &creation_damage::destroy_effect)
      .Field("destroyed", &creation_damage::destroyed)
      .Field("can_fired", &creation_damage::can_fired)
      .Field("is_in_fire", &creation_damage::is_in_fire)
      .Field("flames_parts", &creation_damage::flames_parts)
      .Field("flame_damage", &creation_damage::flame_damage)
      .Field("timer", &creation_damage::timer)
      .Field("collision_damage", &creation_damage::collision_damage)
      .Field("collicion_forse", &creation_damage::collicion_forse)
      .Field("collision_damage_count", &creation_damage::collision_damage_count)
      .Field("fire_sound", &creation_damage::fire_sound)
      .Operation("AddDamage", &creation_damage::AddDamage)
      .Operation("Init", &creation_damage::Init);
  RegisterComponent<knife>("knife").Field("damage", &knife::damage);
  RegisterComponent<collision_damage>("collision_damage")
      .Field("knifes", &collision_damage::knifes)
      .Operation("AddKnife", &collision_damage::AddKnife);
  RegisterComponent<bomb>("bomb")
      .Field("is_trigger", &bomb::is_trigger)
      .Field("damage", &bomb::damage)
      .Field("radius", &bomb::radius)
      .Field("explode_min_forse", &bomb::explode_min_forse)
      .Field("explosion_effect", &bomb::explosion_effect)
      .Field("inited", &bomb::inited)
      .Operation("Init", &bomb::Init);
  RegisterComponent<arrow>("arrow")
      .Field("speed", &arrow::speed)
      .Field("damage", &arrow::damage)
      .Field("fly", &arrow::fly)
      .Field("timer", &arrow::timer);
}

}  // namespace bm
