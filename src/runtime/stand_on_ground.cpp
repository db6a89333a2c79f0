/*
 * Drops the object once, at Start, onto the nearest solid surface in line with its x and z; if the
 * ray meets nothing but the object itself, the position stays as it was.
 */
#include "runtime/stand_on_ground.h"

#include <algorithm>
#include <vector>

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

void stand_on_ground::Start() {
  Object* self = object();
  const Vec3 p = self->position();
  // The highest solid below a point far above, that is not a part of this object.
  std::vector<RaycastHit> hits = scene()->Service<PhysicsWorld>().RaycastAll(
      {p.x, p.y + 500, p.z}, {0, -1, 0}, 1000, kDefaultRaycastLayers, QueryTriggers::Ignore);
  // The loop takes the first hit it accepts, so the hits must run from the top down.
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  for (const RaycastHit& h : hits) {
    Object* o = h.object();
    if (!o || o == self || o->IsChildOf(self)) continue;
    // Only the height changes: a hit at y 3 with an offset of 0.5 puts the object at y 3.5.
    self->SetPosition({p.x, h.point.y + offset, p.z});
    return;
  }
}

BM_REGISTER(runtime_stand_on_ground) {
  RegisterComponent<stand_on_ground>("stand_on_ground").Field("offset", &stand_on_ground::offset);
}

}  // namespace bm
