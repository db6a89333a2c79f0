#include "runtime/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/io/files.h"
#include "platform/io/log.h"

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "platform/scene/template.h"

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

// floor() for the land's small coordinates, without a call into the maths library.
int Floor(float v) {
  int i = static_cast<int>(v);
  return static_cast<float>(i) > v ? i - 1 : i;
}

float Noise(float x, float z, int seed) {
  int xi = Floor(x), zi = Floor(z);
  float fx = Smooth(x - xi), fz = Smooth(z - zi);
  float a = Lattice(xi, zi, seed), b = Lattice(xi + 1, zi, seed);
  float c = Lattice(xi, zi + 1, seed), d = Lattice(xi + 1, zi + 1, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fz;
}

// Flat places besides the centre: where the land levels out (centre x, z, radius).
constexpr float kPlateaus[][3] = {{110, -90, 28}, {-120, 70, 32}, {60, 130, 24}};

float SegmentDistance(float x, float z, float ax, float az, float bx, float bz) {
  float dx = bx - ax, dz = bz - az;
  float t = std::clamp(((x - ax) * dx + (z - az) * dz) / (dx * dx + dz * dz), 0.0f, 1.0f);
  return std::hypot(x - (ax + t * dx), z - (az + t * dz));
}

// Dirt tracks from the edge of the starting ground out to each plateau, wandering a little.
struct Tracks {
  // A track's dirt ends 3 units from its line, which wobbles up to 3 units: farther than this along x
  // or z from a track's ends, it leaves the ground as it is.
  static constexpr float kReach = 8;
  struct Track {
    float ax, az;                  // where it leaves the starting ground
    float lo_x, hi_x, lo_z, hi_z;  // its ends' box, grown by kReach
  };
  Track tracks[std::size(kPlateaus)];

  explicit Tracks(float flat_radius) {
    for (size_t k = 0; k < std::size(kPlateaus); ++k) {
      const float* p = kPlateaus[k];
      float len = std::hypot(p[0], p[1]);
      Track& t = tracks[k];
      t.ax = p[0] / len * flat_radius * 0.8f;
      t.az = p[1] / len * flat_radius * 0.8f;
      t.lo_x = std::min(t.ax, p[0]) - kReach, t.hi_x = std::max(t.ax, p[0]) + kReach;
      t.lo_z = std::min(t.az, p[1]) - kReach, t.hi_z = std::max(t.az, p[1]) + kReach;
    }
  }

  float Weight(float x, float z) const {
    bool near[std::size(kPlateaus)], any = false;
    for (size_t k = 0; k < std::size(kPlateaus); ++k) {
      const Track& t = tracks[k];
      near[k] = x >= t.lo_x && x <= t.hi_x && z >= t.lo_z && z <= t.hi_z;
      any = any || near[k];
    }
    if (!any) return 0;
    float best = 1e9f;
    float wobble = 3.0f * std::sin((x + z) * 0.05f);
    for (size_t k = 0; k < std::size(kPlateaus); ++k) {
      if (!near[k]) continue;
      const float* p = kPlateaus[k];
      best = std::min(best, SegmentDistance(x + wobble, z - wobble, tracks[k].ax, tracks[k].az, p[0], p[1]));
    }
    return 1.0f - Smooth(std::clamp((best - 1.2f) / 1.8f, 0.0f, 1.0f));
  }
};

// The land of a grid: a height, the ground shader's mix and a normal for each sample, row by row.
struct Land {
  std::vector<float> heights;
  std::vector<Vec2> uvs;
  std::vector<Vec3> normals;
};
static_assert(sizeof(Vec2) == 2 * sizeof(float) && sizeof(Vec3) == 3 * sizeof(float), "packed vectors");

// The land is kept in the data folder, one file for each set of the terrain's fields, so that a later
// start reads it instead of working it out again. Raise the format when the making of the land changes.
constexpr char kLandMagic[8] = {'B', 'M', 'L', 'A', 'N', 'D', '1', '\n'};
constexpr uint64_t kLandFormat = 1;
constexpr size_t kLandHeader = sizeof(kLandMagic) + 3 * sizeof(uint64_t);  // magic, key, samples, checksum
constexpr size_t kLandBytesPerSample = sizeof(float) + sizeof(Vec2) + sizeof(Vec3);

// A checksum of the kept land, eight bytes at a time (the file is large; bytes one by one cost more
// than reading it).
uint64_t Checksum(const char* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * 1099511628211ull;
  }
  for (; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
  return h;
}

template <typename T>
void Put(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof(T));
}
template <typename T>
void PutAll(std::string& out, const std::vector<T>& v) {
  out.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}
