// What a creation's assembly gives combat: a damage receiver on every body but the root, collision
// damage for the bodies that carry knives, and its bombs armed.

#include "combat/damage.h"
#include "model/creation.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/registry.h"
#include "runtime/assembly_steps.h"

namespace bm {

namespace {

/// The root body never breaks: its object is named "root", or it holds the root block's marker "root".
bool IsRootBody(const Object& o) {
  if (o.name() == "root") return true;
  for (const auto& ch : o.children())
    if (ch->name() == "root") return true;
  return false;
}

void GiveReceivers(creation& c) {
  for (RigidBody* b : c.object()->GetComponentsInChildren<RigidBody>()) {
    Object& o = *b->object();
    if (IsRootBody(o) || o.GetComponent<creation_damage>()) continue;
    o.AddComponent<creation_damage>()->Init(true);
  }
}

void GiveKnives(creation& c) {
  for (RigidBody* b : c.object()->GetComponentsInChildren<RigidBody>()) {
    Object& o = *b->object();
    std::vector<knife*> knives;
    for (knife* k : o.GetComponentsInChildren<knife>())
      if (k->object()->GetComponentInParent<RigidBody>() == b) knives.push_back(k);
    if (knives.empty()) continue;
    auto* cd = o.GetComponent<collision_damage>();
    if (!cd) cd = o.AddComponent<collision_damage>();
    for (knife* k : knives) cd->AddKnife(k);
  }
}

void ArmBombs(creation& c) {
  for (bomb* b : c.object()->GetComponentsInChildren<bomb>()) b->inited = true;
}

}  // namespace

BM_REGISTER(combat_assembly) {
  RegisterAssemblyStep(assembly_order::kDamage, "damage receivers", GiveReceivers);
  RegisterAssemblyStep(assembly_order::kKnives, "knives", GiveKnives);
  RegisterAssemblyStep(assembly_order::kBombs, "bombs", ArmBombs);
}

}  // namespace bm
