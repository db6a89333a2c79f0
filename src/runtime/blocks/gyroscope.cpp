/*
 * Applies a torque on each physics step that turns the block's forward direction back to where it
 * pointed at Init. Nothing happens before Init or while is_on is false.
 */
#include "runtime/blocks/gyroscope.h"

#include <cmath>

#include "platform/physics/rigid_body.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "runtime/blocks/block_body.h"
#include "runtime/blocks/shape_motion.h"

namespace bm {

void gyroscope::Awake() {
  anim = object()->GetComponentInChildren<rotator>(true);
  if (rotator* r = anim.Get()) r->set_enabled(false);
  arrow = object()->Find("arrow");
}

void gyroscope::Init() {
  start_forward = object()->forward();
  root_body = BodyAbove(*object());
  if (Object* a = arrow.Get()) a->SetActive(false);
  inited = true;
}

void gyroscope::SetIsOn(float i) {
  if (!inited) return;
  bool want = std::fabs(i) > 0.1f;
  if (want == is_on) return;
  is_on = want;
  if (rotator* r = anim.Get()) r->set_enabled(is_on);
}

void gyroscope::FixedUpdate(float /*dt*/) {
  if (!inited || !is_on) return;
  RigidBody* b = root_body.Get();
  if (!b) return;
  Vec3 w = b->angular_velocity();
  float rate = w.Length();
  // The rate is in radians per second: a rate of 2 with damping 2 looks 57.3 degrees ahead. The
  // threshold avoids dividing by a zero rate.
  Quat spin = rate > 1e-6f ? Quat::AngleAxis(rate * kRad2Deg / damping, w / rate) : Quat::Identity();
  predicted_up = spin * object()->forward();
  // The cross product is the axis that turns the predicted forward direction (despite the name,
  // not up) towards start_forward. Its length is the sine of the angle between them, so 30 degrees
  // gives half of torque_forse.
  torque_vector = Cross(predicted_up, start_forward);
  b->AddTorque(torque_vector * torque_forse);
}

BM_REGISTER(runtime_gyroscope) {
  RegisterComponent<gyroscope>("gyroscope")
      .Field("is_on", &gyroscope::is_on)
      .Field("torque_forse", &gyroscope::torque_forse)
      .Field("damping", &gyroscope::damping)
      .Operation("SetIsOn", &gyroscope::SetIsOn);
  RegisterBlockStep<gyroscope>(assembly_order::kGyroscopes, "gyroscope", [](gyroscope& g, creation&) { g.Init(); });
}

}  // namespace bm
