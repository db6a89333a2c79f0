#pragma once
// The sun: a directional light shining along its object's forward axis (+Z). The scene is lit by its
// first enabled light.

#include "platform/scene/component.h"
#include "platform/scene/math.h"

namespace bm {

class Light : public Component {
 public:
  Color color{1.0f, 0.96f, 0.88f, 1};
  float intensity = 1.0f;
  bool shadows = true;
  float shadow_strength = 0.85f;  ///< 1: shadowed surfaces get ambient light only
  float shadow_bias = 0.04f;      ///< world units along the surface normal

  /// Direction the light travels in (unit).
  Vec3 direction() const;
  /// The scene's sun: its first enabled light, or nullptr.
  static Light* SunOf(const Scene& scene);

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace bm
