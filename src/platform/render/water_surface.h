#pragma once
// The visible surface of a body of water: a flat rectangle of `size` (x by z, centred on the object,
// at the object's height) drawn with the water material (moving waves, the sky mirrored at grazing
// views, see-through looking down). The volume, buoyancy and the switch of the fog under the surface
// belong to the game's water; this only draws, and answers where the surface is.

#include "platform/scene/component.h"
#include "platform/scene/math.h"

namespace bm {

class water_surface : public Component {
 public:
  Vec2 size{400, 400};      ///< world units along x and z
  float wave_strength = 1;  ///< 0: a still mirror

  void Awake() override;
  /// The surface's height (its object's y).
  float level() const;
  /// Whether a world point lies below the surface and inside its rectangle.
  bool IsBelow(Vec3 point) const;
};

}  // namespace bm
