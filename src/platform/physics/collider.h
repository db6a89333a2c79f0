#pragma once
// Colliders: the shapes of bodies and of the static world. Sizes are in the object's own frame and
// scale with it. A trigger collider detects overlaps (OnTriggerEnter/Stay/Exit) and stops nothing.

#include <cstdint>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/math.h"

namespace bm {

struct RaycastHit;
class PhysicsWorld;
class RigidBody;
namespace physics {
class WorldImpl;
struct ColliderState;
}  // namespace physics

/// An axis-aligned box in world space.
struct Bounds {
  Vec3 min, max;
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
  Vec3 extents() const { return size() * 0.5f; }
};

class Collider : public Component {
 public:
  ~Collider() override;

  bool is_trigger = false;

  /// The body this collider is part of (the nearest enabled RigidBody at or above its object).
  RigidBody* attached_rigidbody() const;
  /// World bounds from the object's current pose (no step or sync needed).
  Bounds bounds() const;
  /// This collider alone against a ray, at its object's current pose.
  bool Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float max_distance) const;
  /// Whether a world point lies inside or on this collider at its object's current pose: exact for
  /// boxes, spheres, capsules and convex meshes (the hull of the vertices, without a margin; a mesh
  /// that is part of a body counts as its hull); always false for a static triangle mesh, whose inside
  /// is not defined.
  bool ContainsPoint(Vec3 point) const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  Collider() = default;

 private:
  friend class physics::WorldImpl;
  friend class PhysicsWorld;
  physics::WorldImpl* world_ = nullptr;
  physics::ColliderState* state_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  Vec3 center;
  Vec3 size = Vec3::One();
};

class SphereCollider : public Collider {
 public:
  Vec3 center;
  float radius = 0.5f;
};

class CapsuleCollider : public Collider {
 public:
  Vec3 center;
  float radius = 0.5f;
  /// Total height, caps included.
  float height = 2;
  /// Axis of the capsule in the object's frame: 0 X, 1 Y, 2 Z.
  int direction = 1;
};

/// A mesh given by vertices and triangles (three indices each). Convex meshes use the convex hull of
/// the vertices and may be parts of bodies; other meshes are static triangle meshes (terrain), and one
/// that finds itself under a body is used as its convex hull instead. After changing the vertices or
/// indices in place, call MeshChanged().
class MeshCollider : public Collider {
 public:
  bool convex = false;
  std::vector<Vec3> vertices;
  std::vector<int> indices;

  void SetMesh(std::vector<Vec3> v, std::vector<int> i);
  void MeshChanged() { ++mesh_revision_; }
  uint32_t mesh_revision() const { return mesh_revision_; }

 private:
  uint32_t mesh_revision_ = 0;
};

/// Ground given as a grid of heights: `columns` samples along X by `rows` along Z, `cell` metres apart,
/// centred on its object's origin (heights in the object's frame, row by row: heights[row * columns +
/// column]). Far cheaper to make than the same triangles as a MeshCollider; the two triangles of each
/// cell meet on the diagonal from (column, row + 1) to (column + 1, row). Static only: under a body it
/// is left out. After changing the heights in place, call HeightsChanged().
class HeightFieldCollider : public Collider {
 public:
  int columns = 0;
  int rows = 0;
  float cell = 1;
  std::vector<float> heights;

  void SetHeights(int columns, int rows, float cell, std::vector<float> heights);
  void HeightsChanged() { ++revision_; }
  uint32_t revision() const { return revision_; }

 private:
  uint32_t revision_ = 0;
};

}  // namespace bm
