#pragma once
// A line through a list of points, drawn as a flat band that faces the camera (beams, sensor rays).

#include <span>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/math.h"

namespace bm {

class LineRenderer : public Component {
 public:
  std::vector<Vec3> positions;  ///< world points, or local to the object when !use_world_space
  float start_width = 0.1f;
  float end_width = 0.1f;
  Color start_color{1, 1, 1, 1};
  Color end_color{1, 1, 1, 1};
  bool use_world_space = true;
  bool loop = false;  ///< join the last point back to the first

  int position_count() const { return int(positions.size()); }
  void set_position_count(int count) { positions.resize(size_t(std::max(count, 0))); }
  void SetPosition(int index, Vec3 p) {
    if (index >= 0 && index < position_count()) positions[size_t(index)] = p;
  }
  void SetPositions(std::span<const Vec3> points) { positions.assign(points.begin(), points.end()); }
  /// The points in world space.
  std::vector<Vec3> WorldPositions() const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace bm
