/*
 * Builds the named textures and materials that renderers share. Two function-local maps hold them:
 * one starts with patterns computed pixel by pixel, the other with the stock materials, some of
 * which take their base maps from the first. Lookups hand out shared pointers, so a change made
 * through one is seen by every holder. A texture name that is not in the map is loaded as a JPEG
 * from the assets folder, converted to RGBA and added to the map, so later requests skip the disk.
 */
#include "platform/render/material.h"

#include <cmath>
#include <map>

#include "platform/io/files.h"
#include "platform/io/image.h"
#include "platform/io/log.h"

namespace bm {

namespace {

// ---- built-in textures ----

using PixelFn = void (*)(int x, int y, uint8_t out[4]);

std::shared_ptr<Texture> Pattern(const char* name, int size, PixelFn fn, bool repeat = true) {
  auto t = Texture::Create(size, size);
  t->name = name;
  t->repeat = repeat;
  t->mipmaps = true;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // White and opaque to start with, so a pattern that writes only three channels leaves alpha
      // at 255.
      uint8_t px[4] = {255, 255, 255, 255};
      fn(x, y, px);
      t->SetPixel(x, y, px[0], px[1], px[2], px[3]);
    }
  return t;
}

uint32_t Hash(uint32_t x, uint32_t y) {
  uint32_t h = x * 374761393u + y * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

void Grey(uint8_t out[4], float v) { out[0] = out[1] = out[2] = uint8_t(std::clamp(v, 0.0f, 1.0f) * 255); }

// Squares of 8 pixels: at (8, 0) the sum 1 + 0 is odd and gives white, at (8, 8) it is 2 and gives
// the 0.72 grey.
void Checker(int x, int y, uint8_t o[4]) { Grey(o, ((x / 8 + y / 8) % 2) ? 1.0f : 0.72f); }
void Grid(int x, int y, uint8_t o[4]) {
  // Lines fall on every 32nd row and column; elsewhere the hash's lowest bit picks 1.0 or 0.94, a
  // faint grain.
  Grey(o, (x % 32 == 0 || y % 32 == 0) ? 0.7f : 1.0f - 0.06f * (Hash(x, y) % 2));
}
void Planks(int x, int y, uint8_t o[4]) {
  int plank = y / 16;
  float grain = 0.85f + 0.1f * std::sin((x + plank * 37) * 0.35f + std::sin(y * 0.7f) * 2.0f);
  // Dark joints: one row at the top of each 16-pixel board, and an end joint every 64 pixels that
  // shifts by 23 per board; on board 1 it falls at x = 41 and 105.
  if (y % 16 == 0 || (x + plank * 23) % 64 == 0) grain = 0.55f;
  Grey(o, grain);
}
void Noise(int x, int y, uint8_t o[4]) { Grey(o, 0.8f + 0.2f * float(Hash(x, y) % 256) / 255.0f); }
// Smooth value noise that wraps every `period` lattice cells, so the texture tiles without seams.
float TileNoise(float x, float y, int period, uint32_t seed) {
  int xi = int(std::floor(x)), yi = int(std::floor(y));
  float fx = x - float(xi), fy = y - float(yi);
  // Smoothstep weights have zero slope at both ends, so neighbouring cells meet without a visible
  // crease.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  auto at = [&](int i, int j) {
    // The double modulo keeps negative lattice indices in range: with period 4, -1 becomes 3.
    // Index 4 becomes 0, which is what joins the right edge to the left.
    return float(
               Hash(uint32_t((i % period + period) % period) + seed * 7919u, uint32_t((j % period + period) % period)) %
               1024) /
           1023.0f;
  };
  float a = at(xi, yi), b = at(xi + 1, yi), c = at(xi, yi + 1), d = at(xi + 1, yi + 1);
  return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}
// Octaves of TileNoise over a 256-pixel tile, starting at `cells` lattice cells across.
float TileFbm(int x, int y, int cells, uint32_t seed) {
  float sum = 0, amp = 0.5f, total = 0;
  // Each octave doubles the cells and halves the weight. The doubled count also serves as the wrap
  // period, so every octave tiles across 256 pixels; dividing by the total, 0.9375, brings the sum
  // back to 0..1.
  for (int octave = 0; octave < 4; ++octave, cells *= 2, amp *= 0.5f) {
    sum += amp * TileNoise(float(x) * float(cells) / 256.0f, float(y) * float(cells) / 256.0f, cells, seed + octave);
    total += amp;
  }
  return sum / total;
}
// The ground's detail: r grass blades and tufts, g rock grain, b soil speckle, a broad patches.
void TerrainDetail(int x, int y, uint8_t o[4]) {
  auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255); };
  float speck = float(Hash(uint32_t(x), uint32_t(y)) % 256) / 255.0f;
  o[0] = byte(TileFbm(x, y, 16, 1) * 0.8f + speck * 0.2f);
  o[1] = byte(TileFbm(x, y, 4, 2) * 0.75f + TileFbm(x, y, 32, 3) * 0.25f);
  o[2] = byte(TileFbm(x, y, 8, 4) * 0.6f + speck * 0.4f);
  // Averaged octaves gather around 0.5, so the contrast is stretched by 1.8 about that middle: 0.7
  // becomes 0.86, and values past the ends are clamped.
  o[3] = byte((TileFbm(x, y, 2, 5) - 0.5f) * 1.8f + 0.5f);
}
void FlatNormal(int, int, uint8_t o[4]) {
  // 128 encodes roughly zero for x and y, and 255 encodes z = 1, the unbent surface normal.
  o[0] = 128;
  o[1] = 128;
  o[2] = 255;
}
void BumpsNormal(int x, int y, uint8_t o[4]) {
  // Round bumps on a 16-pixel grid: the slope of a cosine dome, as a tangent-space normal.
  float u = (x % 16) / 16.0f * 2 - 1, v = (y % 16) / 16.0f * 2 - 1;
  float dx = 0, dy = 0;
  // Pixels outside the unit circle keep zero slope, so the corners between the domes stay flat.
  if (u * u + v * v < 1) {
    dx = -std::sin(u * kPi / 2) * 0.6f;
    dy = std::sin(v * kPi / 2) * 0.6f;  // texture rows run downwards, v up
  }
  Vec3 n = Vec3{dx, dy, 1}.Normalized();
  o[0] = uint8_t((n.x * 0.5f + 0.5f) * 255);
  o[1] = uint8_t((n.y * 0.5f + 0.5f) * 255);
  o[2] = uint8_t((n.z * 0.5f + 0.5f) * 255);
}

