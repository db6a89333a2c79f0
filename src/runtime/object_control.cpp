/*
 * Turns one stored command number into joint motion or device switching. Move and Stop just store
 * the number; the work happens in the update calls, so a command lasts until the next one replaces
 * it. Update shifts joint targets and passes the command to the block's device, while FixedUpdate
 * handles motor speed and torque in physics steps. Awake looks up the devices, and InitJoint must
 * bind a joint before the joint-driven kinds have an effect.
 */
#include "runtime/object_control.h"

#include <algorithm>
#include <cmath>

#include "platform/io/log.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "runtime/blocks/block_body.h"
#include "runtime/joint.h"

namespace bm {

namespace {

/// Writes a float field of a component by its registered name; false when it has no such field.
bool SetFloatField(Component& c, std::string_view field, float v) {
  // The codec comparison proves that the field is a float before the cast below. On a false return
  // the component is left unchanged.
  const TypeInfo* t = c.type();
  const FieldInfo* f = t ? t->FindField(field) : nullptr;
  if (!f || f->codec != &codec::Float() || !t->self) return false;
  *static_cast<float*>(f->access(t->self(&c))) = v;
  return true;
}

}  // namespace

void object_control::Awake() {
  // Looking devices up by registered name avoids depending on their classes; a missing one leaves
  // its handle empty.
  const Object& o = *object();
  force_script = ComponentOfType(o, "force");
  weapon_script = ComponentOfType(o, "weapon");
  camera_script = ComponentOfType(o, "custom_camera");
  hitch_script = ComponentOfType(o, "hitch");
  lit_script = ComponentOfType(o, "light_bulb");
  gyro = ComponentOfType(o, "gyroscope");
}

void object_control::InitJoint(ConfigurableJoint* c, RigidBody* b, const joint& j) {
  cj = c;
  body = b;
  if (b) b->max_angular_velocity = max_angular_velocity;
  // Angle bounds come from the finished physics joint, so its limits must already be set; linear
  // bounds come from the tuning. Other kinds keep the bounds they had.
  if (c_type == ControlType::angle && c) {
    max_value = c->high_angular_x_limit.limit;
    min_value = c->low_angular_x_limit.limit;
  } else if (c_type == ControlType::linear) {
    max_value = j.joint_params.max_value;
    min_value = j.joint_params.min_value;
  }
}

// Fractions work too: a slider's 0.5 moves a target at half speed.
void object_control::Move(float dir) { direction = dir; }

void object_control::Stop() { direction = 0; }

void object_control::Update(float dt) {
  if (ConfigurableJoint* j = cj.Get()) {
    switch (c_type) {
      case ControlType::angle_free:
        // Adds up over frames: direction 1, speed 90 and dt 0.02 turn the target by 1.8 degrees.
        target_vector.x += direction * speed * dt;
        j->target_rotation = Quat::Euler(target_vector);
        break;
      case ControlType::angle:
        target_vector.x += direction * speed * dt;
        // Takes a fraction of the remaining angle: at return_speed 2 and dt 0.1, 50 becomes 40.
        // The clamp to 1 stops a long frame from overshooting 0.
        if (auto_return && direction == 0)
          target_vector.x += (0 - target_vector.x) * std::clamp(return_speed * dt, 0.0f, 1.0f);
        // Clamping the stored target, not just the output, means no excess builds up at a bound,
        // so a reversed command acts at once. If the range excludes 0, the spring-back ends at the
        // nearest bound.
        target_vector.x = std::min(target_vector.x, max_value);
        target_vector.x = std::max(target_vector.x, min_value);
        j->target_rotation = Quat::Euler(target_vector);
        break;
      case ControlType::linear:
        // With direction 0 the target stays put, so the drive holds the reached position.
        target_vector.x += direction * speed * dt;
        target_vector.x = std::min(target_vector.x, max_value);
        target_vector.x = std::max(target_vector.x, min_value);
        j->target_position = target_vector;
        break;
      default: break;
    }
  }
  // The block's own devices, whether or not a joint is bound. Their components arrive with the
  // propulsion, weapon and camera blocks; a block without the named component does nothing.
  switch (c_type) {
    case ControlType::turbine:
      // The sign is dropped, so a backward command drives the thruster like a forward one.
      if (Component* f = force_script.Get()) SetFloatField(*f, "direction", std::fabs(direction));
      break;
    case ControlType::weapon:
      // Sent in each frame, zero included, so the device sees the release without a separate stop
      // call.
      if (Component* w = weapon_script.Get()) Invoke(*w, "SetFire", direction);
      break;
    case ControlType::camera:
      if (Component* c = camera_script.Get()) Invoke(*c, "ActivateCamera", direction);
      break;
    case ControlType::hitch:
      if (Component* h = hitch_script.Get()) Invoke(*h, "Hitch", direction);
      break;
    case ControlType::ligtht:
      if (Component* l = lit_script.Get()) Invoke(*l, "SetLit", direction);
      break;
    case ControlType::gyro:
      if (Component* g = gyro.Get()) Invoke(*g, "SetIsOn", direction);
      break;
    default: break;
  }
}

void object_control::FixedUpdate(float /*dt*/) {
  ConfigurableJoint* j = cj.Get();
  if (!j) return;
  if (c_type == ControlType::force) {
    // Speed 10 and direction -0.5 ask for -5 rad/s; an idle command asks for 0, which brakes the
    // motor.
    angular_force.x = speed * direction;
    j->target_angular_velocity = angular_force;
  } else if (c_type == ControlType::torque) {
    // The axis is in the body's own frame, hence the relative torque. Idle adds zero torque, so
    // the body coasts instead of braking.
    if (RigidBody* b = body.Get()) b->AddRelativeTorque(j->axis * (direction * speed));
  }
}

namespace {
const std::vector<std::pair<std::string, ControlType>>& ControlTypeNames() {
  // One table serves both registration and ControlTypeName. Being built at the first call, it is
  // ready whichever comes first.
  static const std::vector<std::pair<std::string, ControlType>> names = {
      {"angle", ControlType::angle},   {"angle_free", ControlType::angle_free},
      {"linear", ControlType::linear}, {"force", ControlType::force},
      {"weapon", ControlType::weapon}, {"turbine", ControlType::turbine},
      {"torque", ControlType::torque}, {"camera", ControlType::camera},
      {"hitch", ControlType::hitch},   {"ligtht", ControlType::ligtht},
      {"gyro", ControlType::gyro}};
  return names;
}
}  // namespace

std::string ControlTypeName(ControlType t) {
  for (const auto& [name, value] : ControlTypeNames())
    if (value == t) return name;
  // A value outside the table comes back as its number, so 42 gives "42".
  return std::to_string(static_cast<int>(t));
}

BM_REGISTER(runtime_object_control) {
  RegisterEnum<ControlType>("ControlType", ControlTypeNames());
  RegisterComponent<object_control>("object_control")
      .Field("c_type", &object_control::c_type)
      .Field("max_value", &object_control::max_value)
      .Field("min_value", &object_control::min_value)
      .Field("speed", &object_control::speed)
      .Field("max_angular_velocity", &object_control::max_angular_velocity)
      .Field("direction", &object_control::direction)
      .Field("target_vector", &object_control::target_vector)
      .Field("auto_return", &object_control::auto_return)
      .Field("return_speed", &object_control::return_speed)
      .Operation("Move", &object_control::Move)
      .Operation("Stop", &object_control::Stop);
}

}  // namespace bm
