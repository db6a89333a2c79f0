// The procedural primitives of block templates. Each builder lays out vertices with their normals and
// texture coordinates; Finish() then orders every triangle to face along its vertices' normals, so the
// builders need not track the winding themselves.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/render/mesh.h"

namespace bm {

namespace {

struct Builder {
  Mesh& m;
  // Normalises n, so callers may pass a normal of any non-zero length, as Cone does. The three
  // arrays grow together, so the returned index serves them all.
  uint32_t Vertex(Vec3 p, Vec3 n, Vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n.Normalized());
    m.uvs.push_back(uv);
    return uint32_t(m.positions.size() - 1);
  }
  void Tri(uint32_t a, uint32_t b, uint32_t c) { m.indices.insert(m.indices.end(), {a, b, c}); }
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Tri(a, b, c);
    Tri(a, c, d);
  }
  /// A flat rectangle: centre, half-axes u (texture right) and v (texture up), facing `n`.
  void Face(Vec3 c, Vec3 u, Vec3 v, Vec3 n, Vec2 uv_scale = {1, 1}) {
    uint32_t a = Vertex(c - u - v, n, {0, 0});
    uint32_t b = Vertex(c + u - v, n, {uv_scale.x, 0});
    uint32_t d = Vertex(c + u + v, n, {uv_scale.x, uv_scale.y});
    uint32_t e = Vertex(c - u + v, n, {0, uv_scale.y});
    Quad(a, b, d, e);
  }
};

// Compares each triangle's geometric normal with the sum of its corner normals and swaps two
// corners when they point apart. Builders must therefore give outward normals, or the surface
// turns inside out. A triangle without area gives a dot product of 0 and stays as it is. Tangents
// and MarkChanged come last, once the triangles are final.
void Finish(Mesh& m) {
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    uint32_t& a = m.indices[i];
    uint32_t& b = m.indices[i + 1];
    uint32_t& c = m.indices[i + 2];
    Vec3 face = Cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    Vec3 want = m.normals[a] + m.normals[b] + m.normals[c];
    if (Dot(face, want) < 0) std::swap(b, c);
  }
  m.RecalculateTangents();
  m.MarkChanged();
}

// Each face gets four vertices of its own, 24 in all, because the faces that meet at a corner need
// different normals there.
void Box(Builder& b, Vec3 size) {
  Vec3 h = size * 0.5f;
  // Texture right and up as seen from outside each face.
  b.Face({h.x, 0, 0}, {0, 0, h.z}, {0, h.y, 0}, {1, 0, 0});
  b.Face({-h.x, 0, 0}, {0, 0, -h.z}, {0, h.y, 0}, {-1, 0, 0});
  b.Face({0, 0, h.z}, {-h.x, 0, 0}, {0, h.y, 0}, {0, 0, 1});
  b.Face({0, 0, -h.z}, {h.x, 0, 0}, {0, h.y, 0}, {0, 0, -1});
  b.Face({0, h.y, 0}, {h.x, 0, 0}, {0, 0, h.z}, {0, 1, 0});
  b.Face({0, -h.y, 0}, {-h.x, 0, 0}, {0, 0, h.z}, {0, -1, 0});
}

// A ramp rising toward +Z: full bottom and back faces, a slope from the front bottom edge to the back top
// edge, triangular sides.
void Wedge(Builder& b, Vec3 size) {
  Vec3 h = size * 0.5f;
  b.Face({0, -h.y, 0}, {-h.x, 0, 0}, {0, 0, h.z}, {0, -1, 0});
  b.Face({0, 0, h.z}, {-h.x, 0, 0}, {0, h.y, 0}, {0, 0, 1});
  // The slope runs along (0, h.y, h.z), whose dot product with (0, h.z, -h.y) is zero, so this
  // normal is perpendicular to it and points up and to the front.
  Vec3 slope_n = Vec3{0, h.z, -h.y}.Normalized();
  b.Face({0, 0, 0}, {h.x, 0, 0}, {0, h.y, h.z}, slope_n);
  // Both sides use the same corner order; Finish flips the one for which it is wrong.
  for (float sx : {-1.0f, 1.0f}) {
    Vec3 n{sx, 0, 0};
    uint32_t p0 = b.Vertex({sx * h.x, -h.y, -h.z}, n, {0, 0});
    uint32_t p1 = b.Vertex({sx * h.x, -h.y, h.z}, n, {1, 0});
    uint32_t p2 = b.Vertex({sx * h.x, h.y, h.z}, n, {1, 1});
    b.Tri(p0, p1, p2);
  }
}

