/*
 * Runs goblin camps from waking to fighting. A spawner scans for an assembled creation, asks for
 * the navigation mesh once one is near, and keeps its number of goblins filled while the creation
 * stays in range. Each goblin finds its own target and goes from waiting to moving to attacking; a
 * strike holds it in attacing until HitEnd. The rig reads that state and the agent's velocity
 * after the updates and poses the limbs from them.
 */
#include "creatures/goblins.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "combat/damage.h"
#include "model/creation.h"
#include "platform/app/animator.h"
#include "platform/audio/audio.h"
#include "platform/io/log.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/template.h"

namespace bm {

namespace {

std::mt19937& Rng() {
  static std::mt19937 rng(std::random_device{}());
  return rng;
}
float RandomIn(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(Rng()); }
// Gives 0 to n - 1. A count of 0 also gives 0, so callers that index a list test for an empty one
// first.
int RandomBelow(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(Rng()); }

/// The first rigid body below a creation, depth first.
RigidBody* FirstBody(creation& c) {
  std::vector<RigidBody*> bodies = c.object()->GetComponentsInChildren<RigidBody>();
  return bodies.empty() ? nullptr : bodies.front();
}

constexpr float kWakeDistance = 80;
constexpr float kCastRadius = 1;
constexpr float kCastHeight = 1.7f;
constexpr float kTurnRate = 10;

}  // namespace

// ---- goblin ----

void goblin_ai::Awake() {
  if (!agent) agent = GetComponent<nav_agent>();
  if (!anim) anim = GetComponent<Animator>();
  if (!aud) aud = GetComponent<AudioSource>();
  // The point on the bow is tried before one directly below the goblin, and the first found wins.
  // With neither, Hit shoots from the goblin's own position.
  if (!shoot_point)
    for (Object* o : {object()->Find("arm_l/bow/fire_point"), object()->Find("fire_point")})
      if (o) {
        shoot_point = o;
        break;
      }
  // Goblins made together do not search in step.
  scan_time += RandomIn(-0.5f, 0.5f);
}

bool goblin_ai::CheckCreation(const Collider& c) {
  creation* cr = creation::Of(c.object());
  return cr && cr->inited;
}

// The search does not stop at a match: of several creations in sight the last one listed becomes
// the target, not the nearest. The target is the object of the creation's first body, whose
// position is then followed.
void goblin_ai::GetTarget() {
  const Vec3 me = object()->position();
  for (creation* c : scene()->FindObjectsOfType<creation>()) {
    if (!c->inited) continue;
    RigidBody* b = FirstBody(*c);
    if (!b || b->is_kinematic) continue;  // a static creation's fixed root is never chased
    if ((b->object()->position() - me).Length() < visible_dist) target = b->object();
  }
}

void goblin_ai::MoveToTarget() {
  if (Animator* a = anim.Get()) a->SetBool("walk", true);
  if (nav_agent* n = agent.Get()) n->Resume();
  state = GoblinAIState::move;
}

// Leaves state alone, so callers set the next one themselves. MoveToTarget undoes both effects
// through "walk" and Resume.
void goblin_ai::StopMove() {
  if (Animator* a = anim.Get()) a->SetBool("walk", false);
  if (nav_agent* n = agent.Get()) n->Stop();
}

// While the state is attacing, Update runs neither RunMove nor RunAttack, so the attack timer
// rests until HitEnd brings the goblin back to attack.
void goblin_ai::Attacing() {
  state = GoblinAIState::attacing;
  Animator* a = anim.Get();
  if (!a) {
    // A goblin made without a rig still strikes, at once.
    Hit();
    HitEnd();
    return;
  }
  // RandomBelow(100) gives 0 to 99, so 0 to 49 choose "hit" and 50 to 99 "hit2", an even chance.
  if (type == GoblinType::hand_weapon) a->SetTrigger(RandomBelow(100) < 50 ? "hit" : "hit2");
  else a->SetTrigger("bow");
}

// The targets are read afresh because they may have gone since the strike began. A hand weapon
// damages the receiver at or above attack_target; an archer aims at where the target is now. The
// sound plays even if nothing was struck.
void goblin_ai::Hit() {
  if (type == GoblinType::hand_weapon) {
    if (Object* o = attack_target.Get())
      if (auto* r = o->GetComponentInParent<creation_damage>()) r->AddDamage(Damage(damage));
  } else if (Object* t = target.Get()) {
    Object* from = shoot_point.Get() ? shoot_point.Get() : object();
    if (Object* proto = Prefab(arrow_prefab)) {
      const Vec3 at = from->position();
      // A target at the muzzle itself gives no direction, so the shot then flies along the
      // goblin's forward axis.
      const Vec3 dir = t->position() - at;
      Object* shot =
          scene()->Instantiate(*proto, at, LookRotation(dir.SqrLength() > 1e-8f ? dir : object()->forward()));
      shot->SetActive(true);
    }
  }
  if (!attack_sound.empty())
    if (AudioSource* s = aud.Get()) s->PlayOneShot(attack_sound[size_t(RandomBelow(int(attack_sound.size())))]);
}

void goblin_ai::HitEnd() {
  // A strike's end that arrives after the goblin has gone back to moving must not pull it into
  // attack again.
  if (state == GoblinAIState::attacing) state = GoblinAIState::attack;
}

// Finds the nearest solid thing in front, creation or not. The hits are sorted by distance so that
// the goblin's own colliders and triggers can be stepped over and the next nearest taken. When it
// returns false, out is left untouched.
bool goblin_ai::CastAhead(RaycastHit& out) {
  const Vec3 from = object()->position() + Vec3::Up() * kCastHeight;
  auto hits = scene()->Service<PhysicsWorld>().SphereCastAll(from, kCastRadius, object()->forward(), attack_dist);
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  for (const RaycastHit& h : hits) {
    Object* o = h.object();
    if (!o || o == object() || o->IsChildOf(object())) continue;
    if (h.collider && h.collider->is_trigger) continue;
    out = h;
    return true;
  }
  return false;
}

// A hand fighter faces what it strikes, an archer its target. Dropping the height difference keeps
// the goblin upright, and a target straight above or below leaves its rotation as it is.
void goblin_ai::LookToTarget(float dt) {
  Object* to = type == GoblinType::hand_weapon ? attack_target.Get() : target.Get();
  if (!to) return;
  rel_dir = to->position() - object()->position();
  rel_dir.y = 0;
  if (rel_dir.SqrLength() < 1e-8f) return;
  rot = LookRotation(rel_dir);
  const Quat now = object()->rotation();
  // The share of the turn made this frame: 0.02 s gives 0.2, and from 0.1 s on the turn is
  // completed at once.
  const float t = std::clamp(dt * kTurnRate, 0.0f, 1.0f);
  // Both signs stand for the same rotation; the one nearer to the present rotation gives the
  // shorter turn.
  Quat b = Dot(now, rot) < 0 ? Quat{-rot.x, -rot.y, -rot.z, -rot.w} : rot;
  Quat q{now.x + (b.x - now.x) * t, now.y + (b.y - now.y) * t, now.z + (b.z - now.z) * t, now.w + (b.w - now.w) * t};
  object()->SetRotation(q.Normalized());
}

void goblin_ai::Update(float dt) {
  Object* t = target.Get();
  if (!t) {
    target = nullptr;
    // The same timer counts scans here and strikes in RunAttack, so whatever it holds carries over
    // when the goblin changes from one to the other.
    timer += dt;
    if (timer >= scan_time) {
      timer = 0;
      GetTarget();
    }
    return;
  }
  dist_to_target = (t->position() - object()->position()).Length();
  if (dist_to_target > visible_dist) {
    target = nullptr;  // out of sight: the state stays as it was
    return;
  }
  // These tests follow one another without else, so a waiting goblin may start to move, find
  // itself in reach and begin its attack state all in one frame.
  if (state == GoblinAIState::wait) MoveToTarget();
  if (state == GoblinAIState::move) RunMove();
  if (state == GoblinAIState::attack) RunAttack(dt);
}

// Relies on Update having just checked the target. A hand fighter stops at whichever assembled
// creation stands in front, which need not be the one it was chasing; an archer goes by distance
// alone.
void goblin_ai::RunMove() {
  Object* t = target.Get();
  if (nav_agent* n = agent.Get()) n->SetDestination(t->position());
  if (type == GoblinType::hand_weapon) {
    RaycastHit h;
    if (CastAhead(h) && h.collider && CheckCreation(*h.collider)) {
      hit = h;
      attack_target = h.object();
      state = GoblinAIState::attack;
      StopMove();
    }
  } else if (dist_to_target < attack_dist) {
    StopMove();
    state = GoblinAIState::attack;
  }
}

void goblin_ai::RunAttack(float dt) {
  timer += dt;
  if (timer >= attack_time) {
    timer = 0;
    Attacing();
  }
  if (type == GoblinType::bow) {
    if (dist_to_target > attack_dist) MoveToTarget();
  } else {
    if (!attack_target.Get()) {
      MoveToTarget();
      return;
    }
    RaycastHit h;
    // A cast that meets nothing leaves the goblin attacking. Only when the nearest hit is
    // something other than an assembled creation does it start walking again.
    if (CastAhead(h) && h.collider && !CheckCreation(*h.collider)) MoveToTarget();
  }
  LookToTarget(dt);
}

// ---- camp ----

void goblin_spawner::Awake() {
  if (points.empty())
    for (size_t i = 0; i < object()->child_count(); ++i) points.emplace_back(object()->child(i));
}

int goblin_spawner::alive() const {
  return int(std::count_if(goblins_have.begin(), goblins_have.end(), [](const Handle<Object>& h) {
    Object* o = h.Get();
    // A handle can still resolve to an object already marked for destruction, so the mark is
    // checked as well.
    return o && !o->destroy_pending();
  }));
}

std::string goblin_spawner::GetGoblin() const {
  return goblins_prefabs.empty() ? std::string() : goblins_prefabs[size_t(RandomBelow(int(goblins_prefabs.size())))];
}

// A camp without points, or whose chosen point is gone, spawns at its own position.
Vec3 goblin_spawner::GetSpawnPos() const {
  if (points.empty()) return object()->position();
  const Object* p = points[size_t(RandomBelow(int(points.size())))].Get();
  return p ? p->position() : object()->position();
}

// Unlike a goblin's search, this one accepts a kinematic body, so a creation held fixed can also
// wake the camp.
void goblin_spawner::ScanForCreations() {
  spawn = false;
  const Vec3 me = object()->position();
  for (creation* c : scene()->FindObjectsOfType<creation>()) {
    if (!c->inited) continue;
    RigidBody* b = FirstBody(*c);
    if (b && (b->object()->position() - me).Length() < wake_distance) {
      target = b->object();
      spawn = true;
    }
  }
  // Every successful scan asks for the mesh, but world_navigation acts only on the first request.
  if (spawn)
    if (auto* nav = scene()->FindObjectOfType<world_navigation>()) nav->Request();
}

void goblin_spawner::Update(float dt) {
  Object* t = target.Get();
  if (t && spawn) {
    // Destroyed goblins free their places at once.
    goblins_have.erase(std::remove_if(goblins_have.begin(), goblins_have.end(),
                                      [](const Handle<Object>& h) { return !h.Get() || h.Get()->destroy_pending(); }),
                       goblins_have.end());
    // The timer stands still while the camp is full. With a spawn_time of 4, a goblin lost from a
    // full camp is replaced about 4 s later, not at once.
    if (int(goblins_have.size()) < max_goblins_count) {
      timer += dt;
      if (timer >= spawn_time) {
        // Reset even when no template is found, so the next try also waits a full spawn_time.
        timer = 0;
        if (Object* proto = Prefab(GetGoblin())) {
          Object* g = scene()->Instantiate(*proto, GetSpawnPos(), Quat::Identity());
          g->SetActive(true);
          goblins_have.emplace_back(g);
        }
      }
    }
    // Going back to scanning ends the spawning; goblins already out are left alone.
    if ((t->position() - object()->position()).Length() > wake_distance) {
      spawn = false;
      target = nullptr;
    }
    return;
  }
  if (!t) spawn = false;
  timer += dt;
  if (timer >= scan_time) {
    timer = 0;
    ScanForCreations();
  }
}

// ---- rig ----

void goblin_rig::Awake() {
  Object* o = object();
  if (!arm_l) arm_l = o->Find("arm_l");
  if (!arm_r) arm_r = o->Find("arm_r");
  if (!leg_l) leg_l = o->Find("leg_l");
  if (!leg_r) leg_r = o->Find("leg_r");
  if (!body) body = o->Find("body");
}

namespace {

/// A keyframe table: angle (degrees) against the fraction of the move.
float Keyed(std::initializer_list<std::pair<float, float>> keys, float t) {
  auto prev = *keys.begin();
  for (auto k : keys) {
    if (t <= k.first) {
      const float span = k.first - prev.first;
      // At the first key the span is 0; a factor of 1 gives its angle without dividing by zero.
      const float f = span > 0 ? (t - prev.first) / span : 1;
      return prev.second + (k.second - prev.second) * f;
    }
    prev = k;
  }
  return prev.second;
}

}  // namespace

void goblin_rig::LateUpdate(float dt) {
  auto* ai = GetComponent<goblin_ai>();
  auto* agent = GetComponent<nav_agent>();
  // Vertical speed is left out, so climbing or falling alone does not move the legs.
  const float speed = agent ? Vec3{agent->velocity().x, 0, agent->velocity().z}.Length() : 0;
  const float walk = agent && agent->speed > 0 ? std::clamp(speed / agent->speed, 0.0f, 1.0f) : 0;
  // The phase runs on slowly even at rest, but swing and bob are scaled by walk and vanish there.
  // At half speed the phase advances at 0.65 of stride and the legs swing up to 17.5 degrees.
  phase_ += dt * stride * (0.3f + 0.7f * walk);
  const float swing = std::sin(phase_) * 35 * walk;
  if (Object* l = leg_l.Get()) l->SetLocalRotation(Quat::Euler(swing, 0, 0));
  if (Object* r = leg_r.Get()) r->SetLocalRotation(Quat::Euler(-swing, 0, 0));
  // The absolute value makes the body rise twice per full leg cycle, once for each step.
  if (Object* b = body.Get()) b->SetLocalPosition({0, 0.95f + std::fabs(std::sin(phase_)) * 0.05f * walk, 0});
  const bool striking = ai && ai->state == GoblinAIState::attacing;
  // Grows from 0 to 1 in half a second of striking. A longer strike holds the last pose, and
  // leaving attacing resets it for the next one.
  strike_ = striking ? std::min(strike_ + dt / 0.5f, 1.0f) : 0;
  const bool archer = ai && ai->type == GoblinType::bow;
  if (Object* r = arm_r.Get()) {
    // The club comes up behind the head, then down in front.
    const float a = striking && !archer ? Keyed({{0, 0}, {0.4f, -150}, {0.6f, -30}, {1, 0}}, strike_) : -swing * 0.8f;
    r->SetLocalRotation(Quat::Euler(a, 0, archer && striking ? 20 : 0));
  }
  if (Object* l = arm_l.Get()) {
    // An archer holds the bow out in front and draws.
    const float a = archer ? (striking ? Keyed({{0, -70}, {0.5f, -90}, {1, -80}}, strike_) : -60) : swing * 0.8f;
    l->SetLocalRotation(Quat::Euler(a, 0, 0));
  }
}

// ---- the mesh around the camps ----

void world_navigation::Start() {
  if (bake_at_start) Request();
}

void world_navigation::Request() {
  if (requested_) return;
  // Set before the bake starts, so camps that wake meanwhile or later do not start another.
  requested_ = true;
  std::vector<goblin_spawner*> camps = scene()->FindObjectsOfType<goblin_spawner>(true);
  NavGatherOptions gather;
  // Creations and goblins move about; baked in, they would leave their shapes in the mesh where
  // they happened to stand.
  gather.skip = [](const Object& o) {
    return o.GetComponent<creation>() != nullptr || o.GetComponent<goblin_ai>() != nullptr;
  };
  if (!camps.empty()) {
    // The box spans all camps, as one bake has to serve them all. Camps at x 0 and 100 with a
    // margin of 40 give -40 to 140; height gets 60 either way.
    Vec3 lo = camps[0]->object()->position(), hi = lo;
    for (goblin_spawner* s : camps) {
      const Vec3 p = s->object()->position();
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    gather.clip = true;
    gather.clip_min = lo - Vec3{margin, 60, margin};
    gather.clip_max = hi + Vec3{margin, 60, margin};
  }
  NavBakeSettings settings;
  settings.cell_size = cell_size;
  settings.agent_radius = 0.45f;
  settings.agent_height = 1.8f;
  settings.agent_max_climb = 0.7f;
  // The callback captures nothing, so it does not depend on this component still existing when the
  // bake ends.
  scene()->Service<NavWorld>().BakeFromSceneAsync(*scene(), gather, settings, [](bool ok) {
    if (!ok) Log("goblins: no navigation mesh; camps' goblins stand where they are");
  });
}

// Templates and callers by name use these strings, not the C++ names: the member type is set as
// "kind".
BM_REGISTER(creatures_goblins) {
  RegisterEnum<GoblinType>("GoblinType", {{"hand_weapon", GoblinType::hand_weapon}, {"bow", GoblinType::bow}});
  RegisterEnum<GoblinAIState>("GoblinAIState", {{"wait", GoblinAIState::wait},
                                                {"move", GoblinAIState::move},
                                                {"attack", GoblinAIState::attack},
                                                {"dead", GoblinAIState::dead},
                                                {"attacing", GoblinAIState::attacing}});
  RegisterComponent<goblin_ai>("goblin_ai")
      .Field("kind", &goblin_ai::type)
      .Field("damage", &goblin_ai::damage)
      .Field("visible_dist", &goblin_ai::visible_dist)
      .Field("attack_dist", &goblin_ai::attack_dist)
      .Field("arrow_prefab", &goblin_ai::arrow_prefab)
      .Field("scan_time", &goblin_ai::scan_time)
      .Field("attack_time", &goblin_ai::attack_time)
      .Field("attack_sound", &goblin_ai::attack_sound)
      .Operation("Hit", &goblin_ai::Hit)
      .Operation("HitEnd", &goblin_ai::HitEnd);
  RegisterComponent<goblin_spawner>("goblin_spawner")
      .Field("goblins_prefabs", &goblin_spawner::goblins_prefabs)
      .Field("max_goblins_count", &goblin_spawner::max_goblins_count)
      .Field("scan_time", &goblin_spawner::scan_time)
      .Field("spawn_time", &goblin_spawner::spawn_time);
  RegisterComponent<goblin_rig>("goblin_rig").Field("stride", &goblin_rig::stride);
  RegisterComponent<world_navigation>("world_navigation")
      .Field("margin", &world_navigation::margin)
      .Field("cell_size", &world_navigation::cell_size)
      .Field("bake_at_start", &world_navigation::bake_at_start);
}

}  // namespace bm
