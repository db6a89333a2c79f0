#pragma once
// The view under the surface: on a camera (the main camera, camera blocks). When the camera goes
// below the water's surface the scene's fog becomes the thick underwater fog; when it comes back
// above, the normal fog. The normal fog is the scene's own as it was above water (the day's or the
// night's, whichever the settings gave it): it is taken from the scene whenever the camera is above
// water and the fog is set, so coming up at night brings back the night's fog. The fog is set only
// when the camera crosses the surface, and once for the side it is on when it starts to draw (the
// first frame, or when it is switched on again), so anything else that sets the fog in between is left
// alone. A camera that does not draw (its Camera switched off) sets nothing.

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class underwater_effect : public Component {
 public:
  /// The water's surface; when not set, the object tagged "Water Volume".
  Handle<Object> water_plane;
  /// The above-water fog (taken from the scene, see above).
  Color normal_color{0.75f, 0.85f, 0.95f, 1};
  float normal_distanse = 0.003f;
  Color underwater_color{0.06f, 0.27f, 0.33f, 1};
  float underwater_distanse = 0.05f;
  /// The above-water fog is the one set.
  bool flip = false;

  void Start() override;
  void OnEnable() override { known_ = false; }
  void Update(float dt) override;

 private:
  bool Draws() const;
  void SetFog(bool below);
  bool known_ = false;  ///< the fog of its side has been set since it began to draw
};

}  // namespace bm
