/*
 * Turns texture names into decoded textures and images into rectangles for the draw context.
 * LoadTexture keeps one shared entry per name for the whole run, and each image remembers the name
 * it last resolved, so the map is searched only when that name changes. Drawing then joins the
 * texture, the colour with its tint, and the rectangle fitted to the aspect.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include "stb_image.h"

#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/scene/object.h"
#include "platform/ui/selectable.h"
#include "platform/ui/style.h"

namespace bm::ui {

Style& style() {
  static Style s;
  return s;
}

// The tint multiplies the default colour as well as a set one, so pressed or disabled tints also
// show on graphics that leave color unset.
Color Graphic::DrawColor() const { return Multiply(IsUnset(color) ? DefaultColor() : color, tint); }

std::shared_ptr<Texture> LoadTexture(const std::string& name) {
  static std::unordered_map<std::string, std::shared_ptr<Texture>> cache;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  namespace fs = std::filesystem;
  fs::path base = io::AssetsFolder() / "textures" / name;
  std::shared_ptr<Texture> tex;
  // The empty extension comes first, so "icons/play.png" is taken as written, while "icons/play"
  // falls through to .png and then .jpg.
  for (const char* ext : {"", ".png", ".jpg"}) {
    fs::path p = base;
    p += ext;
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) continue;
    std::optional<std::string> bytes = io::ReadFile(p);
    int w = 0, h = 0, ch = 0;
    // The final 4 asks for RGBA whatever the file holds, which is why the copy below takes w * h *
    // 4 bytes.
    stbi_uc* px = bytes ? stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes->data()),
                                                static_cast<int>(bytes->size()), &w, &h, &ch, 4)
                        : nullptr;
    if (!px) {
      Log("interface: texture " + p.string() + " cannot be decoded" +
          (bytes ? std::string(": ") + stbi_failure_reason() : std::string()));
      break;
    }
    tex = Texture::Create(w, h, std::vector<uint8_t>(px, px + size_t(w) * h * 4));
    tex->name = name;
    stbi_image_free(px);
    break;
  }
  // A file that exists but failed to decode has been logged above, so this message is for names
  // with no file at all.
  if (!tex && !fs::exists(base.string() + ".png") && !fs::exists(base.string() + ".jpg") && !fs::exists(base))
    Log("interface: texture " + name + " not found under " + (io::AssetsFolder() / "textures").string());
  // A failure is stored too, as a null texture: a missing file is searched for and logged once,
  // not on each draw.
  cache[name] = tex;
  return tex;
}

std::shared_ptr<Texture> Image::texture() const {
  if (!texture_name.empty() && texture_name != loaded_name_) {
    // Noted before loading, so a name that fails is not tried again until it changes.
    loaded_name_ = texture_name;
    texture_ = LoadTexture(texture_name);
  }
  return texture_;
}

void Image::set_texture(std::shared_ptr<Texture> t) {
  texture_ = std::move(t);
  texture_name.clear();
  // Forgetting the loaded name lets the same texture_name be assigned again later and take effect.
  loaded_name_.clear();
}

Color Image::DefaultColor() const {
  if (texture()) return Color::White();
  return tinted ? style().button : style().panel;
}

Rect Image::PictureRect(const Rect& px) const {
  auto t = texture();
  if (!preserve_aspect || !t || t->width() <= 0 || t->height() <= 0 || px.width <= 0 || px.height <= 0) return px;
  float aspect = float(t->width()) / float(t->height());
  // A 200x100 rectangle with a square texture gives 2 > 1, so the picture is 100 wide and starts
  // 50 further right.
  if (px.width / px.height > aspect) {
    float w = px.height * aspect;
    return {px.x + (px.width - w) * 0.5f, px.y, w, px.height};
  }
  float h = px.width / aspect;
  return {px.x, px.y + (px.height - h) * 0.5f, px.width, h};
}

void Image::Draw(DrawContext& ctx, const Rect& pixels) {
  auto t = texture();
  float radius = corner_radius < 0 ? style().corner_radius : corner_radius;
  Color c = DrawColor();
  if (dialog) {
    float r = radius * ctx.scale, lift = 10 * ctx.scale, rim = std::max(1.0f, 2 * ctx.scale);
    const Rect& p = pixels;
    // Layers go back to front: shadow, rim, panel. At scale 1 the shadow reaches 5 pixels out on
    // either side and 10 below, but stays level with the top.
    ctx.AddRect({p.x - lift * 0.5f, p.y - lift, p.width + lift, p.height + lift}, {0, 0, 0, 0.35f}, nullptr, {0, 0},
                {1, 1}, 0, r + lift);
    Color edge{std::min(c.r + 0.14f, 1.0f), std::min(c.g + 0.14f, 1.0f), std::min(c.b + 0.16f, 1.0f), 1};
    ctx.AddRect({p.x - rim, p.y - rim, p.width + 2 * rim, p.height + 2 * rim}, edge, nullptr, {0, 0}, {1, 1}, 0,
                r + rim);
    c.a = 1;
  }
  ctx.AddRect(PictureRect(pixels), c, t, uv_min, uv_max, 0, t ? 0 : radius * ctx.scale);
}

}  // namespace bm::ui
