/*
 * Turns a scene's colliders into one world-space triangle list for a navigation bake, plus boxes
 * in which nobody may walk. GatherNavGeometry filters the colliders and hands the solid ones to
 * AddCollider, which reduces them to boxes, octahedra or their own triangles. These shapes all
 * pass through AddTriangles, which moves them to world space and renumbers their indices. Clipping
 * comes last, because it rebuilds both lists, and Hash is meant for the finished result, since it
 * covers everything gathered.
 */
#include "platform/nav/nav_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"

namespace bm {

// Indices in `idx` count from the shape's own first vertex, so each is shifted by the number of
// vertices already held: with 8 present, a triangle 0, 1, 2 is stored as 8, 9, 10.
void NavGeometry::AddTriangles(const Mat4& to_world, const std::vector<Vec3>& v, const std::vector<int>& idx) {
  const int base = static_cast<int>(vertices.size());
  for (const Vec3& p : v) vertices.push_back(to_world.MultiplyPoint(p));
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    const int a = idx[i], b = idx[i + 1], c = idx[i + 2];
    const int n = static_cast<int>(v.size());
    // A triangle naming a vertex outside `v` is dropped whole, because ClipTo later uses the
    // stored indices as subscripts without checking them.
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
    indices.insert(indices.end(), {base + a, base + b, base + c});
  }
}

void NavGeometry::AddBox(const Mat4& to_world, Vec3 center, Vec3 size) {
  const Vec3 h = size * 0.5f;
  std::vector<Vec3> v;
  // Bits 0, 1 and 2 of the corner number choose the +x, +y and +z sides: corner 5 (binary 101)
  // lies at +x, -y, +z. The face table depends on this numbering.
  for (int i = 0; i < 8; ++i)
    v.push_back(
        {center.x + ((i & 1) ? h.x : -h.x), center.y + ((i & 2) ? h.y : -h.y), center.z + ((i & 4) ? h.z : -h.z)});
  // Faces wound so that their normals point out (Recast needs up-facing tops to be counter-clockwise
  // seen from above, which is Recast's y-up, right-handed convention).
  static const std::vector<int> faces = {
      2, 6, 7, 2, 7, 3,  // top (+y)
      0, 1, 5, 0, 5, 4,  // bottom
      0, 2, 3, 0, 3, 1,  // -z
      4, 5, 7, 4, 7, 6,  // +z
      0, 4, 6, 0, 6, 2,  // -x
      1, 3, 7, 1, 7, 5,  // +x
  };
  AddTriangles(to_world, v, faces);
}

void NavGeometry::AddSphere(const Mat4& to_world, Vec3 center, float radius) {
  // An octahedron around the sphere: coarse, but walkers only need to go round it.
  const float r = radius * 1.2f;
  std::vector<Vec3> v = {center + Vec3{r, 0, 0},  center + Vec3{-r, 0, 0}, center + Vec3{0, r, 0},
                         center + Vec3{0, -r, 0}, center + Vec3{0, 0, r},  center + Vec3{0, 0, -r}};
  // The vertex order above is +x, -x, +y, -y, +z, -z, so the first four faces meet at the top (2)
  // and the last four at the bottom (3), all wound to face outward.
  static const std::vector<int> faces = {2, 4, 0, 2, 0, 5, 2, 5, 1, 2, 1, 4, 3, 0, 4, 3, 5, 0, 3, 1, 5, 3, 4, 1};
  AddTriangles(to_world, v, faces);
}

void NavGeometry::Bounds(Vec3& min, Vec3& max) const {
  if (vertices.empty()) {
    min = max = Vec3{};
    return;
  }
  min = max = vertices[0];
  for (const Vec3& p : vertices) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
  }
}

uint64_t NavGeometry::Hash() const {
  // FNV-1a over the raw numbers: the same world gives the same bytes.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  // Bytes are hashed in list order, so the same colliders gathered in another order give another
  // hash. Padding inside these structs would also bring in stray bytes.
  for (const Vec3& p : vertices) mix(&p, sizeof p);
  mix(indices.data(), indices.size() * sizeof(int));
  for (const Box& b : no_walk) mix(&b, sizeof b);
  // The clip box counts because the bake cuts its grid to it: the same triangles with another
  // region give another mesh.
  if (clipped) mix(&clip, sizeof clip);
  return h;
}

unsigned NavGatherOptions::DefaultNavLayers() {
  unsigned mask = ~0u;
  for (const char* name : {"anchors", "UI", "Water", "pick", "highlight", "Ignore Raycast"}) {
    // A name without a layer comes back negative and is passed over, since shifting by a negative
    // number is undefined.
    const int l = LayerFromName(name);
    if (l >= 0) mask &= ~(1u << l);
  }
  return mask;
}

