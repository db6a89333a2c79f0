#pragma once
// Textures as CPU-side pixel buffers. The renderer uploads a texture to the GPU when it first draws it
// and again after it changed, so textures can be made and edited without a GL context (tests, headless
// layout, glyph atlases).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bm {

class Texture {
 public:
  /// RGBA8 pixels, rows from the top.
  Texture(int width, int height, std::vector<uint8_t> rgba = {});
  static std::shared_ptr<Texture> Create(int width, int height, std::vector<uint8_t> rgba = {}) {
    return std::make_shared<Texture>(width, height, std::move(rgba));
  }
  ~Texture();

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  /// Writable pixels; call MarkChanged() after editing them.
  std::vector<uint8_t>& mutable_pixels() { return pixels_; }
  void MarkChanged() { ++version_; }
  void SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
  /// Colour at pixel (x, y) as 0..255 RGBA (x, y clamped).
  void GetPixel(int x, int y, uint8_t out[4]) const;
  uint64_t version() const { return version_; }
  bool linear_filter = true;
  bool repeat = false;
  bool mipmaps = false;
  std::string name;

  /// GPU side, owned by the renderer (0 until uploaded).
  uint32_t gl_id = 0;
  uint64_t gl_version = 0;

 private:
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
  uint64_t version_ = 1;
};

}  // namespace bm
