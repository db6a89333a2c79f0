#pragma once
// Small helpers the combat components share: spawning an effect prefab, the proximity search for a
// receiver, one-shot sounds on an object.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/scene/math.h"

namespace bm {

class AudioClip;
class Object;
class Scene;
class creation_damage;

namespace combat {

/// A copy of the prefab `name` at a world pose, as a root of the scene; none when the name is empty
/// or the prefab cannot be loaded (logged by the prefab store).
Object* Spawn(Scene& scene, std::string_view name, Vec3 position, Quat rotation = Quat::Identity());

/// The receivers met by a proximity search of `radius` around `center`, one per collider found, in the
/// physics engine's order (a receiver with several colliders in range appears once per collider).
std::vector<creation_damage*> ReceiversNear(Scene& scene, Vec3 center, float radius);

/// The first of them, or none.
creation_damage* FirstReceiverNear(Scene& scene, Vec3 center, float radius);

/// Plays `clip` once on the object's sound source, if it has both.
void PlayOnce(Object& o, const std::shared_ptr<AudioClip>& clip);

}  // namespace combat
}  // namespace bm