namespace {

bool Skipped(const Object& o, const NavGatherOptions& options) {
  if (!options.skip) return false;
  // Asking about every ancestor too is what makes skipping a parent leave out its whole subtree.
  for (const Object* p = &o; p; p = p->parent())
    if (options.skip(*p)) return true;
  return false;
}

// The last branch takes whatever matched no earlier one, including a height field with fewer than
// two rows or columns or with too few heights.
void AddCollider(NavGeometry& g, const Collider& c) {
  const Mat4& m = c.object()->local_to_world();
  if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    g.AddBox(m, box->center, box->size);
  } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
    g.AddSphere(m, sphere->center, sphere->radius);
  } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
    // A capsule becomes the box around it: radius 0.5, height 2 and direction 1 give 1 x 2 x 1. A
    // height below the diameter is raised to it, which gives a cube.
    Vec3 size{capsule->radius * 2, capsule->radius * 2, capsule->radius * 2};
    (&size.x)[std::clamp(capsule->direction, 0, 2)] = std::max(capsule->height, capsule->radius * 2);
    g.AddBox(m, capsule->center, size);
  } else if (auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
    g.AddTriangles(m, mesh->vertices, mesh->indices);
  } else if (auto* field = dynamic_cast<const HeightFieldCollider*>(&c);
             field && field->columns > 1 && field->rows > 1 &&
             field->heights.size() >= size_t(field->columns) * size_t(field->rows)) {
    // The same triangles the ground collides with: centred grid, each cell split on its
    // (column, row + 1)–(column + 1, row) diagonal, faces up.
    const int cols = field->columns, rows = field->rows;
    // Row by row, centred on the origin: 3 columns with a cell of 2 lie at x = -2, 0 and 2.
    std::vector<Vec3> v;
    v.reserve(size_t(cols) * rows);
    for (int r = 0; r < rows; ++r)
      for (int k = 0; k < cols; ++k)
        v.push_back({(k - (cols - 1) * 0.5f) * field->cell, field->heights[size_t(r) * cols + k],
                     (r - (rows - 1) * 0.5f) * field->cell});
    std::vector<int> idx;
    idx.reserve(size_t(cols - 1) * (rows - 1) * 6);
    for (int r = 0; r + 1 < rows; ++r)
      for (int k = 0; k + 1 < cols; ++k) {
        // With 3 columns, the cell at r = 0, k = 1 has corners 1, 2, 4, 5 and gives the triangles
        // 1, 4, 2 and 2, 4, 5.
        const int a = r * cols + k, b = a + 1, c2 = a + cols, d = c2 + 1;
        idx.insert(idx.end(), {a, c2, b, b, c2, d});
      }
    g.AddTriangles(m, v, idx);
  } else {
    // Shapes without a triangle form of their own (a height field, say) still bound the walkers.
    const Bounds b = c.bounds();
    // The bounds are already in world space, hence the identity; `m` would move them a second
    // time.
    g.AddBox(Mat4::Identity(), b.center(), b.size());
  }
}

}  // namespace

namespace {

/// Keeps the triangles of `g` that reach into the box; drops the rest and the vertices they used.
void ClipTo(NavGeometry& g, Vec3 lo, Vec3 hi) {
  auto inside = [&](const Vec3& p) {
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  };
  // Old vertex number to new one, -1 until a kept triangle first uses it, so a shared vertex is
  // copied once.
  std::vector<int> remap(g.vertices.size(), -1);
  std::vector<Vec3> vertices;
  std::vector<int> indices;
  for (size_t i = 0; i + 2 < g.indices.size(); i += 3) {
    const int t[3] = {g.indices[i], g.indices[i + 1], g.indices[i + 2]};
    // A triangle counts when one of its corners is inside or it spans the box (big ground triangles).
    Vec3 a = g.vertices[size_t(t[0])], b = g.vertices[size_t(t[1])], c = g.vertices[size_t(t[2])];
    Vec3 tmin{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z})};
    Vec3 tmax{std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z})};
    // This compares bounding boxes, so a slanting triangle may be kept although it only passes
    // near the region. Kept triangles stay whole and can stick out of it.
    const bool overlaps =
        tmin.x <= hi.x && tmax.x >= lo.x && tmin.y <= hi.y && tmax.y >= lo.y && tmin.z <= hi.z && tmax.z >= lo.z;
    if (!overlaps && !inside(a)) continue;
    for (int v : t) {
      if (remap[size_t(v)] < 0) {
        remap[size_t(v)] = int(vertices.size());
        vertices.push_back(g.vertices[size_t(v)]);
      }
      indices.push_back(remap[size_t(v)]);
    }
  }
  g.vertices = std::move(vertices);
  g.indices = std::move(indices);
}

}  // namespace

NavGeometry GatherNavGeometry(const Scene& scene, const NavGatherOptions& options) {
  NavGeometry g;
  const int water = LayerFromName("Water");
  for (Collider* c : scene.FindObjectsOfType<Collider>()) {
    if (!c->enabled() || !c->object()) continue;
    const Object& o = *c->object();
    if (Skipped(o, options)) continue;
    if (c->is_trigger) {
      // Triggers are dealt with before the layer mask, which by default leaves Water out. A water
      // box from y = 0 to 4 with a depth of 1.5 gives a no-walk box from 0 to 2.5, so floors in
      // the top 1.5 units stay walkable.
      if (o.layer() == water && dynamic_cast<BoxCollider*>(c)) {
        const Bounds b = c->bounds();
        if (b.size().y > options.no_walk_depth)
          g.no_walk.push_back({b.min, {b.max.x, b.max.y - options.no_walk_depth, b.max.z}});
      }
      continue;
    }
    if (!(options.layer_mask & (1u << o.layer()))) continue;
    // A body that is not kinematic may move after the bake, which would leave a hole in the mesh
    // where it once stood.
    if (const RigidBody* body = c->attached_rigidbody(); body && !body->is_kinematic) continue;
    AddCollider(g, *c);
  }
  if (options.clip) {
    ClipTo(g, options.clip_min, options.clip_max);
    g.clipped = true;
    g.clip = {options.clip_min, options.clip_max};
  }
  return g;
}

}  // namespace bm
