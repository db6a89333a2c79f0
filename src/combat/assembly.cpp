// What a creation's assembly gives combat: a damage receiver on every body but the root, collision
// damage for the bodies that carry knives, and its bombs armed.

#include <unordered_map>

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

void GiveReceivers(creation&, const std::vector<Component*>& bodies) {
  for (Component* b : bodies) {
    Object& o = *b->object();
    if (IsRootBody(o) || o.GetComponent<creation_damage>()) continue;
    o.AddComponent<creation_damage>()->Init(true);
  }
}

// Each body, in tree order, gets the knives whose nearest body it is, in tree order.
void GiveKnives(creation&, const std::vector<Component*>& found) {
  std::vector<RigidBody*> bodies;
  std::unordered_map<RigidBody*, std::vector<knife*>> knives;
  for (Component* x : found) {
    if (auto* b = ComponentCast<RigidBody>(x)) bodies.push_back(b);
    else if (auto* k = ComponentCast<knife>(x))
      if (RigidBody* b = k->object()->GetComponentInParent<RigidBody>()) knives[b].push_back(k);
  }
  if (knives.empty()) return;
  for (RigidBody* b : bodies) {
    auto it = knives.find(b);
    if (it == knives.end()) continue;
    Object& o = *b->object();
    auto* cd = o.GetComponent<collision_damage>();
    if (!cd) cd = o.AddComponent<collision_damage>();
    for (knife* k : it->second) cd->AddKnife(k);
  }
}

void ArmBombs(creation&, const std::vector<Component*>& bombs) {
  for (Component* b : bombs) ComponentCast<bomb>(b)->inited = true;
}

}  // namespace

BM_REGISTER(combat_assembly) {
  RegisterAssemblyStep(assembly_order::kDamage, "damage receivers", {&IsA<RigidBody>}, GiveReceivers);
  RegisterAssemblyStep(assembly_order::kKnives, "knives", {&IsA<RigidBody>, &IsA<knife>}, GiveKnives);
  RegisterAssemblyStep(assembly_order::kBombs, "bombs", {&IsA<bomb>}, ArmBombs);
}

}  // namespace bm