// Filled on the first call, then kept until the program ends. std::less<> lets find take a
// string_view without building a string.
std::map<std::string, std::shared_ptr<Texture>, std::less<>>& Textures() {
  static std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures = [] {
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> t;
    t["checker"] = Pattern("checker", 64, Checker);
    t["grid"] = Pattern("grid", 128, Grid);
    t["planks"] = Pattern("planks", 128, Planks);
    t["noise"] = Pattern("noise", 64, Noise);
    t["terrain_detail"] = Pattern("terrain_detail", 256, TerrainDetail);
    t["flat_normal"] = Pattern("flat_normal", 4, FlatNormal);
    t["bumps_normal"] = Pattern("bumps_normal", 64, BumpsNormal);
    return t;
  }();
  return textures;
}

// ---- built-in materials ----

std::shared_ptr<Material> Make(const char* name, Color color, float metallic = 0, float smoothness = 0.4f) {
  auto m = std::make_shared<Material>();
  m->name = name;
  m->color = color;
  m->metallic = metallic;
  m->smoothness = smoothness;
  return m;
}

std::map<std::string, std::shared_ptr<Material>, std::less<>>& Library() {
  static std::map<std::string, std::shared_ptr<Material>, std::less<>> lib = [] {
    std::map<std::string, std::shared_ptr<Material>, std::less<>> l;
    l["default"] = Make("default", {0.8f, 0.8f, 0.8f});
    l["white"] = Make("white", {1, 1, 1});
    // Grass, rock, dirt and sand mixed by the terrain shader; the tiling is world units per detail tile.
    auto ground = Make("ground", {1, 1, 1}, 0, 0.12f);
    ground->shader = MaterialShader::Terrain;
    // FindTexture must not reach back into this map: it is still being initialised here, and
    // re-entering a static's initialiser is undefined behaviour.
    ground->base_map = FindTexture("terrain_detail");
    ground->tiling = {7, 7};
    l["ground"] = ground;
    l["metal"] = Make("metal", {0.75f, 0.76f, 0.8f}, 0.9f, 0.75f);
    l["plastic"] = Make("plastic", {0.9f, 0.9f, 0.9f}, 0, 0.65f);
    l["rubber"] = Make("rubber", {0.13f, 0.13f, 0.14f}, 0, 0.1f);
    auto wood = Make("wood", {0.78f, 0.58f, 0.38f}, 0, 0.25f);
    wood->base_map = FindTexture("planks");
    l["wood"] = wood;
    auto glass = Make("glass", {0.75f, 0.88f, 1.0f, 0.3f}, 0, 0.95f);
    glass->transparent = true;
    glass->cast_shadows = false;
    l["glass"] = glass;
    auto water = Make("water", {0.08f, 0.26f, 0.36f, 0.72f}, 0, 0.9f);
    water->shader = MaterialShader::Water;
    water->transparent = true;
    water->cast_shadows = false;
    water->double_sided = true;
    l["water"] = water;
    auto lamp = Make("lamp", {1.0f, 0.95f, 0.7f});
    lamp->shader = MaterialShader::Unlit;
    lamp->cast_shadows = false;
    l["lamp"] = lamp;
    l["highlight"] = Make("highlight", {1, 0, 0}, 0, 0.3f);
    return l;
  }();
  return lib;
}

}  // namespace

