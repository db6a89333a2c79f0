/*
 * Passes trigger entry and exit on to the other collider's object as a named message, so this code
 * needs no knowledge of which components react; colliders without an object are skipped.
 */
#include "runtime/water/water_trigger.h"

#include "platform/physics/collider.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"

namespace bm {

void water_trigger::OnTriggerEnter(Collider& other) {
  if (Object* o = other.object()) SendMessage(*o, "SetInWater", true);
}

void water_trigger::OnTriggerExit(Collider& other) {
  if (Object* o = other.object()) SendMessage(*o, "SetInWater", false);
}

BM_REGISTER(runtime_water_trigger) { RegisterComponent<water_trigger>("water_trigger"); }

}  // namespace bm