template <typename T>
T Take(const char*& p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  p += sizeof(T);
  return v;
}
template <typename T>
void TakeAll(const char*& p, std::vector<T>& v, size_t count) {
  v.resize(count);
  std::memcpy(v.data(), p, count * sizeof(T));
  p += count * sizeof(T);
}

std::filesystem::path LandFile(uint64_t key) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(key));
  return io::DataFolder() / "terrain" / name;
}

// The kept land for `key` with `count` samples, or false: missing (quietly) or not to be trusted
// (with one line saying so).
bool ReadLand(const std::filesystem::path& path, uint64_t key, size_t count, Land& out) {
  std::optional<std::string> text = io::ReadFile(path, kLandHeader + count * kLandBytesPerSample);
  if (!text) return false;
  const char* p = text->data();
  bool whole =
      text->size() == kLandHeader + count * kLandBytesPerSample && std::memcmp(p, kLandMagic, sizeof kLandMagic) == 0;
  if (whole) {
    p += sizeof kLandMagic;
    whole = Take<uint64_t>(p) == key && Take<uint64_t>(p) == count;
    whole = whole && Take<uint64_t>(p) == Checksum(p, count * kLandBytesPerSample);
  }
  if (!whole) {
    Log(path.string() + ": damaged; the land is made again");
    return false;
  }
  TakeAll(p, out.heights, count);
  TakeAll(p, out.uvs, count);
  TakeAll(p, out.normals, count);
  return true;
}

void WriteLand(const std::filesystem::path& path, uint64_t key, const Land& land) {
  std::string body;
  body.reserve(land.heights.size() * kLandBytesPerSample);
  PutAll(body, land.heights);
  PutAll(body, land.uvs);
  PutAll(body, land.normals);
  std::string text(kLandMagic, sizeof kLandMagic);
  Put(text, key);
  Put(text, static_cast<uint64_t>(land.heights.size()));
  Put(text, Checksum(body.data(), body.size()));
  text += body;
  io::WriteFileAtomic(path, text);
}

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
  // Level the land around the centre and the plateaus, with a smooth rim (nothing to level in a valley,
  // and nothing more once the land is flat).
  if (h > 0) {
    auto level = [](float d, float r) { return d < r ? 0.0f : d < r * 1.6f ? Smooth((d - r) / (r * 0.6f)) : 1.0f; };
    float keep = level(std::sqrt(x * x + z * z), flat_radius);
    for (auto& p : kPlateaus) {
      if (keep <= 0) break;
      // Farther along x or z than the plateau's rim reaches, the distance is too: nothing to level.
      float dx = x - p[0], dz = z - p[1];
      if (std::max(std::abs(dx), std::abs(dz)) >= p[2] * 1.6f) continue;
      keep = std::min(keep, level(std::hypot(dx, dz), p[2]));
    }
    h *= keep;
  }
  float base = SeaFloor(x, z, h), rim = RimHeight(x, z);
  // Out of the sea the mountains rise from the water's level, as a cliff coast.
  if (base < 0 && rim > 0) base *= 1 - std::min(rim / 6, 1.0f);
  return base + rim;
}

float terrain::RimHeight(float x, float z) const {
  if (rim_width <= 0) return 0;
  float into = std::max(std::abs(x), std::abs(z)) - (size / 2 - rim_width);
  if (into <= 0) return 0;
  // Ridges of uneven height, steepening toward the rim.
  float ridge = 0.65f + 0.35f * Noise(x / 23, z / 23, seed + 29);
  float t = std::min(into / rim_width, 1.2f);
  return rim_height * ridge * t * t;
}

