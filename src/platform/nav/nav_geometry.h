#pragma once
// The triangles a navigation mesh is baked from: the world's static, solid colliders in world space,
// and boxes where nobody may walk (deep water).

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/scene/math.h"

namespace bm {

class Object;
class Scene;

struct NavGeometry {
  std::vector<Vec3> vertices;
  std::vector<int> indices;  ///< three per triangle
  struct Box {
    Vec3 min, max;
  };
  std::vector<Box> no_walk;  ///< volumes whose floor is not walkable
  bool clipped = false;      ///< only the region of the world inside `clip` is baked
  Box clip;

  void AddTriangles(const Mat4& to_world, const std::vector<Vec3>& v, const std::vector<int>& idx);
  /// A box of `size` centred at `center` in the frame `to_world`.
  void AddBox(const Mat4& to_world, Vec3 center, Vec3 size);
  /// A sphere approximated by an octahedron-subdivided hull (obstacles only need their outline).
  void AddSphere(const Mat4& to_world, Vec3 center, float radius);
  bool empty() const { return indices.empty(); }
  /// Bounds of every vertex (zero when empty).
  void Bounds(Vec3& min, Vec3& max) const;
  /// A hash of the geometry and the no-walk boxes: same world, same hash (for the cache).
  uint64_t Hash() const;
};

struct NavGatherOptions {
  /// Layers whose solid colliders count (by default all but the anchors, the interface, water and
  /// pointer-only layers).
  unsigned layer_mask = DefaultNavLayers();
  /// Trigger boxes on the "Water" layer deeper than this are not walkable below their top.
  float no_walk_depth = 1.5f;
  /// Objects to leave out with everything below them (the game leaves out its creations, which move).
  std::function<bool(const Object&)> skip;
  /// With `clip`, only triangles that reach into [clip_min, clip_max] are taken (a region of the world).
  bool clip = false;
  Vec3 clip_min, clip_max;

  static unsigned DefaultNavLayers();
};

/// Collects every active, enabled, solid collider that is not part of a body, and the deep water.
NavGeometry GatherNavGeometry(const Scene& scene, const NavGatherOptions& options = {});

}  // namespace bm
