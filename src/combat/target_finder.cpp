/*
 * Looks for a receiver as soon as firing starts, and again whenever Update has gathered scan_time
 * seconds. A look that finds one sends it to the block's own object; a look that finds none sends
 * no message.
 */
#include "combat/target_finder.h"

#include <any>
#include <cmath>

#include "combat/damage.h"
#include "model/creation.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

void target_finder::Fire() {
  firing_ = true;
  timer_ = 0;
  Look();
}

void target_finder::Update(float dt) {
  if (!firing_) return;
  timer_ += dt;
  if (timer_ < scan_time) return;
  timer_ = 0;
  Look();
}

void target_finder::Look() {
  if (Object* t = Scan()) SendMessage(*object(), "SetTarget", std::any(t));
}

Object* target_finder::Scan() const {
  const Object& self = *object();
  creation* own = self.GetComponentInParent<creation>();
  Vec3 at = self.position(), ahead = self.forward();
  float cos_limit = std::cos(max_angle * kDeg2Rad);
  Object* best = nullptr;
  // Starting from radius lets one comparison serve as range limit and nearest so far.
  float best_distance = radius;
  for (creation_damage* r : scene()->FindObjectsOfType<creation_damage>()) {
    if (r->destroyed || (own && r->object()->GetComponentInParent<creation>() == own)) continue;
    Vec3 to = r->object()->position() - at;
    float d = to.Length();
    // The zero test comes before the division by d. Cosine falls as the angle grows: 60 degrees
    // gives 0.5, so a smaller dot product lies outside the cone.
    if (d >= best_distance || d <= 0 || Dot(to / d, ahead) < cos_limit) continue;
    best = r->object();
    best_distance = d;
  }
  return best;
}

BM_REGISTER(combat_target_finder) {
  RegisterComponent<target_finder>("target_finder")
      .Field("radius", &target_finder::radius)
      .Field("max_angle", &target_finder::max_angle)
      .Field("scan_time", &target_finder::scan_time)
      .Operation("Fire", &target_finder::Fire)
      .Operation("StopFire", &target_finder::StopFire);
}

}  // namespace bm