void Plane(Builder& b, Vec3 size) { b.Face({0, 0, 0}, {size.x * 0.5f, 0, 0}, {0, 0, size.z * 0.5f}, {0, 1, 0}); }

Vec3 Around(float angle, float r, float y) { return {std::cos(angle) * r, y, std::sin(angle) * r}; }

// A flat disc at height y facing up or down.
void Disc(Builder& b, float r, float y, float facing, int seg) {
  Vec3 n{0, facing, 0};
  uint32_t centre = b.Vertex({0, y, 0}, n, {0.5f, 0.5f});
  uint32_t first = 0;
  // The rim has seg + 1 vertices, the last in the place of the first, so the triangles below can
  // use first + i + 1 without wrapping round.
  for (int i = 0; i <= seg; ++i) {
    float a = 2 * kPi * i / seg;
    uint32_t v = b.Vertex(Around(a, r, y), n, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    if (i == 0) first = v;
  }
  for (int i = 0; i < seg; ++i) b.Tri(centre, first + i, first + i + 1);
}

void Cylinder(Builder& b, float r, float height, int seg) {
  float hy = height * 0.5f;
  uint32_t first = uint32_t(b.m.positions.size());
  // Each step adds a bottom and a top vertex, so step i starts at first + 2 * i. The last step
  // repeats the first position with u = 1; otherwise the final segment would squeeze the whole
  // texture in backwards.
  for (int i = 0; i <= seg; ++i) {
    float a = 2 * kPi * i / seg;
    Vec3 n = Around(a, 1, 0);
    b.Vertex(Around(a, r, -hy), n, {float(i) / seg, 0});
    b.Vertex(Around(a, r, hy), n, {float(i) / seg, 1});
  }
  for (int i = 0; i < seg; ++i) {
    uint32_t v = first + 2 * i;
    b.Quad(v, v + 2, v + 3, v + 1);
  }
  Disc(b, r, hy, 1, seg);
  Disc(b, r, -hy, -1, seg);
}

void Cone(Builder& b, float r, float height, int seg) {
  float hy = height * 0.5f;
  for (int i = 0; i < seg; ++i) {
    float a0 = 2 * kPi * i / seg, a1 = 2 * kPi * (i + 1) / seg, am = (a0 + a1) * 0.5f;
    // The side falls by height while it widens by r, so its normal is height outwards and r
    // upwards: radius 3 and height 4 give (4, 3), normalised to (0.8, 0.6).
    auto slant = [&](float a) { return Vec3{std::cos(a) * height, r, std::sin(a) * height}; };
    uint32_t p0 = b.Vertex(Around(a0, r, -hy), slant(a0), {float(i) / seg, 0});
    uint32_t p1 = b.Vertex(Around(a1, r, -hy), slant(a1), {float(i + 1) / seg, 0});
    // Every segment has its own apex vertex with the normal of its middle angle, since a shared
    // one could hold only a single normal.
    uint32_t apex = b.Vertex({0, hy, 0}, slant(am), {(i + 0.5f) / seg, 1});
    b.Tri(p0, p1, apex);
  }
  Disc(b, r, -hy, -1, seg);
}

// Latitude rings from the bottom pole to the top pole of a sphere of radius r whose two hemispheres are
// pulled apart by `stretch` (0: a sphere; a capsule's straight part otherwise).
void RoundBody(Builder& b, float r, float stretch, int seg, int rings) {
  const int bands = 2 * rings;
  const float total = 2 * r + stretch;
  uint32_t first = uint32_t(b.m.positions.size());
  // With rings = 2 and a stretch, j runs from 0 to 5 and k takes 0, 1, 2, 2, 3, 4: latitudes of
  // -90, -45, 0, 0, 45 and 90 degrees. The row between the two equator rings is the straight part.
  for (int j = 0; j <= bands + (stretch > 0 ? 1 : 0); ++j) {
    // With a straight part the equator ring is there twice: once for each hemisphere.
    int k = stretch > 0 && j > rings ? j - 1 : j;
    float lat = -kPi / 2 + kPi * k / bands;
    float offset = stretch > 0 ? (j > rings ? stretch * 0.5f : -stretch * 0.5f) : 0;
    for (int i = 0; i <= seg; ++i) {
      float a = 2 * kPi * i / seg;
      Vec3 n{std::cos(lat) * std::cos(a), std::sin(lat), std::cos(lat) * std::sin(a)};
      Vec3 p = n * r + Vec3{0, offset, 0};
      b.Vertex(p, n, {float(i) / seg, (p.y + total * 0.5f) / total});
    }
  }
  const int rows = bands + (stretch > 0 ? 1 : 0);
  const uint32_t stride = uint32_t(seg + 1);
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < seg; ++i) {
      uint32_t v0 = first + j * stride + i, v1 = v0 + 1, v2 = v0 + stride + 1, v3 = v0 + stride;
      if (j == 0) b.Tri(v0, v2, v3);              // the bottom pole: one triangle per segment
      else if (j == rows - 1) b.Tri(v0, v1, v2);  // the top pole
      else b.Quad(v0, v1, v2, v3);
    }
}

