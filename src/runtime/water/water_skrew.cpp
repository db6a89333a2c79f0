/*
 * Turns the spin of a body in water into a push along the part's own axis. InitSkrew has to run
 * first, as an assembly step; until then the handles are empty and FixedUpdate does nothing.
 */
#include "runtime/water/water_skrew.h"

#include "platform/physics/rigid_body.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "runtime/blocks/block_body.h"
#include "runtime/water/floating_object.h"

namespace bm {

void water_skrew::InitSkrew() {
  root_body = BodyAbove(*object());
  fo = object()->GetComponent<floating_object>();
}

// A spin of 10 rad/s with `max_forse` 5 gives 50 N along local -z, and -10 gives 50 N along +z.
Vec3 water_skrew::Thrust() const { return object()->TransformDirection({0, 0, -1}) * (ang_speed * max_forse); }

void water_skrew::FixedUpdate(float /*dt*/) {
  RigidBody* b = root_body.Get();
  floating_object* f = fo.Get();
  if (!b || !f || !f->in_water) return;
  // The body's spin is in world space, so it is turned into local axes to pick out z. Thrust()
  // reads the result, so this comes before the push.
  ang_speed = object()->InverseTransformDirection(b->angular_velocity()).z;
  b->AddForceAtPosition(Thrust(), object()->position());
}

BM_REGISTER(runtime_water_skrew) {
  RegisterComponent<water_skrew>("water_skrew").Field("max_forse", &water_skrew::max_forse);
  RegisterBlockStep<water_skrew>(assembly_order::kWaterScrew, "water_skrew",
                                 [](water_skrew& w, creation&) { w.InitSkrew(); });
}

}  // namespace bm
