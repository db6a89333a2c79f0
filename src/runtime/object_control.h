#pragma once
// The block side of the creation's controls. A controllable block carries an `object_control` on its
// block object (the one with its obj_id); controls send it "Move" with a number and "Stop", and every
// frame (joint targets) or physics step (motors, torques) it turns the current command into motion of
// the joint that the assembly bound to it, or switches the block's own device.

#include <string>

#include "platform/physics/configurable_joint.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class ConfigurableJoint;
class RigidBody;
class joint;

/// What a controllable block does with its command (values are stored in templates by name or number).
enum class ControlType {
  angle = 0,       ///< turns the joint's target angle within its angular limits, optionally springing back
  angle_free = 1,  ///< turns the joint's target angle without bounds
  linear = 2,      ///< moves the joint's target position within the joint block's tuning
  force = 3,       ///< sets the joint's target angular speed (a motor)
  weapon = 4,      ///< fires the block's weapon
  turbine = 5,     ///< switches the block's thruster
  torque = 6,      ///< applies torque about the joint's axis to the body
  camera = 7,      ///< switches the view to the block's camera and back
  hitch = 8,       ///< couples and uncouples the block's hitch
  ligtht = 9,      ///< switches the block's lamp
  gyro = 10,       ///< switches the block's gyroscope
};

class object_control : public Component {
 public:
  ControlType c_type = ControlType::angle;
  /// The physics joint bound at assembly; none before, and none when the block's joint made none.
  Handle<ConfigurableJoint> cj;
  /// The rigid body of that joint.
  Handle<RigidBody> body;
  /// Bounds of the target, taken when the joint is bound.
  float max_value = 0, min_value = 0;
  /// Degrees per second (angle, angle_free), distance per second (linear), target angular speed in
  /// rad/s (force), torque (torque).
  float speed = 1;
  /// The greatest angular speed given to the joint's body, rad/s.
  float max_angular_velocity = 7;
  /// Target angular speed of a motor; only x changes.
  Vec3 angular_force;
  /// The current command; 0 when idle.
  float direction = 0;
  /// The current target (degrees or distance); only x changes.
  Vec3 target_vector;
  /// An angle control springs back to 0 when idle.
  bool auto_return = false;
  /// Rate of that spring-back (fraction of the distance per second).
  float return_speed = 1;
  /// The block's own devices, looked up by component name when the block is made (each may be absent):
  /// "force" (thruster), "weapon", "custom_camera", "hitch", "light_bulb", "gyroscope".
  Handle<Component> force_script, weapon_script, camera_script, hitch_script, lit_script, gyro;

  void Awake() override;
  void Update(float dt) override;
  void FixedUpdate(float dt) override;

  /// Binds the physics joint `c` (on body `b`) made for the joint block's joint `j`: the body's greatest
  /// angular speed becomes max_angular_velocity; an angle control takes the joint's angular X limits as
  /// bounds, a linear control the joint block's max_value and min_value.
  void InitJoint(ConfigurableJoint* c, RigidBody* b, const joint& j);
  /// "Move": the command becomes `dir`.
  void Move(float dir);
  /// "Stop": the command becomes 0.
  void Stop();

  /// Whether a joint is bound (the kinds that drive a joint do nothing without one).
  bool has_joint() const { return static_cast<bool>(cj); }
};

/// The registered name of a control kind ("angle", …, "ligtht", "gyro").
std::string ControlTypeName(ControlType t);

}  // namespace bm
