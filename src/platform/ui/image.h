#pragma once
// A picture or a plain panel: a texture (by name from assets/textures, or set in code) tinted by its
// colour, optionally keeping the texture's aspect, optionally with rounded corners when plain.

#include <memory>
#include <string>

#include "platform/render/texture.h"
#include "platform/ui/graphic.h"

namespace bm::ui {

class Image : public Graphic {
 public:
  /// File under assets/textures ("icons/play.png", or without the extension); loaded on first draw.
  std::string texture_name;
  bool preserve_aspect = false;
  /// Rounded corners of a plain panel, canvas units (0: square; < 0: the style's radius).
  float corner_radius = 0;
  Vec2 uv_min{0, 0};
  Vec2 uv_max{1, 1};
  /// A dialog's window: always opaque (the screen behind never shows through its text), with a soft
  /// drop shadow and a light rim that lift it off the shade below.
  bool dialog = false;

  /// The texture drawn (nullptr: a plain colour). Setting it replaces any texture_name.
  std::shared_ptr<Texture> texture() const;
  void set_texture(std::shared_ptr<Texture> texture);

  Color DefaultColor() const override;
  void Draw(DrawContext& ctx, const Rect& pixels) override;
  /// The part of `pixels` the picture covers (smaller than the rectangle when keeping the aspect).
  Rect PictureRect(const Rect& pixels) const;

 private:
  mutable std::shared_ptr<Texture> texture_;
  mutable std::string loaded_name_;
};

/// A texture from assets/textures by name (PNG or JPEG), loaded once and kept; nullptr (logged) when
/// it cannot be read.
std::shared_ptr<Texture> LoadTexture(const std::string& name);

}  // namespace bm::ui
