/*
 * Builds a navigation mesh from triangles with Recast and answers nearest-point and path queries
 * on it with Detour. Bake runs the Recast stages in a fixed order, each feeding the next, and
 * packs the result into one block of bytes; Load takes such a block from elsewhere. Both end in
 * Attach, which gives Detour a private copy of the bytes and creates the mesh and its query
 * object. The queries snap their input points to the mesh first and return false while no mesh is
 * attached.
 */
#include "platform/nav/nav_mesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bm {

namespace {

// Longest route FindPath handles, counted in polygons and also in corners; its stack arrays have
// this size.
constexpr int kMaxPolys = 512;
constexpr int kVertsPerPoly = 6;
// That is 67,108,864 columns: with cells of 0.3, a square of 8192 cells or about 2458 units a
// side.
constexpr long long kMaxGridCells = 64ll * 1024 * 1024;  // beyond this a bake would eat gigabytes

/// Frees a Recast object when the bake leaves the scope, whichever way.
template <class T, void (*Free)(T*)>
struct RcOwned {
  T* p;
  explicit RcOwned(T* q) : p(q) {}
  ~RcOwned() { Free(p); }
  // A copy would free the same object twice.
  RcOwned(const RcOwned&) = delete;
  T& operator*() const { return *p; }
};

// Returns false so that a caller can report and leave in one statement; `error` may be null.
bool Fail(std::string* error, const std::string& what) {
  if (error) *error = what;
  return false;
}

}  // namespace

NavMesh::NavMesh() = default;
NavMesh::~NavMesh() { Clear(); }

// The query refers to the mesh, and the mesh points into work_, so they go in that order. data_ is
// left alone, because Attach's callers manage it themselves.
void NavMesh::Clear() {
  dtFreeNavMeshQuery(query_);
  query_ = nullptr;
  dtFreeNavMesh(mesh_);
  mesh_ = nullptr;
  work_.clear();
}

int NavMesh::polygon_count() const {
  if (!mesh_) return 0;
  // The const pointer selects Detour's public getTile; the non-const overload is private. Unused
  // tile slots have no header and are not counted.
  const dtNavMesh* m = mesh_;
  int n = 0;
  for (int i = 0; i < m->getMaxTiles(); ++i)
    if (const dtMeshTile* t = m->getTile(i); t && t->header) n += t->header->polyCount;
  return n;
}

