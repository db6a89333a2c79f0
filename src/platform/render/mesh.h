#pragma once
// Triangle meshes on the CPU side (uploaded by the renderer when first drawn and again after a change),
// the procedural primitives that block templates name, and mesh merging.
//
// Winding: a triangle (a, b, c) faces the side that cross(b − a, c − a) points to, which is clockwise as
// seen from that side in this left-handed world.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/math.h"

namespace bm {

/// Axis-aligned box: centre and half-sizes.
struct MeshBounds {
  Vec3 center;
  Vec3 extents;
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
};

class Mesh {
 public:
  Mesh();
  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;      ///< one per position (empty: computed on upload)
  std::vector<Vec2> uvs;          ///< one per position, or empty
  std::vector<Vec4> tangents;     ///< xyz and handedness w, one per position, or empty
  std::vector<uint32_t> indices;  ///< triangles

  size_t vertex_count() const { return positions.size(); }
  size_t triangle_count() const { return indices.size() / 3; }
  /// Identity for the renderer's caches and for grouping equal meshes into one instanced draw.
  uint64_t id() const { return id_; }
  uint64_t version() const { return version_; }
  /// Call after editing the arrays: recomputes the bounds and has the renderer upload it again.
  void MarkChanged();
  const MeshBounds& bounds() const { return bounds_; }

  void RecalculateBounds();
  /// Smooth normals from the triangles (area weighted).
  void RecalculateNormals();
  /// Tangents for normal mapping from positions, normals and uvs.
  void RecalculateTangents();

  /// Appends `other` with its positions transformed by `transform` (normals and tangents follow; a
  /// mirroring transform flips the winding so the faces keep pointing outwards).
  void Append(const Mesh& other, const Mat4& transform);

 private:
  uint64_t id_;
  uint64_t version_ = 1;
  MeshBounds bounds_;
};

/// Size parameters of the procedural primitives. Every primitive is centred on its origin; round ones
/// stand along Y.
struct PrimitiveParams {
  Vec3 size{1, 1, 1};       ///< box, wedge, plane (x and z)
  float radius = 0.5f;      ///< cylinder, sphere, capsule, cone; torus: from the centre to the tube's centre
  float height = 1.0f;      ///< cylinder, cone; capsule: total height including the caps
  float thickness = 0.15f;  ///< torus: the tube's radius
  int segments = 24;        ///< around Y (round primitives)
  int rings = 16;           ///< sphere and capsule: latitude bands from pole to pole; torus: steps around the tube
  Vec3 center{0, 0, 0};     ///< where the primitive's middle lies in the mesh (every primitive)
  bool operator==(const PrimitiveParams&) const = default;
};

/// Names of the primitives: box, wedge, cylinder, sphere, capsule, cone, torus, plane.
std::span<const std::string_view> PrimitiveNames();
/// A new mesh of the named primitive, or nullptr for an unknown name.
std::shared_ptr<Mesh> MakePrimitive(std::string_view name, const PrimitiveParams& params = {});
/// The shared mesh of the named primitive with these parameters (made once, then reused, so that equal
/// blocks draw as one instanced batch). nullptr for an unknown name.
std::shared_ptr<Mesh> SharedPrimitive(std::string_view name, const PrimitiveParams& params = {});

/// One mesh placed by a transform, for merging.
struct MeshPiece {
  std::shared_ptr<const Mesh> mesh;
  Mat4 transform;
};
/// One mesh holding every piece, each transformed by its matrix.
std::shared_ptr<Mesh> MergeMeshes(std::span<const MeshPiece> pieces);

}  // namespace bm