std::shared_ptr<Material> FindMaterial(std::string_view name) {
  auto& lib = Library();
  auto it = lib.find(name);
  return it == lib.end() ? nullptr : it->second;
}

void RegisterMaterial(const std::string& name, std::shared_ptr<Material> material) {
  // An existing name is kept, so one material can be registered under several keys. This has to
  // come before the move below, which empties the pointer.
  if (material && material->name.empty()) material->name = name;
  // Replacing an entry changes what later lookups return; renderers already holding the old
  // material keep it.
  Library()[name] = std::move(material);
}

std::vector<std::string> MaterialNames() {
  std::vector<std::string> names;
  for (auto& [n, m] : Library()) names.push_back(n);
  return names;
}

std::shared_ptr<Texture> TextureFromImage(const Image& image) {
  if (image.empty() || (image.channels != 3 && image.channels != 4)) return nullptr;
  const size_t n = size_t(image.width) * image.height;
  if (image.pixels.size() < n * image.channels) return nullptr;
  if (image.channels == 4)
    return Texture::Create(image.width, image.height, {image.pixels.begin(), image.pixels.begin() + n * 4});
  std::vector<uint8_t> rgba(n * 4);
  const uint8_t* src = image.pixels.data();
  uint8_t* dst = rgba.data();
  for (size_t i = 0; i < n; ++i, src += 3, dst += 4) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    dst[3] = 255;
  }
  return Texture::Create(image.width, image.height, std::move(rgba));
}

std::shared_ptr<Texture> TextureFromImage(Image&& image) {
  // RGB, empty or short images go to the copying overload, which widens or rejects them; only a
  // complete RGBA image gives up its buffer.
  if (image.channels != 4 || image.empty() || image.pixels.size() < size_t(image.width) * image.height * 4)
    return TextureFromImage(static_cast<const Image&>(image));
  int w = image.width, h = image.height;
  return Texture::Create(w, h, std::move(image.pixels));
}

std::shared_ptr<Texture> FindTexture(std::string_view name) {
  // The map is searched before the name is checked, so a built-in pattern wins over a file with
  // the same name.
  auto& textures = Textures();
  auto it = textures.find(name);
  if (it != textures.end()) return it->second;
  // Only plain names: a texture name never leads out of the textures folder.
  if (name.empty() || name.find_first_of("/\\") != std::string_view::npos || name.starts_with(".")) {
    Log("texture \"" + std::string(name) + "\": not a texture name");
    return nullptr;
  }
  std::filesystem::path path = io::AssetsFolder() / "textures" / (std::string(name) + ".jpg");
  std::optional<std::string> bytes = io::ReadFile(path);
  if (!bytes) {
    Log("texture \"" + std::string(name) + "\": no built-in pattern and no " + path.string());
    return nullptr;
  }
  Image image;
  std::string error;
  if (!DecodeJpeg(*bytes, image, error)) {
    Log(path.string() + ": " + error);
    return nullptr;
  }
  auto tex = TextureFromImage(image);
  tex->name = std::string(name);
  tex->repeat = true;
  tex->mipmaps = true;
  // Cached only on success, so a name that failed tries the disk and logs again on the next
  // request.
  textures.emplace(std::string(name), tex);
  return tex;
}

}  // namespace bm
