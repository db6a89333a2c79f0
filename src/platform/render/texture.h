#pragma once
// Textures as CPU-side pixel buffers. The renderer uploads a texture to the GPU when it first draws it
// and again after it changed, so textures can be made and edited without a GL context (tests, headless
// layout, glyph atlases).

#include <cstdint>
#include <functional>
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
  /// A texture whose size is known now and whose pixels are made when first needed (drawn or read):
  /// `fill` gets the buffer, sized and opaque white, and writes the RGBA pixels into it, once.
  using Fill = std::function<void(std::vector<uint8_t>& rgba)>;
  static std::shared_ptr<Texture> CreateDeferred(int width, int height, Fill fill);
  ~Texture();

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const {
    Realize();
    return pixels_;
  }
  /// Writable pixels; call MarkChanged() after editing them.
  std::vector<uint8_t>& mutable_pixels() {
    Realize();
    return pixels_;
  }
  /// False only for a deferred texture whose pixels have not been needed yet.
  bool realized() const { return !fill_; }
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
  void Realize() const {
    if (fill_) RealizeNow();
  }
  void RealizeNow() const;

  // Made on first use for a deferred texture, hence mutable behind the const readers.
  mutable std::vector<uint8_t> pixels_;
  mutable Fill fill_;
  uint64_t version_ = 1;
};

}  // namespace bm
