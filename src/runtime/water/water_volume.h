#pragma once
// The world's one body of water: a flat surface whose height is the water level everywhere, and the
// density of its water. Its object is tagged "Water Volume"; below it a trigger volume carries
// `water_trigger` and marks what is in the water.

#include "platform/scene/component.h"
#include "platform/scene/math.h"

namespace bm {

class Scene;

class water_volume : public Component {
 public:
  /// Density of the water against a block's density (1: fresh water).
  float density = 1;

  /// Height of the surface (world y of its object).
  float level() const;
  /// The surface's up direction in the world.
  Vec3 up() const;

  /// The scene's water volume: the one component of the type, else the one on the object tagged
  /// "Water Volume"; nullptr when the scene has no water.
  static water_volume* Find(const Scene& s);
};

inline constexpr const char* kWaterVolumeTag = "Water Volume";

}  // namespace bm
