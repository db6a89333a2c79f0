/*
 * Looks up prefabs, receivers and sound sources for the weapons, and turns a missing one into a
 * null, empty or silent result that callers can handle.
 */
#include "combat/internal/combat_util.h"

#include "combat/damage.h"
#include "platform/audio/audio.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene.h"
#include "platform/scene/template.h"

namespace bm::combat {

Object* Spawn(Scene& scene, std::string_view name, Vec3 position, Quat rotation) {
  if (name.empty()) return nullptr;
  Object* t = Prefab(name);
  return t ? scene.Instantiate(*t, position, rotation) : nullptr;
}

// Duplicates are kept, so a caller that harms each entry hits a receiver with three colliders in
// range three times.
std::vector<creation_damage*> ReceiversNear(Scene& scene, Vec3 center, float radius) {
  std::vector<creation_damage*> out;
  for (Collider* c : scene.Service<PhysicsWorld>().OverlapSphere(center, radius, kAllLayers))
    if (creation_damage* r = ReceiverOf(c->object())) out.push_back(r);
  return out;
}

// Stops at the first collider that has a receiver; this is the physics engine's order, not the
// nearest one.
creation_damage* FirstReceiverNear(Scene& scene, Vec3 center, float radius) {
  for (Collider* c : scene.Service<PhysicsWorld>().OverlapSphere(center, radius, kAllLayers))
    if (creation_damage* r = ReceiverOf(c->object())) return r;
  return nullptr;
}

void PlayOnce(Object& o, const std::shared_ptr<AudioClip>& clip) {
  if (!clip) return;
  if (auto* s = o.GetComponent<AudioSource>()) s->PlayOneShot(clip);
}

}  // namespace bm::combat