float terrain::Reach() const { return size / 2 - (rim_width > 0 ? rim_width * 0.55f : 1.0f); }

void terrain::MakeEdgeWalls() {
  if (rim_width <= 0 || !scene()) return;
  float reach = Reach(), height = 400, thick = 4;
  // One wall on each side, just past the reach, from the sea floor to far above any flight.
  const Vec3 centres[] = {
      {reach + thick / 2, 0, 0}, {-reach - thick / 2, 0, 0}, {0, 0, reach + thick / 2}, {0, 0, -reach - thick / 2}};
  const Vec3 sizes[] = {{thick, height, size}, {thick, height, size}, {size, height, thick}, {size, height, thick}};
  for (int k = 0; k < 4; ++k) {
    Object* wall = scene()->CreateObject("edge_wall", object());
    wall->set_layer(kIgnoreRaycastLayer);  // unseen: taps and beams pass through
    wall->SetLocalPosition(centres[k]);
    auto* box = wall->AddComponent<BoxCollider>();
    box->size = sizes[k];
  }
}

float terrain::SeaFloor(float x, float z, float land) const {
  float len = std::hypot(sea_side.x, sea_side.y);
  if (sea_depth <= 0 || len <= 0) return land;
  // The coast wanders at most 8 units either way: well inland of that the land is untouched.
  float along = (x * sea_side.x + z * sea_side.y) / len - coast_distance;
  if (along + 9 <= -beach_width) return land;
  float wander = (Noise(x / 37, z / 37, seed + 11) - 0.5f) * 16;
  float d = along + wander;  // past the coast line
  if (d <= -beach_width) return land;
  // Hills flatten toward the beach, which goes down to the coast line; past it the shallow shelf,
  // then the slope to the floor.
  float w = Smooth(std::clamp((d + beach_width) / beach_width, 0.0f, 1.0f));
  float shelf_floor = -shore_drop - shelf_depth;
  float floor;
  if (d < 0) {
    floor = -shore_drop * w;
  } else if (d < shelf_width) {
    floor = -shore_drop - shelf_depth * d / shelf_width;
  } else {
    float slope = Smooth(std::clamp((d - shelf_width) / 30, 0.0f, 1.0f));  // 30 units down to the floor
    floor = shelf_floor - (sea_depth + shelf_floor) * slope;
  }
  float ground = land * (1 - w) + floor;
  // The island: a rounded hill from the floor to above the water, with its own beach.
  float r = std::hypot(x - island.x, z - island.y) / std::max(island.z, 1.0f);
  float hill = -sea_depth + (sea_depth + island_height) * Smooth(std::clamp(1.3f - r, 0.0f, 1.0f));
  return std::max(ground, hill);
}

namespace {

// One sample of the grid: its height and the ground shader's mix (x dirt tracks, y sand up to the
// shore's height, 1 at the waterline).
struct Sample {
  float height;
  Vec2 mix;
};

Sample SampleAt(const terrain& t, const Tracks& tracks, float x, float z) {
  float y = t.HeightAt(x, z);
  float sand = 1.0f - Smooth(std::clamp((y - t.sand_level) / 1.5f, 0.0f, 1.0f));
  return {y, {tracks.Weight(x, z), sand}};
}

// What the kept land depends on: every field of the land and a few of its samples, so that a change
// to the making of the heights or the mix misses the old file even if the format is not raised.
uint64_t LandKey(const terrain& t, const Tracks& tracks, int n) {
  std::string bytes;
  for (float f : {t.size, t.hill_height, t.flat_radius, t.sand_level, t.sea_side.x, t.sea_side.y, t.coast_distance,
                  t.beach_width, t.shore_drop, t.shelf_width, t.shelf_depth, t.sea_depth, t.island.x, t.island.y,
                  t.island.z, t.island_height, t.rim_width, t.rim_height})
    Put(bytes, f);
  for (int i : {n, t.seed}) Put(bytes, i);
  Put(bytes, kLandFormat);
  float step = t.size / n, half = t.size / 2;
  for (auto [i, j] : {std::pair{0, 0}, {n, n}, {n / 2, n / 2}, {n / 4, n * 3 / 4}, {n * 5 / 8, n * 3 / 8}}) {
    Sample s = SampleAt(t, tracks, -half + i * step, -half + j * step);
    Put(bytes, s.height);
    Put(bytes, s.mix);
  }
  return HashBytes(bytes);
}

}  // namespace

