#pragma once
// Whether a world point lies inside a collider, at the collider's current pose. Exact for box, sphere
// and capsule colliders (from their fields, scaled as the physics scales them). Any other collider
// (convex meshes) is asked with a ray: the point counts as inside unless a ray from it toward the
// collider's origin, no longer than the diagonal of the collider's bounds, hits the collider — a ray
// that starts inside a convex shape does not hit it.

#include "platform/scene/math.h"

namespace bm {

class Collider;

bool PointInsideCollider(const Collider& c, Vec3 world_point);

}  // namespace bm
