#pragma once
// The ground of the world: a square height field with rolling hills and open flat areas (one around
// the origin, where creations start, and a few plateaus), drawn with the ground material and solid as
// a static triangle mesh. Made when the object wakes; the same seed always gives the same land, which
// is kept in the data folder after the first time and read back from there.

#include "platform/scene/component.h"
#include "platform/scene/math.h"

namespace bm {

class terrain : public Component {
 public:
  float size = 400;        ///< side of the square, units
  int resolution = 160;    ///< cells along a side
  float hill_height = 9;   ///< greatest height of the hills above the flat ground
  float flat_radius = 40;  ///< flat ground around the origin
  int seed = 7;
  float sand_level = -1000;  ///< land up to about 1.5 units above this height is sand (the shore's water level)
  // A sea on one side of the square (none while sea_depth is 0): past the coast line the land goes
  // down a beach, a shallow shelf and a slope to the sea floor; an island rises out of it.
  Vec2 sea_side{-1, -1};        ///< direction from the centre toward the sea
  float coast_distance = 95;    ///< from the centre to the coast line along sea_side (it wanders a little)
  float beach_width = 25;       ///< the land levels out and goes down this far before the coast line
  float shore_drop = 2;         ///< how far below the flat ground the coast line lies
  float shelf_width = 22;       ///< the shallow water past the coast line ...
  float shelf_depth = 1.5f;     ///< ... goes this much deeper, then the slope goes down to
  float sea_depth = 0;          ///< the sea floor, this far below the flat ground
  Vec3 island{-140, -135, 26};  ///< centre x, z and radius of the island
  float island_height = 4;      ///< the island's top above the flat ground
  // The world's edge: mountains rise along the rim of the square, and tall unseen walls just inside
  // the rim turn back whatever climbs or flies over them.
  float rim_width = 34;   ///< the mountains start this far inside the rim (0: no mountains, no walls)
  float rim_height = 48;  ///< their height at the rim above the land

  void Awake() override;
  /// The height of the land at a point of the square (0 on the flat areas).
  float HeightAt(float x, float z) const;
  /// How far from the centre along x or z a creation or the camera may go (half the side less a margin).
  float Reach() const;

 private:
  /// The land lowered into the sea past the coast.
  float SeaFloor(float x, float z, float land) const;
  /// The mountains of the rim at a point (0 inside the rim's band).
  float RimHeight(float x, float z) const;
  void MakeEdgeWalls();
};

}  // namespace bm
