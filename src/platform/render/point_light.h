#pragma once
// A lamp's light: a point light at its object's position that lights the lit surfaces around it, fading
// to nothing at its range. It shines while its object is active and it is enabled. The renderer takes
// the kMaxPointLights lights nearest the camera whose range reaches into the view.

#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/math.h"

namespace bm {

class point_light : public Component {
 public:
  Color color{1.0f, 0.85f, 0.6f, 1};
  float range = 8.0f;      ///< world units; nothing is lit beyond it
  float intensity = 1.5f;  ///< multiplies the colour at the light's centre

  void OnEnable() override;
  void OnDisable() override;
};

/// How many point lights one camera's frame uses at most.
constexpr int kMaxPointLights = 8;

/// The enabled point lights of `scene` that can light something within `view_distance` of `eye`, the
/// nearest first, at most kMaxPointLights.
std::vector<const point_light*> NearestPointLights(const Scene& scene, Vec3 eye, float view_distance);

}  // namespace bm
