#pragma once
// A label: UTF-8 text in a font, at a size in canvas units, aligned in its rectangle, wrapped at word
// boundaries when it is wider, optionally shrunk to fit (best fit).

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/graphic.h"

namespace bm::ui {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

class Text : public Graphic {
 public:
  std::string text;
  std::string font = "DejaVuSans";
  int font_size = 0;  ///< canvas units; 0: the style's body size
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = true;
  /// Text too big for its rectangle shrinks, from the set size (or max_size, when given) down to
  /// min_size; what still does not fit then ends in "…".
  bool best_fit = true;
  int min_size = 16;  ///< canvas units: smaller text is hard to read on a phone
  int max_size = 0;   ///< 0: the set size
  float line_spacing = 1;

  Text() { raycast_target = false; }
  Color DefaultColor() const override;
  void Draw(DrawContext& ctx, const Rect& pixels) override;

  /// One glyph placed by the layout, offsets in pixels from the rectangle's bottom-left corner.
  struct PlacedGlyph {
    Rect quad;
    const struct Glyph* glyph = nullptr;
    uint32_t codepoint = 0;
  };
  struct Layout {
    int pixel_size = 0;
    std::vector<PlacedGlyph> glyphs;
    std::vector<float> line_widths;  ///< pixels
    float height = 0;                ///< pixels of all lines
    Vec2 end;                        ///< pen after the last character (the caret), pixels from the corner
    float line_height = 0;
    bool missing = false;    ///< some character has no glyph in any font
    bool truncated = false;  ///< the end was cut off for "…" (it did not fit even at min_size)
  };
  /// Lays the text out in a rectangle of `size` pixels at `scale` pixels per canvas unit.
  Layout LayOut(Vec2 size, float scale) const;
  /// The layout of the last draw (pixels).
  const Layout& last_layout() const { return last_; }
  /// Width and height the text wants on one line each, in canvas units at `scale`.
  Vec2 PreferredSize(float scale = 1) const;

 private:
  int EffectiveSize() const;
  Layout LayOutAt(std::string_view s, int pixel_size, Vec2 size) const;
  /// The longest start of the text that fits at `pixel_size` with "…" after it.
  Layout Ellipsized(int pixel_size, Vec2 size) const;
  struct Key {
    std::string text, font;
    Vec2 size;
    float scale = 0;
    int font_size = 0;
    TextAnchor alignment{};
    bool wrap = false, best_fit = false;
    float line_spacing = 0;
    int min_size = 0, max_size = 0;
  };
  Layout last_;
  Key cache_;
};

}  // namespace bm::ui
