#pragma once
// A navigation mesh: the walkable surface of the world as convex polygons, with path and nearest-point
// queries. Baked from NavGeometry (Recast), queried through Detour; the baked data can be saved and
// loaded again, so a world that did not change need not be baked at every start.

#include <memory>
#include <string>
#include <vector>

#include "platform/nav/nav_geometry.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace bm {

/// What a bake needs to know about the walkers and the grid. Lengths in world units, angles in degrees.
struct NavBakeSettings {
  float cell_size = 0.3f;
  float cell_height = 0.2f;
  float agent_height = 2.0f;
  float agent_radius = 0.5f;
  float agent_max_climb = 0.6f;
  float agent_max_slope = 45.0f;
  float region_min_size = 8;
  float region_merge_size = 20;
  float edge_max_len = 4;
  float edge_max_error = 1.3f;
  float detail_sample_dist = 6;
  float detail_sample_max_error = 1;
};

class NavMesh {
 public:
  NavMesh();
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  /// Bakes the mesh. On failure (no geometry, too large a grid, a Recast step failing) returns false
  /// with the reason in `error`, and the mesh is empty.
  bool Bake(const NavGeometry& geometry, const NavBakeSettings& settings, std::string* error);
  /// The baked data, for a cache file; empty when nothing is baked.
  const std::vector<unsigned char>& data() const { return data_; }
  /// Loads data saved from `data()`; false (and an empty mesh) if it is not valid mesh data.
  bool Load(std::vector<unsigned char> data, std::string* error);
  bool ready() const { return query_ != nullptr; }
  int polygon_count() const;

  /// The point of the mesh nearest to `p` within `search_extents` (half sizes of a box around p).
  bool NearestPoint(Vec3 p, Vec3* out, Vec3 search_extents = {4, 8, 4}) const;
  /// The corners of a walkable path from `from` to `to`, both snapped to the mesh first. When `to`
  /// cannot be reached the path ends at the reachable point nearest to it and `*partial` is set.
  bool FindPath(Vec3 from, Vec3 to, std::vector<Vec3>* corners, bool* partial = nullptr) const;
  /// Length of a polyline.
  static float PathLength(const std::vector<Vec3>& corners);

  dtNavMesh* detour() const { return mesh_; }
  dtNavMeshQuery* query() const { return query_; }

 private:
  void Clear();
  bool Attach(std::string* error);

  std::vector<unsigned char> data_;  ///< as baked (what the cache keeps)
  std::vector<unsigned char> work_;  ///< Detour's linked copy
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
};

}  // namespace bm
