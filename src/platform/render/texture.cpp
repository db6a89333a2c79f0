#include "platform/render/texture.h"

#include <algorithm>

namespace bm {

Texture::Texture(int width, int height, std::vector<uint8_t> rgba)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), pixels_(std::move(rgba)) {
  pixels_.resize(static_cast<size_t>(width_) * height_ * 4, 255);
}

std::shared_ptr<Texture> Texture::CreateDeferred(int width, int height, Fill fill) {
  auto t = std::make_shared<Texture>(1, 1);
  t->width_ = std::max(width, 1);
  t->height_ = std::max(height, 1);
  t->pixels_.clear();
  t->pixels_.shrink_to_fit();
  t->fill_ = std::move(fill);
  return t;
}

void Texture::RealizeNow() const {
  Fill fill = std::move(fill_);
  fill_ = nullptr;
  const size_t size = static_cast<size_t>(width_) * height_ * 4;
  pixels_.assign(size, 255);
  if (fill) fill(pixels_);
  pixels_.resize(size, 255);  // whatever the fill did, the buffer keeps the texture's size
}

// The GPU copy is released by the renderer's texture cache, which notices the id going unused.
Texture::~Texture() = default;

void Texture::SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Realize();
  uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  p[0] = r;
  p[1] = g;
  p[2] = b;
  p[3] = a;
}

void Texture::GetPixel(int x, int y, uint8_t out[4]) const {
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  Realize();
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  std::copy(p, p + 4, out);
}

}  // namespace bm
