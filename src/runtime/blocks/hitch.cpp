/*
 * Joins the block's body to another with a FixedJoint, or removes that joint, once per press. Init
 * must run first: it finds the body and sends the first press itself, so a block can start out
 * coupled.
 */
#include "runtime/blocks/hitch.h"

#include <cmath>

#include "platform/physics/collider.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "runtime/blocks/block_body.h"

namespace bm {

void hitch::Awake() { hitch_point = object()->Find("point"); }

void hitch::Init() {
  init = true;
  root_body = BodyAbove(*object());
  Hitch(1);
}

bool hitch::coupled() const {
  // A joint that is broken or marked for removal counts as none, so the next press tries to couple
  // again instead of uncoupling.
  const FixedJoint* j = fj.Get();
  return j && !j->marked_for_destroy() && !j->broken();
}

void hitch::Hitch(float d) {
  if (!init) return;
  if (std::fabs(d) <= 0.1f) {
    can_hitch = true;
    return;
  }
  if (!can_hitch) return;
  // Cleared before the outcome is known, so a press that finds nothing to couple also needs a
  // release before the next one counts.
  can_hitch = false;
  if (coupled()) {
    scene()->Destroy(fj.Get());
    fj = nullptr;
    return;
  }
  RigidBody* own = root_body.Get();
  Object* point = hitch_point.Get();
  if (!own || !point) return;
  std::vector<Collider*> near = scene()->Service<PhysicsWorld>().OverlapSphere(point->position(), kReach);
  if (near.empty()) return;
  // The body on the first collider's own object; a collider of a block below a body has none.
  RigidBody* other = near.front()->object()->GetComponent<RigidBody>();
  if (!other || other == own) return;
  auto* j = own->object()->AddComponent<FixedJoint>();
  j->connected_body = other;
  fj = j;
}

BM_REGISTER(runtime_hitch) {
  RegisterComponent<hitch>("hitch").Operation("Hitch", &hitch::Hitch);
  RegisterBlockStep<hitch>(assembly_order::kHitches, "hitch", [](hitch& h, creation&) { h.Init(); });
}

}  // namespace bm