void terrain::Awake() {
  int n = std::max(resolution, 2);
  float step = size / n, half = size / 2;
  const size_t count = static_cast<size_t>(n + 1) * (n + 1);
  const Tracks tracks(flat_radius);
  const uint64_t key = LandKey(*this, tracks, n);
  const std::filesystem::path kept_file = LandFile(key);
  Land land;
  const bool kept = ReadLand(kept_file, key, count, land);
  if (!kept) {
    land.heights.reserve(count);
    land.uvs.reserve(count);
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        Sample s = SampleAt(*this, tracks, -half + i * step, -half + j * step);
        land.heights.push_back(s.height);
        land.uvs.push_back(s.mix);
      }
  }
  std::vector<Vec3> positions(count);
  for (int j = 0, k = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i, ++k) positions[k] = {-half + i * step, land.heights[k], -half + j * step};
  std::vector<uint32_t> indices(static_cast<size_t>(n) * n * 6);
  for (int j = 0, k = 0; j < n; ++j)
    for (int i = 0; i < n; ++i, k += 6) {
      uint32_t a = j * (n + 1) + i, b = a + 1, c = a + (n + 1), d = c + 1;
      // Counter-clockwise seen from above: the faces point up.
      const uint32_t quad[] = {a, c, b, b, c, d};
      std::copy(std::begin(quad), std::end(quad), indices.begin() + k);
    }

  auto mesh = std::make_shared<Mesh>();
  mesh->name = "terrain";
  mesh->positions = std::move(positions);
  mesh->indices = std::move(indices);
  if (kept) {
    mesh->normals = std::move(land.normals);
  } else {
    mesh->RecalculateNormals();
    land.normals = mesh->normals;
    WriteLand(kept_file, key, land);
  }
  mesh->uvs = std::move(land.uvs);

  auto* r = GetComponent<MeshRenderer>();
  if (!r) r = object()->AddComponent<MeshRenderer>();
  if (!r->shared_material) r->shared_material = FindMaterial("ground");
  // Tangents serve only a normal map, which the ground's own material has none of.
  if (r->shared_material && r->shared_material->normal_map) mesh->RecalculateTangents();
  mesh->MarkChanged();
  r->mesh = mesh;
  r->cast_shadows = false;  // low hills: their shadows are not worth a second drawing of the whole land
  // The land's far edge melts into the haze of the horizon; the rim's mountains stand in it, seen
  // from across the land as hazy ridges.
  if (scene()) RenderSettings::Of(*scene()).fog_end = size * (rim_width > 0 ? 0.8f : 0.5f);
  // The ground collides as a height field of the same samples and diagonals as the mesh.
  auto* col = GetComponent<HeightFieldCollider>();
  if (!col) col = object()->AddComponent<HeightFieldCollider>();
  col->SetHeights(n + 1, n + 1, step, std::move(land.heights));
  MakeEdgeWalls();
}

BM_REGISTER(runtime_terrain) {
  RegisterComponent<terrain>("terrain")
      .Field("size", &terrain::size)
      .Field("resolution", &terrain::resolution)
      .Field("hill_height", &terrain::hill_height)
      .Field("flat_radius", &terrain::flat_radius)
      .Field("seed", &terrain::seed)
      .Field("sand_level", &terrain::sand_level)
      .Field("sea_side", &terrain::sea_side)
      .Field("coast_distance", &terrain::coast_distance)
      .Field("beach_width", &terrain::beach_width)
      .Field("shore_drop", &terrain::shore_drop)
      .Field("shelf_width", &terrain::shelf_width)
      .Field("shelf_depth", &terrain::shelf_depth)
      .Field("sea_depth", &terrain::sea_depth)
      .Field("island", &terrain::island)
      .Field("island_height", &terrain::island_height)
      .Field("rim_width", &terrain::rim_width)
      .Field("rim_height", &terrain::rim_height);
}

}  // namespace bm
