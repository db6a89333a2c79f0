#pragma once
// The move-and-turn gizmo of group correction: three arrows slide it along its own axes, three rings
// turn it about them, and whatever hangs under its "conteiner" child (the previews of the blocks being
// corrected) goes with it. While a drag lasts, the editor's `gizmo_moved` keeps the camera still.
// `axies_gizmos` keeps a small world-axes sign at a fixed place of the screen.

#include <cstdint>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class Camera;
class constructor;

enum class ManipulatorState : int32_t { wait = 0, move = 1, rotate = 2 };

/// The handle an axis belongs to: x, y, z are arrows, xr, yr, zr rings.
enum class MonipulatorAxis : int32_t { x = 0, y = 1, z = 2, xr = 3, yr = 4, zr = 5 };

/// The axis a handle moves or turns about, in the gizmo's frame (the y ring's points down).
Vec3 AxisVector(MonipulatorAxis axis);

/// Marks a handle of the gizmo; its object has a collider on the gizmo's pick layer. A ring with
/// `ring_radius` above 0 gets a torus-shaped pick collider of that radius and tube at start, fatter than
/// the ring drawn so that a finger finds it.
class anhor_axis : public Component {
 public:
  MonipulatorAxis axis = MonipulatorAxis::x;
  float ring_radius = 0;
  float ring_thickness = 0.25f;

  void Awake() override;
  Vec3 GetAxis() const { return AxisVector(axis); }
};

class manipulator : public Component {
 public:
  ManipulatorState state = ManipulatorState::wait;
  Handle<Camera> cam;
  float move_sens = 1;
  float rotate_sens = 1;
  bool snaping = false;
  Handle<Object> move_gizmos;
  Handle<Object> rotate_gizmos;
  unsigned up_layer = 1u << 10;  ///< the highlight layer: drawn over the creation, picked alone
  Handle<Object> conteiner;
  Handle<constructor> cons;
  Vec3 screen_vector;
  Vec3 move_axis;
  Handle<Object> temp_gizmo;
  float temp_rot_angle = 0;
  Vec3 temp_move_vector;
  Vec3 last_mouse_pos;

  void Awake() override;
  void Update(float dt) override;

  Object* GetConteiner();
  void SetSnapping(bool on) { snaping = on; }
  ManipulatorState GetState() const { return state; }
  /// `move` shows the arrows, `rotate` the rings; `wait` changes nothing.
  void SwitchMode(ManipulatorState s);

  /// A press at a screen point: starts a drag when it hits a handle. True if it did.
  bool Pick(Vec3 screen);
  void StartMove(Object& handle, Vec3 pointer);
  void StartRotate(Object& ring, Vec3 pointer);
  void MoveStep(Vec3 pointer);
  void RotateStep(Vec3 pointer);
  void EndDrag();

  /// Each coordinate to the nearest multiple of 0.5, halfway cases to the even multiple.
  static Vec3 SnapPosition(Vec3 p);

 private:
  Vec3 ScreenDirection(const Object& handle, Vec3 axis_world) const;
  void SetMoved(bool moved);
  Camera* Cam() const;
};

class axies_gizmos : public Component {
 public:
  Vec3 screen_procent{8, 12, 4};  ///< percent across, percent up, depth in front of the camera
  Handle<Camera> cam;

  void Awake() override;
  void LateUpdate(float dt) override;
};

}  // namespace bm
