#pragma once
// The orbiting camera rig: a pivot that turns (orbit) with the camera as its child sliding along the
// pivot's depth axis (zoom), gliding towards a target point (pan, focus, follow). Also the screen
// follower and the direction mark used by the editor.

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class constructor;
class terrain;

class orbit_cam : public Component {
 public:
  float max_x = 80;
  float speed_rotation = 6;
  Vec3 angle_vector;
  Handle<Object> cam;
  Vec3 cam_local_pos;
  Vec3 input_vector;
  Vec3 cam_pos;
  float cam_move_speed = 0;
  float input_sensetivity = 1;
  float touch_sensetivity = 1;
  float old_touch_dist = 0;
  Handle<Object> target;
  bool folow = false;
  bool can_root = false;
  Handle<constructor> cons;
  /// Lowest pitch in degrees: the camera stays at least this much above the point it looks at, so
  /// that it never looks up at the ground from below.
  float min_pitch = 5;
  /// The camera keeps this far above the ground (the point it glides to only stays out of it).
  float ground_clearance = 1.2f;
  /// The zoom the player chose (the camera's depth along the pivot); hills may hold the camera closer.
  float zoom = 0;

  void Awake() override;
  void Update(float dt) override;
  void FixedUpdate(float dt) override;
  void SetFolow(Object* new_target, bool f);
  /// Glides back to `point` looking at it from the starting angle and distance.
  void ResetView(Vec3 point);
  /// `p` moved inside the world's reach and above its ground.
  Vec3 KeepInWorld(Vec3 p) const;
  /// The longest arm (depth along the pivot, <= 0) up to `wanted` that keeps the camera out of the ground.
  float ClearArm(float wanted) const;

 private:
  bool GizmoMoved() const;
  void Orbit(float dt);
  void Zoom(float dt);
  void Move(float dt);
  /// Mouse buttons and the wheel act on the camera only when they begin off the interface.
  bool MouseFree(int button);
  const terrain* Ground() const;
  mutable Handle<terrain> ground_;
  Vec3 start_angles_;
  float start_zoom_ = 0;
  float arm_ = 0;  ///< the depth shown now (eases out to the zoom, snaps in before hills)
  bool mouse_free_[3] = {};
};

/// Keeps a screen element over a point of the world.
class ui_folower : public Component {
 public:
  Handle<Object> folow_target;
  Handle<Object> root_rect;
  Vec3 screen_pos;
  Vec2 pos_in_rect;
  Handle<Object> self_rect;
  void Init(Object* target, Object* rect);
  void LateUpdate(float dt) override;
};

/// Follows `target` on `root_rect`: projects its position with the main camera and places `self` there.
/// Returns false when there is no main camera or the point is behind it.
bool FollowWorldPoint(Object* target, Object* root_rect, Object* self, Vec3& screen_pos, Vec2& pos_in_rect);

/// A direction mark inside a block: right or left look.
class indicator : public Component {
 public:
  std::string left_material = "indicator_left";
  std::string right_material = "indicator_right";
  void ChangeDirection(int d);
};

}  // namespace bm