void Torus(Builder& b, float radius, float thickness, int seg, int rings) {
  uint32_t first = uint32_t(b.m.positions.size());
  for (int i = 0; i <= seg; ++i) {
    float u = 2 * kPi * i / seg;
    Vec3 centre = Around(u, radius, 0);
    for (int j = 0; j <= rings; ++j) {
      float v = 2 * kPi * j / rings;
      // n points from the middle of the tube to its surface, so thickness is the tube's radius and
      // the outer edge lies at radius + thickness.
      Vec3 n{std::cos(v) * std::cos(u), std::sin(v), std::cos(v) * std::sin(u)};
      b.Vertex(centre + n * thickness, n, {float(i) / seg, float(j) / rings});
    }
  }
  const uint32_t stride = uint32_t(rings + 1);
  for (int i = 0; i < seg; ++i)
    for (int j = 0; j < rings; ++j) {
      uint32_t v0 = first + i * stride + j;
      b.Quad(v0, v0 + stride, v0 + stride + 1, v0 + 1);
    }
}

// Must list the names that MakePrimitive's chain accepts; nothing but care keeps the two in step.
constexpr std::array<std::string_view, 8> kNames = {"box",     "wedge", "cylinder", "sphere",
                                                    "capsule", "cone",  "torus",    "plane"};

}  // namespace

std::span<const std::string_view> PrimitiveNames() { return kNames; }

std::shared_ptr<Mesh> MakePrimitive(std::string_view name, const PrimitiveParams& in) {
  PrimitiveParams p = in;
  // Bounds the vertex count and keeps the builders from dividing by zero: 0 segments become 3, and
  // 1000 become 256.
  p.segments = std::clamp(p.segments, 3, 256);
  p.rings = std::clamp(p.rings, 2, 128);
  auto mesh = std::make_shared<Mesh>();
  mesh->name = std::string(name);
  Builder b{*mesh};
  // A capsule's height includes its caps: height 2 and radius 0.5 leave a straight part of 1,
  // while height 0.8 leaves 0 and gives a sphere. For round bodies p.rings counts from pole to
  // pole, so RoundBody gets half of it, 16 becoming 8 per hemisphere, but at least 2.
  if (name == "box") Box(b, p.size);
  else if (name == "wedge") Wedge(b, p.size);
  else if (name == "plane") Plane(b, p.size);
  else if (name == "cylinder") Cylinder(b, p.radius, p.height, p.segments);
  else if (name == "cone") Cone(b, p.radius, p.height, p.segments);
  else if (name == "sphere") RoundBody(b, p.radius, 0, p.segments, std::max(p.rings / 2, 2));
  else if (name == "capsule")
    RoundBody(b, p.radius, std::max(p.height - 2 * p.radius, 0.0f), p.segments, std::max(p.rings / 2, 2));
  else if (name == "torus") Torus(b, p.radius, p.thickness, p.segments, p.rings);
  else return nullptr;
  if (p.center != Vec3{0, 0, 0})
    for (Vec3& v : mesh->positions) v = v + p.center;
  Finish(*mesh);
  return mesh;
}

std::shared_ptr<Mesh> SharedPrimitive(std::string_view name, const PrimitiveParams& p) {
  using Key = std::tuple<std::string, float, float, float, float, float, float, int, int, float, float, float>;
  static std::map<Key, std::shared_ptr<Mesh>> cache;
  // The key holds the parameters as given, before clamping, including those the shape ignores, so
  // two boxes that differ only in radius are separate entries.
  Key key{std::string(name), p.size.x,   p.size.y, p.size.z,   p.radius,   p.height,
          p.thickness,       p.segments, p.rings,  p.center.x, p.center.y, p.center.z};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  auto mesh = MakePrimitive(name, p);
  // An unknown name is not stored. The cache keeps its meshes for the rest of the program and
  // hands the same object to every caller, so an edit to one shows wherever it is used.
  if (mesh) cache.emplace(std::move(key), mesh);
  return mesh;
}

}  // namespace bm
