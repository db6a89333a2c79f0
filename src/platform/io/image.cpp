/*
 * Converts between raw 8-bit pixel rows and JPEG bytes through libturbojpeg, and scales images by
 * blending neighbouring pixels. Each JPEG call starts its own turbojpeg handle, which a TjHandle
 * releases on every return path, so nothing is kept between calls. JpegSize and DecodeJpeg share
 * ReadJpegHeader, which means the dimensions are checked before DecodeJpeg allocates any pixels.
 * The JPEG functions report failure as false with a message in `error`, while ResizeBilinear
 * returns an empty image.
 */
#include "platform/io/image.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace bm {

namespace {

struct TjDeleter {
  void operator()(void* h) const { tjDestroy(h); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

// Rows are taken as tightly packed, so a 2×2 RGB image needs at least 12 bytes; a longer buffer
// passes. The size_t cast comes first so that the product is not computed in int.
bool Malformed(const Image& image) {
  return image.empty() || (image.channels != 3 && image.channels != 4) ||
         image.pixels.size() < size_t(image.width) * image.height * image.channels;
}

}  // namespace

bool EncodeJpeg(const Image& image, int quality, std::string& out, std::string& error) {
  if (Malformed(image)) {
    error = "cannot encode an empty or malformed image";
    return false;
  }
  TjHandle tj(tjInitCompress());
  if (!tj) {
    error = "turbojpeg: cannot start the encoder";
    return false;
  }
  quality = std::clamp(quality, 1, 100);
  int format = image.channels == 4 ? TJPF_RGBA : TJPF_RGB;
  // Full chroma for near-lossless pictures; the usual 4:2:0 below that.
  int subsampling = quality >= 90 ? TJSAMP_444 : TJSAMP_420;
  // A null buffer makes turbojpeg allocate the output itself, so it has to go back through tjFree,
  // on the failure path as well.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  int rc = tjCompress2(tj.get(), image.pixels.data(), image.width, image.width * image.channels, image.height, format,
                       &buffer, &size, subsampling, quality, TJFLAG_ACCURATEDCT);
  if (rc != 0) {
    error = std::string("turbojpeg: ") + tjGetErrorStr2(tj.get());
    tjFree(buffer);
    return false;
  }
  out.assign(reinterpret_cast<const char*>(buffer), size);
  tjFree(buffer);
  return true;
}

namespace {

// Reads the header into `w` × `h`, checking the size against the limit.
bool ReadJpegHeader(void* tj, std::string_view bytes, int& w, int& h, std::string& error) {
  if (bytes.size() < 4) {
    error = "not a JPEG: too short";
    return false;
  }
  auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  int subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(tj, data, bytes.size(), &w, &h, &subsampling, &colorspace) != 0) {
    error = std::string("not a JPEG: ") + tjGetErrorStr2(tj);
    return false;
  }
  // The limit is on the product, not on each side: 16384×16384 and 32768×8192 both just pass.
  // Widening to 64 bits first matters, as 65500×65500 is 4,290,250,000 and would overflow an int.
  if (w <= 0 || h <= 0 || int64_t(w) * h > kMaxImagePixels) {
    error = "JPEG of " + std::to_string(w) + "x" + std::to_string(h) + " pixels is too large";
    return false;
  }
  return true;
}

}  // namespace

bool JpegSize(std::string_view bytes, int& width, int& height, std::string& error) {
  TjHandle tj(tjInitDecompress());
  if (!tj) {
    error = "turbojpeg: cannot start the decoder";
    return false;
  }
  return ReadJpegHeader(tj.get(), bytes, width, height, error);
}

bool DecodeJpeg(std::string_view bytes, Image& out, std::string& error, int channels) {
  TjHandle tj(tjInitDecompress());
  if (!tj) {
    error = "turbojpeg: cannot start the decoder";
    return false;
  }
  int w = 0, h = 0;
  if (!ReadJpegHeader(tj.get(), bytes, w, h, error)) return false;
  channels = channels == 4 ? 4 : 3;
  // Decoding goes into a local image that is moved out at the end, so a failed decode leaves the
  // caller's `out` as it was.
  Image img;
  img.width = w;
  img.height = h;
  img.channels = channels;
  img.pixels.resize(size_t(w) * h * channels);
  auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  int format = channels == 4 ? TJPF_RGBA : TJPF_RGB;
  int rc =
      tjDecompress2(tj.get(), data, bytes.size(), img.pixels.data(), w, w * channels, h, format, TJFLAG_ACCURATEDCT);
  if (rc != 0) {
    // A warning (a truncated file, say) still leaves a usable picture; an error does not.
    if (tjGetErrorCode(tj.get()) != TJERR_WARNING) {
      error = std::string("broken JPEG: ") + tjGetErrorStr2(tj.get());
      return false;
    }
  }
  out = std::move(img);
  return true;
}

Image ResizeBilinear(const Image& image, int width, int height) {
  if (Malformed(image) || width < 1 || height < 1) return {};
  Image out(width, height, image.channels);
  const int ch = image.channels;
  // Source pixels per destination pixel. Halving a width of 4 gives sx = 2, and column 0 samples
  // at 0.5 × 2 − 0.5 = 0.5, an even mix of source columns 0 and 1.
  const float sx = float(image.width) / width, sy = float(image.height) / height;
  // Per destination column: the two source columns and the weight of the second.
  std::vector<int> x0(width), x1(width);
  std::vector<float> wx(width);
  for (int x = 0; x < width; ++x) {
    // Enlarging puts the outer samples beyond the edge: from 2 to 4 columns, column 0 lands at
    // −0.25 and is clamped to 0. At the last column x1 equals x0 and the weight is 0, so no read
    // leaves the row.
    float fx = std::clamp((x + 0.5f) * sx - 0.5f, 0.0f, float(image.width - 1));
    x0[x] = int(fx);
    x1[x] = std::min(x0[x] + 1, image.width - 1);
    wx[x] = fx - x0[x];
  }
  for (int y = 0; y < height; ++y) {
    float fy = std::clamp((y + 0.5f) * sy - 0.5f, 0.0f, float(image.height - 1));
    int y0 = int(fy), y1 = std::min(y0 + 1, image.height - 1);
    float wy = fy - y0;
    uint8_t* dst = out.At(0, y);
    for (int x = 0; x < width; ++x) {
      const uint8_t* a = image.At(x0[x], y0);
      const uint8_t* b = image.At(x1[x], y0);
      const uint8_t* c = image.At(x0[x], y1);
      const uint8_t* d = image.At(x1[x], y1);
      for (int k = 0; k < ch; ++k) {
        // Blends along x in both source rows, then between the rows along y. Alpha is filtered
        // like any other channel.
        float top = a[k] + (b[k] - a[k]) * wx[x];
        float bottom = c[k] + (d[k] - c[k]) * wx[x];
        dst[x * ch + k] = uint8_t(std::lround(std::clamp(top + (bottom - top) * wy, 0.0f, 255.0f)));
      }
    }
  }
  return out;
}

}  // namespace bm
