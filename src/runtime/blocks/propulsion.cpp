/*
 * Pushes a creation's body on each physics step through four kinds of block: thruster, lifting
 * block, wing and balloon. An assembly step first gives each block its body through BodyAbove;
 * without a body, FixedUpdate applies no force. The forces act at the block's position, or at the
 * wing's centre, so a push off the centre of mass can also turn the body.
 */
#include "runtime/blocks/propulsion.h"

#include <cmath>

#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/particle_system.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "runtime/blocks/block_body.h"

namespace bm {

// ---- thruster ----

void force::Awake() {
  parts = object()->GetComponentInChildren<ParticleSystem>(true);
  Exhaust(false);
}

void force::GetRootBody() {
  root_body = BodyAbove(*object());
  // `this` is excluded because force registers an in_water field of its own and could otherwise
  // match itself.
  if (forse_in_water) fo = ComponentWithBoolField(*object(), "in_water", this);
}

// The local direction is rotated to world space, then scaled: a unit vector with multiplier 100
// and `direction` 0.5 gives a thrust of 50.
Vec3 force::Thrust() const { return object()->TransformDirection(force_direction) * (force_multipler * direction); }

void force::FixedUpdate(float /*dt*/) {
  RigidBody* b = root_body.Get();
  if (!b) return;
  bool works;
  if (forse_in_water) {
    Component* f = fo.Get();
    // An underwater thruster relies on its partner component to report water; without one it stays
    // off.
    works = f && ReadBoolField(*f, "in_water") && direction > 0;
  } else {
    works = direction > 0 && !in_water;
  }
  if (works) b->AddForceAtPosition(Thrust(), object()->position());
  Exhaust(works);
}

void force::Exhaust(bool on) {
  ParticleSystem* p = parts.Get();
  if (!p) return;
  if (on && !p->is_emitting()) p->Play();
  else if (!on && p->is_emitting()) p->Stop();
}

// ---- lifting block ----

void fly_force::Awake() {
  if (Scene* s = scene()) gravity = -s->Service<PhysicsWorld>().gravity();
}

void fly_force::FlyGetRootBody() {
  root_body = BodyAbove(*object());
  if (RigidBody* b = root_body.Get()) local_pos = b->object()->InverseTransformPoint(object()->position());
}

void fly_force::FixedUpdate(float /*dt*/) {
  RigidBody* b = root_body.Get();
  if (!b) return;
  // `gravity` holds the world's gravity negated: with 9.81 downwards and a multiplier of 2 the
  // lift is 19.62 upwards, plus fly_dir.
  force = fly_dir + gravity * fly_force_multipler;
  b->AddForceAtPosition(force, object()->position());
}

// ---- wing ----

void wing::GetRootBody() {
  wing_position = object()->position();
  old_wing_position = wing_position;
  if (Object* c = object()->Find("center")) wing_center = c->local_position();
  root_body = BodyAbove(*object());
}

void wing::FixedUpdate(float /*dt*/) {
  RigidBody* b = root_body.Get();
  if (!b) return;
  const Object& o = *object();
  wing_position = o.TransformPoint(wing_center);
  // A displacement per physics step, not per second: 5 units per second at a step of 0.02 gives
  // 0.1.
  wing_velosity = wing_position - old_wing_position;
  old_wing_position = wing_position;
  float speed = wing_velosity.Length();
  // Almost no motion leaves this zero, which avoids the division and removes both lift and drag.
  Vec3 along = speed > 0.00001f ? wing_velosity / speed : Vec3{};
  attack_angle = Dot(along, o.up());
  // attack_angle is the sine of the angle between the motion and the wing's plane, so the lift
  // opposes motion across the wing: a displacement of 0.1 along up with force 10 gives 1 against
  // up.
  traction = -o.up() * (attack_angle * speed * force);
  // The lift and a fixed drag of 0.5 against the motion, both at the centre.
  b->AddForceAtPosition(traction - along * 0.5f, wing_position);
}

// ---- balloon ----

void deregabl::Init() {
  root_body = BodyAbove(*object());
  if (RigidBody* b = root_body.Get()) local_pos = b->object()->InverseTransformPoint(object()->position());
  inited = true;
}

void deregabl::FixedUpdate(float /*dt*/) {
  if (!inited) return;
  if (RigidBody* b = root_body.Get()) b->AddForceAtPosition({0, forse_multipler, 0}, object()->position());
}

BM_REGISTER(runtime_propulsion) {
  RegisterComponent<force>("force")
      .Field("force_multipler", &force::force_multipler)
      .Field("direction", &force::direction)
      .Field("forse_in_water", &force::forse_in_water)
      .Field("force_direction", &force::force_direction)
      .Field("in_water", &force::in_water)
      .Operation("GetIsOn", &force::GetIsOn)
      .Operation("SetInWater", &force::SetInWater);
  RegisterComponent<fly_force>("fly_force")
      .Field("fly_dir", &fly_force::fly_dir)
      .Field("fly_force_multipler", &fly_force::fly_force_multipler);
  RegisterComponent<wing>("wing").Field("force", &wing::force);
  RegisterComponent<deregabl>("deregabl").Field("forse_multipler", &deregabl::forse_multipler);

  // Force blocks find their body once the bodies exist: lifting blocks, then wings, then thrusters.
  RegisterBlockStep<fly_force>(assembly_order::kForces, "fly_force",
                               [](fly_force& f, creation&) { f.FlyGetRootBody(); });
  RegisterBlockStep<wing>(assembly_order::kWings, "wing", [](wing& w, creation&) { w.GetRootBody(); });
  RegisterBlockStep<force>(assembly_order::kForce, "force", [](force& f, creation&) { f.GetRootBody(); });
  // At order 1100 this runs after the bodies wake at 500, unlike the three steps above.
  RegisterBlockStep<deregabl>(assembly_order::kDeregabl, "deregabl", [](deregabl& d, creation&) { d.Init(); });
}

}  // namespace bm
