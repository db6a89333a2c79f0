#include "runtime/terrain.h"

#include <cmath>
#include <memory>
#include <vector>

#include "platform/physics/collider.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"

namespace bm {

namespace {

float Smooth(float t) { return t * t * (3 - 2 * t); }

// Value noise on an integer lattice, smoothly interpolated.
float Lattice(int x, int z, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(z) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float Noise(float x, float z, int seed) {
  int xi = static_cast<int>(std::floor(x)), zi = static_cast<int>(std::floor(z));
  float fx = Smooth(x - xi), fz = Smooth(z - zi);
  float a = Lattice(xi, zi, seed), b = Lattice(xi + 1, zi, seed);
  float c = Lattice(xi, zi + 1, seed), d = Lattice(xi + 1, zi + 1, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fz;
}

// Flat places besides the centre: where the land levels out (centre x, z, radius).
constexpr float kPlateaus[][3] = {{110, -90, 28}, {-120, 70, 32}, {60, 130, 24}};

}  // namespace

float terrain::HeightAt(float x, float z) const {
  float n = 0, amp = 1, freq = 1.0f / 55, total = 0;
  for (int octave = 0; octave < 4; ++octave) {
    n += amp * Noise(x * freq, z * freq, seed + octave);
    total += amp;
    amp *= 0.5f;
    freq *= 2.1f;
  }
  float h = std::max(0.0f, n / total - 0.38f) / 0.62f * hill_height;  // hills rise out of flat valleys
  // Level the land around the centre and the plateaus, with a smooth rim.
  auto level = [](float d, float r) { return d < r ? 0.0f : d < r * 1.6f ? Smooth((d - r) / (r * 0.6f)) : 1.0f; };
  float keep = level(std::sqrt(x * x + z * z), flat_radius);
  for (auto& p : kPlateaus) keep = std::min(keep, level(std::hypot(x - p[0], z - p[1]), p[2]));
  return h * keep;
}

void terrain::Awake() {
  int n = std::max(resolution, 2);
  float step = size / n, half = size / 2;
  std::vector<Vec3> positions;
  std::vector<Vec2> uvs;
  positions.reserve(static_cast<size_t>(n + 1) * (n + 1));
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      float x = -half + i * step, z = -half + j * step;
      positions.push_back({x, HeightAt(x, z), z});
      uvs.push_back({static_cast<float>(i) / n, static_cast<float>(j) / n});
    }
  std::vector<uint32_t> indices;
  indices.reserve(static_cast<size_t>(n) * n * 6);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      uint32_t a = j * (n + 1) + i, b = a + 1, c = a + (n + 1), d = c + 1;
      // Counter-clockwise seen from above: the faces point up.
      indices.insert(indices.end(), {a, c, b, b, c, d});
    }

  auto mesh = std::make_shared<Mesh>();
  mesh->name = "terrain";
  mesh->positions = positions;
  mesh->uvs = uvs;
  mesh->indices = indices;
  mesh->RecalculateNormals();
  mesh->RecalculateTangents();
  mesh->MarkChanged();

  auto* r = GetComponent<MeshRenderer>();
  if (!r) r = object()->AddComponent<MeshRenderer>();
  r->mesh = mesh;
  if (!r->shared_material) r->shared_material = FindMaterial("ground");
  // The ground collides as a height field of the same samples and diagonals as the mesh.
  std::vector<float> heights(positions.size());
  for (size_t k = 0; k < positions.size(); ++k) heights[k] = positions[k].y;
  auto* col = GetComponent<HeightFieldCollider>();
  if (!col) col = object()->AddComponent<HeightFieldCollider>();
  col->SetHeights(n + 1, n + 1, step, std::move(heights));
}

BM_REGISTER(runtime_terrain) {
  RegisterComponent<terrain>("terrain")
      .Field("size", &terrain::size)
      .Field("resolution", &terrain::resolution)
      .Field("hill_height", &terrain::hill_height)
      .Field("flat_radius", &terrain::flat_radius)
      .Field("seed", &terrain::seed);
}

}  // namespace bm
