/*
 * Keeps mesh data consistent while it is built, edited and merged. The position, normal, uv and
 * tangent arrays run in parallel, one entry per vertex, and the index list ties them into
 * triangles. Tangents are derived from normals and uvs, so normals have to be settled first. Code
 * that edits the arrays finishes with MarkChanged, which raises the version and refreshes the
 * bounds, while Append does both by itself.
 */
#include "platform/render/mesh.h"

#include <atomic>
#include <cmath>

namespace bm {

namespace {
uint64_t NextMeshId() {
  static std::atomic<uint64_t> next{1};
  return next++;
}

float Determinant3(const Mat4& m) {
  return m.m[0][0] * (m.m[1][1] * m.m[2][2] - m.m[2][1] * m.m[1][2]) -
         m.m[1][0] * (m.m[0][1] * m.m[2][2] - m.m[2][1] * m.m[0][2]) +
         m.m[2][0] * (m.m[0][1] * m.m[1][2] - m.m[1][1] * m.m[0][2]);
}
}  // namespace

Mesh::Mesh() : id_(NextMeshId()) {}

void Mesh::MarkChanged() {
  ++version_;
  RecalculateBounds();
}

void Mesh::RecalculateBounds() {
  if (positions.empty()) {
    bounds_ = {};
    return;
  }
  Vec3 lo = positions[0], hi = positions[0];
  for (const Vec3& p : positions)
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  bounds_ = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), Vec3{});
  // The bound i + 2 skips an incomplete trailing triangle. Adding the unnormalised cross products
  // weights each face by its area, so thin slivers barely tilt a shared vertex.
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    Vec3 n = Cross(positions[b] - positions[a], positions[c] - positions[a]);  // length = twice the area
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  // Vertices that no triangle uses, or whose faces cancel out, sum to zero and cannot be
  // normalised; they get straight up.
  for (Vec3& n : normals) n = n.SqrLength() > 0 ? n.Normalized() : Vec3::Up();
}

void Mesh::RecalculateTangents() {
  const size_t n = positions.size();
  if (uvs.size() != n || normals.size() != n) {
    tangents.clear();
    return;
  }
  std::vector<Vec3> tan(n), bitan(n);
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    Vec3 e1 = positions[b] - positions[a], e2 = positions[c] - positions[a];
    Vec2 d1 = uvs[b] - uvs[a], d2 = uvs[c] - uvs[a];
    float det = d1.x * d2.y - d2.x * d1.y;
    // Triangles whose uvs collapse to a line or a point have no uv gradient, and dividing by their
    // determinant would blow up.
    if (std::fabs(det) < 1e-12f) continue;
    float r = 1.0f / det;
    Vec3 t = (e1 * d2.y - e2 * d1.y) * r;
    Vec3 bt = (e2 * d1.x - e1 * d2.x) * r;
    for (uint32_t v : {a, b, c}) {
      tan[v] += t;
      bitan[v] += bt;
    }
  }
  tangents.resize(n);
  for (size_t v = 0; v < n; ++v) {
    Vec3 nn = normals[v];
    Vec3 t = tan[v] - nn * Dot(nn, tan[v]);  // Gram-Schmidt against the normal
    if (t.SqrLength() < 1e-12f) {
      // No usable uv gradient: any direction across the normal does.
      t = std::fabs(nn.y) < 0.99f ? Cross(Vec3::Up(), nn) : Cross(nn, Vec3::Right());
    }
    t = t.Normalized();
    // Records whether the uv layout is mirrored: +1 when cross(normal, tangent) agrees with the
    // accumulated bitangent, -1 when it opposes it.
    float w = Dot(Cross(nn, t), bitan[v]) < 0 ? -1.0f : 1.0f;
    tangents[v] = {t.x, t.y, t.z, w};
  }
}

void Mesh::Append(const Mesh& other, const Mat4& transform) {
  const size_t base = positions.size();
  const size_t count = other.positions.size();
  // Keep the optional arrays one per position across both meshes.
  bool with_uvs = !uvs.empty() || !other.uvs.empty();
  bool with_tangents = !tangents.empty() || !other.tangents.empty();
  // Has to run before any position is added, while the existing indices and positions still match.
  if (normals.size() != base) RecalculateNormals();
  if (with_uvs) uvs.resize(base, Vec2{});
  if (with_tangents) tangents.resize(base, Vec4{1, 0, 0, 1});

  // The inverse transpose keeps normals perpendicular under uneven scale: a stretch by 2 along x
  // must halve a normal's x part, not double it.
  Mat4 normal_matrix = transform.Inverse().Transposed();
  float det = Determinant3(transform);
  float handedness = det < 0 ? -1.0f : 1.0f;

  std::vector<Vec3> other_normals = other.normals;
  if (other_normals.size() != count) {
    Mesh copy = other;
    copy.RecalculateNormals();
    other_normals = copy.normals;
  }
  positions.reserve(base + count);
  normals.reserve(base + count);
  for (size_t i = 0; i < count; ++i) {
    positions.push_back(transform.MultiplyPoint(other.positions[i]));
    normals.push_back(normal_matrix.MultiplyVector(other_normals[i]).Normalized());
    if (with_uvs) uvs.push_back(i < other.uvs.size() ? other.uvs[i] : Vec2{});
    if (with_tangents) {
      if (i < other.tangents.size()) {
        const Vec4& t = other.tangents[i];
        Vec3 d = transform.MultiplyVector({t.x, t.y, t.z}).Normalized();
        // A mirror reverses the cross product of normal and tangent relative to the bitangent, so
        // w changes sign with it.
        tangents.push_back({d.x, d.y, d.z, t.w * handedness});
      } else {
        tangents.push_back({1, 0, 0, 1});
      }
    }
  }
  indices.reserve(indices.size() + other.indices.size());
  for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
    uint32_t a = uint32_t(base + other.indices[i]);
    uint32_t b = uint32_t(base + other.indices[i + 1]);
    uint32_t c = uint32_t(base + other.indices[i + 2]);
    if (det < 0) std::swap(b, c);  // a mirror turns the faces inside out; turn them back
    indices.insert(indices.end(), {a, b, c});
  }
  // Grow the bounds by the new positions only (merging many pieces stays linear).
  ++version_;
  if (base == 0) {
    RecalculateBounds();
  } else {
    Vec3 lo = bounds_.min(), hi = bounds_.max();
    for (size_t i = base; i < positions.size(); ++i)
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], positions[i][k]);
        hi[k] = std::max(hi[k], positions[i][k]);
      }
    bounds_ = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
  }
}

std::shared_ptr<Mesh> MergeMeshes(std::span<const MeshPiece> pieces) {
  auto merged = std::make_shared<Mesh>();
  merged->name = "merged";
  size_t vertices = 0, indices = 0;
  // Totals first, so the arrays are allocated once and the reserve calls in Append find the
  // capacity already there. Pieces with no mesh are skipped in both passes.
  for (const MeshPiece& p : pieces)
    if (p.mesh) vertices += p.mesh->vertex_count(), indices += p.mesh->indices.size();
  merged->positions.reserve(vertices);
  merged->normals.reserve(vertices);
  merged->indices.reserve(indices);
  for (const MeshPiece& p : pieces)
    if (p.mesh) merged->Append(*p.mesh, p.transform);
  return merged;
}

}  // namespace bm
