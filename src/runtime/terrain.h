#pragma once
// The ground of the world: a square height field with rolling hills and open flat areas (one around
// the origin, where creations start, and a few plateaus), drawn with the ground material and solid as
// a static triangle mesh. Made when the object wakes; the same seed always gives the same land.

#include "platform/scene/component.h"
#include "platform/scene/math.h"

namespace bm {

class terrain : public Component {
 public:
  float size = 400;          ///< side of the square, units
  int resolution = 160;      ///< cells along a side
  float hill_height = 9;     ///< greatest height of the hills above the flat ground
  float flat_radius = 40;    ///< flat ground around the origin
  int seed = 7;
  float sand_level = -1000;  ///< land up to about 1.5 units above this height is sand (the shore's water level)

  void Awake() override;
  /// The height of the land at a point of the square (0 on the flat areas).
  float HeightAt(float x, float z) const;
};

}  // namespace bm