// The old mesh and its data go first, so a failure at any later step leaves the object empty
// rather than holding the previous world.
bool NavMesh::Bake(const NavGeometry& g, const NavBakeSettings& s, std::string* error) {
  Clear();
  data_.clear();
  if (g.empty()) return Fail(error, "navigation: no walkable geometry in the world");
  if (s.cell_size <= 0 || s.cell_height <= 0) return Fail(error, "navigation: cell sizes must be positive");

  rcConfig cfg{};
  cfg.cs = s.cell_size;
  cfg.ch = s.cell_height;
  cfg.walkableSlopeAngle = s.agent_max_slope;
  // Recast counts in cells. Height and radius round up and climb rounds down, so the grid never
  // grants a walker more than the settings do: the defaults give 10 cells of height, 3 of climb
  // and 2 of radius (0.5 / 0.3 = 1.67).
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agent_height / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agent_max_climb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(s.edge_max_len / cfg.cs);
  cfg.maxSimplificationError = s.edge_max_error;
  // Region sizes are given as the side of a square in cells, while Recast wants areas: 8 becomes
  // 64 and 20 becomes 400.
  cfg.minRegionArea = static_cast<int>(s.region_min_size * s.region_min_size);
  cfg.mergeRegionArea = static_cast<int>(s.region_merge_size * s.region_merge_size);
  cfg.maxVertsPerPoly = kVertsPerPoly;
  // Zero turns the extra height samples off. The default of 6 cells of 0.3 samples every 1.8
  // units.
  cfg.detailSampleDist = s.detail_sample_dist < 0.9f ? 0 : cfg.cs * s.detail_sample_dist;
  cfg.detailSampleMaxError = cfg.ch * s.detail_sample_max_error;
  Vec3 bmin, bmax;
  g.Bounds(bmin, bmax);
  if (g.clipped) {
    // Triangles kept by the clip may reach far beyond it, so the grid is cut to the overlap of
    // both boxes.
    bmin = {std::max(bmin.x, g.clip.min.x), std::max(bmin.y, g.clip.min.y), std::max(bmin.z, g.clip.min.z)};
    bmax = {std::min(bmax.x, g.clip.max.x), std::min(bmax.y, g.clip.max.y), std::min(bmax.z, g.clip.max.z)};
    if (bmin.x >= bmax.x || bmin.z >= bmax.z)
      return Fail(error, "navigation: nothing of the world lies in the region asked for");
  }
  std::memcpy(cfg.bmin, &bmin.x, sizeof cfg.bmin);
  std::memcpy(cfg.bmax, &bmax.x, sizeof cfg.bmax);
  cfg.bmax[1] += s.agent_height;  // room above the highest floor
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // The product is taken in 64 bits, as two large int sides could overflow before the comparison.
  if (static_cast<long long>(cfg.width) * cfg.height > kMaxGridCells)
    return Fail(error, "navigation: the world is too large for a cell size of " + std::to_string(cfg.cs));

  rcContext ctx(false);
  RcOwned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
  if (!solid.p || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return Fail(error, "navigation: could not make the height field");
  const int nv = static_cast<int>(g.vertices.size());
  const int nt = static_cast<int>(g.indices.size() / 3);
  const float* verts = &g.vertices[0].x;
  std::vector<unsigned char> areas(nt, 0);
  // Areas start at 0, which is not walkable; only triangles facing up within the slope limit are
  // marked. The others are still rasterised, since walls and steep faces must block the way.
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, g.indices.data(), nt, areas.data());
  if (!rcRasterizeTriangles(&ctx, verts, nv, g.indices.data(), areas.data(), nt, *solid, cfg.walkableClimb))
    return Fail(error, "navigation: could not rasterise the world");
  // These filters work on the solid spans and must run before the compact field is built from
  // them. The first allows stepping onto low obstacles, the second removes ledges, the third
  // removes floors without headroom.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  RcOwned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf.p || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return Fail(error, "navigation: could not compact the height field");
  // Shrinks the floor by the walker's radius, so that a path for a point keeps the whole body
  // clear of walls.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return Fail(error, "navigation: erosion failed");
  // Marked after the erosion, so no radius margin is added around these boxes.
  for (const NavGeometry::Box& b : g.no_walk) rcMarkBoxArea(&ctx, &b.min.x, &b.max.x, RC_NULL_AREA, *chf);
  // rcBuildRegions reads this distance field, so it has to come first.
  if (!rcBuildDistanceField(&ctx, *chf)) return Fail(error, "navigation: distance field failed");
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
    return Fail(error, "navigation: regions failed");

  RcOwned<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
  if (!cset.p || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
    return Fail(error, "navigation: contours failed");
  RcOwned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
  if (!pmesh.p || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
    return Fail(error, "navigation: polygon mesh failed");
  RcOwned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh.p || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
    return Fail(error, "navigation: detail mesh failed");
  if (pmesh.p->npolys == 0) return Fail(error, "navigation: nothing in the world is walkable");
  if (cfg.maxVertsPerPoly > DT_VERTS_PER_POLYGON) return Fail(error, "navigation: too many vertices per polygon");

  // Every walkable polygon may be walked on.
  for (int i = 0; i < pmesh.p->npolys; ++i) {
    // Detour area numbers must stay below 64 and index the query filter's cost table; walkable
    // ground becomes area 0.
    if (pmesh.p->areas[i] == RC_WALKABLE_AREA) pmesh.p->areas[i] = 0;
    // A default dtQueryFilter accepts only polygons with at least one flag set, so 0 here would
    // make the mesh unreachable to each query below.
    pmesh.p->flags[i] = 1;
  }
  dtNavMeshCreateParams params{};
  params.verts = pmesh.p->verts;
  params.vertCount = pmesh.p->nverts;
  params.polys = pmesh.p->polys;
  params.polyAreas = pmesh.p->areas;
  params.polyFlags = pmesh.p->flags;
  params.polyCount = pmesh.p->npolys;
  params.nvp = pmesh.p->nvp;
  params.detailMeshes = dmesh.p->meshes;
  params.detailVerts = dmesh.p->verts;
  params.detailVertsCount = dmesh.p->nverts;
  params.detailTris = dmesh.p->tris;
  params.detailTriCount = dmesh.p->ntris;
  // Detour takes these three in world units, unlike the cell counts in cfg.
  params.walkableHeight = s.agent_height;
  params.walkableRadius = s.agent_radius;
  params.walkableClimb = s.agent_max_climb;
  std::memcpy(params.bmin, pmesh.p->bmin, sizeof params.bmin);
  std::memcpy(params.bmax, pmesh.p->bmax, sizeof params.bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* out = nullptr;
  int out_size = 0;
  if (!dtCreateNavMeshData(&params, &out, &out_size))
    return Fail(error, "navigation: could not make the mesh data (too many vertices for one tile?)");
  // Detour allocated `out`, so it has to be released with dtFree once the bytes are copied.
  data_.assign(out, out + out_size);
  dtFree(out);
  return Attach(error);
}

bool NavMesh::Load(std::vector<unsigned char> data, std::string* error) {
  Clear();
  data_ = std::move(data);
  if (data_.size() < sizeof(dtMeshHeader)) {
    data_.clear();
    return Fail(error, "navigation: cached mesh is too short");
  }
  // Copied out because a byte buffer promises no alignment for the header type.
  dtMeshHeader header;
  std::memcpy(&header, data_.data(), sizeof header);
  if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION) {
    data_.clear();
    return Fail(error, "navigation: cached mesh has the wrong format");
  }
  return Attach(error);
}

bool NavMesh::Attach(std::string* error) {
  // Detour links the tile in place and keeps pointers into it: it gets a copy of its own (kept for
  // the mesh's life), so data_ stays as baked, fit for the cache.
  work_ = data_;
  mesh_ = dtAllocNavMesh();
  // The last argument, 0, means Detour does not own the buffer. work_ must therefore neither be
  // resized nor freed while mesh_ lives.
  if (!mesh_ || dtStatusFailed(mesh_->init(work_.data(), static_cast<int>(work_.size()), 0))) {
    Clear();
    data_.clear();
    return Fail(error, "navigation: Detour refused the mesh data");
  }
  query_ = dtAllocNavMeshQuery();
  // 4096 is the number of search nodes; a search that runs out of them ends with a partial path.
  if (!query_ || dtStatusFailed(query_->init(mesh_, 4096))) {
    Clear();
    data_.clear();
    return Fail(error, "navigation: could not make the mesh query");
  }
  return true;
}

bool NavMesh::NearestPoint(Vec3 p, Vec3* out, Vec3 search_extents) const {
  if (!query_) return false;
  dtQueryFilter filter;
  dtPolyRef ref = 0;
  float nearest[3];
  // Detour reports success with a zero reference when no polygon lies in the box, hence the second
  // test. `*out` is untouched on failure.
  if (dtStatusFailed(query_->findNearestPoly(&p.x, &search_extents.x, &filter, &ref, nearest)) || !ref) return false;
  *out = {nearest[0], nearest[1], nearest[2]};
  return true;
}

// Finds the chain of polygons from start to goal, then pulls a string through it to get the
// corners. `corners` must not be null and is emptied first, so it stays empty on failure.
bool NavMesh::FindPath(Vec3 from, Vec3 to, std::vector<Vec3>* corners, bool* partial) const {
  corners->clear();
  if (partial) *partial = false;
  if (!query_) return false;
  dtQueryFilter filter;
  const float ext[3] = {4, 8, 4};
  // Far targets (a creation on a roof, in the water) are looked for in a wider box.
  const float far_ext[3] = {40, 40, 40};
  dtPolyRef start = 0, end = 0;
  float s[3], e[3];
  // The start gets only the narrow box: a walker further from the mesh than that has no path.
  if (dtStatusFailed(query_->findNearestPoly(&from.x, ext, &filter, &start, s)) || !start) return false;
  if ((dtStatusFailed(query_->findNearestPoly(&to.x, ext, &filter, &end, e)) || !end) &&
      (dtStatusFailed(query_->findNearestPoly(&to.x, far_ext, &filter, &end, e)) || !end))
    return false;
  dtPolyRef polys[kMaxPolys];
  int npolys = 0;
  // A path that cannot reach the goal still succeeds, ending at the polygon nearest to it; one
  // longer than the array is cut. Comparing the last polygon with `end` catches both.
  const dtStatus st = query_->findPath(start, end, s, e, &filter, polys, &npolys, kMaxPolys);
  if (dtStatusFailed(st) || npolys == 0) return false;
  float target[3] = {e[0], e[1], e[2]};
  if (polys[npolys - 1] != end) {
    // The goal's polygon is not connected: walk to the closest point of the last polygon reached.
    query_->closestPointOnPoly(polys[npolys - 1], e, target, nullptr);
    if (partial) *partial = true;
  } else if (dtStatusDetail(st, DT_PARTIAL_RESULT) && partial) {
    *partial = true;
  }
  // For example, a target 3 units above the floor it snapped to counts as partial, since 3 > 2.5,
  // even though the path itself is complete.
  if (partial && !*partial) {
    // The goal snapped onto the mesh from further than a walker could stand: say so.
    const float dx = e[0] - to.x, dz = e[2] - to.z;
    *partial = std::sqrt(dx * dx + dz * dz) > 0.5f || std::fabs(e[1] - to.y) > 2.5f;
  }
  float straight[kMaxPolys * 3];
  int nstraight = 0;
  if (dtStatusFailed(
          query_->findStraightPath(s, target, polys, npolys, straight, nullptr, nullptr, &nstraight, kMaxPolys)))
    return false;
  for (int i = 0; i < nstraight; ++i) corners->push_back({straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]});
  return !corners->empty();
}

// Zero for fewer than two points.
float NavMesh::PathLength(const std::vector<Vec3>& c) {
  float len = 0;
  for (size_t i = 1; i < c.size(); ++i) len += (c[i] - c[i - 1]).Length();
  return len;
}

}  // namespace bm
