#pragma once
// Cameras. Every enabled camera draws the scene into the screen (or into the off-screen target it is
// rendered into), in increasing `depth`, so a higher camera draws over a lower one. The one tagged
// "MainCamera" is the main camera: the one the interface and the editor cast their rays through.

#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/math.h"

namespace bm {

enum class CameraClear {
  Sky,         ///< the scene's sky
  SolidColor,  ///< `background`
  Depth,       ///< keep the colour drawn by lower cameras, clear the depth
  Nothing,
};

class Camera : public Component {
 public:
  struct Ray {
    Vec3 origin;
    Vec3 direction;  ///< unit length
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
  };

  float fov = 60;  ///< vertical field of view, degrees
  float near_clip = 0.3f;
  float far_clip = 1000;
  int culling_mask = -1;  ///< layers drawn (bit n: layer n)
  CameraClear clear = CameraClear::Sky;
  Color background{0.19f, 0.3f, 0.47f, 1};
  float depth = 0;

  /// The main camera of the running app's scene: the first enabled camera tagged "MainCamera".
  static Camera* main();
  static Camera* MainOf(const Scene& scene);
  /// The scene's enabled cameras in drawing order (increasing depth).
  static std::vector<Camera*> AllOf(const Scene& scene);

  /// Size in pixels of what the camera draws into: its current off-screen target, else the screen.
  int pixel_width() const;
  int pixel_height() const;
  float aspect() const;

  Mat4 view_matrix() const;
  Mat4 projection_matrix() const;
  Mat4 view_projection_matrix() const { return projection_matrix() * view_matrix(); }

  /// World point to screen pixels: x, y from the bottom-left corner, z the distance in front of the
  /// camera along its view direction (negative behind it).
  Vec3 WorldToScreenPoint(Vec3 world) const;
  /// Screen pixels (x, y) and a distance z in front of the camera to a world point.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  /// The ray from the near plane through a screen point (z ignored).
  Ray ScreenPointToRay(Vec3 screen) const;

  /// Set by the renderer while it draws into an off-screen target of that size (0: the screen).
  void SetTargetSize(int width, int height) {
    target_width_ = width;
    target_height_ = height;
  }

  void OnEnable() override;
  void OnDisable() override;

 private:
  int target_width_ = 0;
  int target_height_ = 0;
};

}  // namespace bm
