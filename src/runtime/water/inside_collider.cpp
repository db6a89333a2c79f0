/*
 * Decides whether a world point is inside a collider, by formula for boxes, spheres and capsules
 * and by a ray for the rest. PointInsideCollider first turns the point into the object's rotated
 * frame without dividing by scale, so each formula multiplies the collider's size and center by
 * the scale instead. The ray test skips that frame and works on the world point directly.
 */
#include "runtime/water/inside_collider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/object.h"

namespace bm {

namespace {

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// The point in the collider object's frame, scale kept (the frame the physics builds its shapes in).
Vec3 InScaledFrame(const Object& o, Vec3 p) { return o.rotation().Inverse() * (p - o.position()); }

bool InsideBox(const BoxCollider& b, Vec3 d, Vec3 s) {
  // The absolute values keep the half extents positive when a size or scale is negative; a
  // negative extent would reject every point.
  Vec3 half = Scale(Abs(b.size), s) * 0.5f;
  Vec3 q = Abs(d - Scale(b.center, s));
  return q.x <= half.x && q.y <= half.y && q.z <= half.z;
}

bool InsideSphere(const SphereCollider& c, Vec3 d, Vec3 s) {
  // The largest of the three scales applies, so the shape stays a sphere under uneven scale:
  // radius 0.5 at scale (1, 3, 2) gives 1.5.
  float r = std::fabs(c.radius) * std::max(s.x, std::max(s.y, s.z));
  return (d - Scale(c.center, s)).Length() <= r;
}

bool InsideCapsule(const CapsuleCollider& c, Vec3 d, Vec3 s) {
  int axis = std::clamp(c.direction, 0, 2);
  float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
  float r = std::fabs(c.radius) * across;
  // The height includes both round caps, so they are taken off first. Height 2 and radius 0.5 at
  // scale 1 leave a half length of 0.5; when the caps use up the whole height it is 0 and the
  // capsule acts as a sphere.
  float half_straight = std::max(std::fabs(c.height) * s[axis] - 2 * r, 0.0f) * 0.5f;
  Vec3 q = d - Scale(c.center, s);
  // With a half length of 0.5, 0.8 along the axis becomes 0.3, and anything between the ends
  // becomes 0, leaving only the distance across.
  q[axis] -= std::clamp(q[axis], -half_straight, half_straight);  // to the nearest point of the axis segment
  return q.Length() <= r;
}

bool InsideByRay(const Collider& c, Vec3 p) {
  Vec3 to_origin = c.object()->position() - p;
  // So close to the origin, the ray would have no usable direction.
  if (to_origin.SqrLength() < 1e-12f) return true;  // the origin of a collider around it
  float reach = c.bounds().size().Length();
  return !c.Raycast(p, to_origin, nullptr, reach);
}

}  // namespace

bool PointInsideCollider(const Collider& c, Vec3 world_point) {
  const Object* o = c.object();
  if (!o) return false;
  Vec3 s = Abs(o->lossy_scale());
  Vec3 d = InScaledFrame(*o, world_point);
  if (auto* b = dynamic_cast<const BoxCollider*>(&c)) return InsideBox(*b, d, s);
  if (auto* sp = dynamic_cast<const SphereCollider*>(&c)) return InsideSphere(*sp, d, s);
  if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) return InsideCapsule(*cap, d, s);
  return InsideByRay(c, world_point);
}

}  // namespace bm
