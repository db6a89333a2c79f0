#pragma once
// 8-bit images in memory (rows from the top), JPEG encoding and decoding through libturbojpeg, and
// bilinear resizing. Screenshots, saved-construction pictures and workshop icons go through these.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bm {

struct Image {
  int width = 0;
  int height = 0;
  int channels = 3;             ///< 3: RGB, 4: RGBA
  std::vector<uint8_t> pixels;  ///< width × height × channels bytes, rows from the top

  Image() = default;
  Image(int w, int h, int ch = 3) : width(w), height(h), channels(ch), pixels(size_t(w) * h * ch, 0) {}
  bool empty() const { return width <= 0 || height <= 0; }
  uint8_t* At(int x, int y) { return &pixels[(size_t(y) * width + x) * channels]; }
  const uint8_t* At(int x, int y) const { return &pixels[(size_t(y) * width + x) * channels]; }
};

/// JPEG at `quality` (1..100, clamped) of an RGB or RGBA image (alpha is dropped). False, with `error`
/// set, for an empty or malformed image.
bool EncodeJpeg(const Image& image, int quality, std::string& out, std::string& error);
/// Decodes a JPEG into an RGB image, or with `channels` 4 straight into RGBA (alpha 255), the layout of a
/// texture. False, with `error` set, for bytes that are not a JPEG, or one larger than kMaxImagePixels.
bool DecodeJpeg(std::string_view bytes, Image& out, std::string& error, int channels = 3);
/// The size of a JPEG from its header alone, without decoding it. False, with `error` set, as above.
bool JpegSize(std::string_view bytes, int& width, int& height, std::string& error);
constexpr int64_t kMaxImagePixels = int64_t(16384) * 16384;

/// Resizes with bilinear filtering to width × height (the aspect ratio is not kept). Pixel centres map onto
/// pixel centres: destination pixel x samples the source at (x + 0.5) × source width ÷ width − 0.5,
/// clamped to the edge pixels. An empty image or a size below 1 gives an empty image.
Image ResizeBilinear(const Image& image, int width, int height);

}  // namespace bm
