/*
 * Reads the water's height and up direction from its object on each call, so moving or tilting the
 * object takes effect at once.
 */
#include "runtime/water/water_volume.h"

#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

float water_volume::level() const { return object()->position().y; }

Vec3 water_volume::up() const { return object()->up(); }

water_volume* water_volume::Find(const Scene& s) {
  if (auto* w = s.FindObjectOfType<water_volume>()) return w;
  // The result is also null when the tagged object lacks this component.
  Object* tagged = s.FindWithTag(kWaterVolumeTag);
  return tagged ? tagged->GetComponent<water_volume>() : nullptr;
}

BM_REGISTER(runtime_water_volume) {
  RegisterComponent<water_volume>("water_volume").Field("density", &water_volume::density);
}

}  // namespace bm
