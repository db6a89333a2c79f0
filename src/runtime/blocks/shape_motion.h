#pragma once
// Components that move or reshape only their own object: the spring coil that stretches with its
// joint's moving part, the spinner (rotors, propellers) and the path follower.

#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

/// A coil stretching along its Z axis with the distance between its parent and the moving part.
class spring : public Component {
 public:
  Handle<Object> root_obj, shtock_obj;
  Vec3 scale;
  float scale_multipler = 1;

  void Awake() override;
  void Update(float dt) override;
};

/// Turns its object about its own axes by `axies` × `speed` degrees a second.
class rotator : public Component {
 public:
  Vec3 axies{0, 1, 0};
  float speed = 90;

  void Update(float dt) override;
};

/// Walks its object around the world points of its child "points" (hidden), in order, looping.
class move_on_points : public Component {
 public:
  std::vector<Vec3> points;
  Vec3 move_dir;
  float speed = 5;
  int cur_point = 0;
  /// The next point becomes current once it is nearer than this.
  float max_dist_to_point = 0.5f;
  /// Turn toward the point (about the vertical) and walk forwards; otherwise slide straight to it.
  bool need_rotate = true;
  float rot_speed = 5;
  Vec3 look_dir;
  Quat look_rot;

  void Awake() override;
  void Update(float dt) override;
};

}  // namespace bm
