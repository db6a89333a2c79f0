#pragma once
// Fonts through FreeType with glyphs rasterised at the pixel size they are drawn at into shared atlas
// textures (coverage in the alpha channel). Fonts come from the system's font packages (DejaVu, Noto)
// or assets/fonts; a character missing from a font is looked up in the fallbacks.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/texture.h"
#include "platform/scene/math.h"

namespace bm::ui {

struct Glyph {
  bool found = false;  ///< some font of the chain has this character
  float advance = 0;   ///< pixels
  int left = 0;        ///< bitmap offset from the pen, pixels
  int top = 0;         ///< from the baseline up to the bitmap's top row
  int width = 0, height = 0;
  int page = -1;        ///< atlas page (-1: nothing to draw, a space)
  Vec2 uv_min, uv_max;  ///< in the atlas page (v up)
  uint32_t face = 0;    ///< which font of the chain drew it
  uint32_t index = 0;   ///< glyph index in that font
};

struct LineMetrics {
  float ascender = 0;   ///< pixels above the baseline
  float descender = 0;  ///< pixels below it (positive)
  float height = 0;     ///< baseline to baseline
};

class Font {
 public:
  ~Font();
  /// A font by name ("DejaVuSans", "DejaVuSans-Bold", "NotoSans-Regular", or a path to a .ttf/.otf),
  /// opened once. Unknown names fall back to the default font (logged once); nullptr only when no font
  /// at all can be opened.
  static Font* Get(std::string_view name);
  static Font* Default();

  const std::string& name() const { return name_; }
  /// The glyph of `codepoint` at `pixel_size`, rasterised on first use.
  const Glyph& GetGlyph(uint32_t codepoint, int pixel_size);
  /// Kerning between two glyphs of the same font, pixels.
  float Kerning(const Glyph& left, const Glyph& right, int pixel_size);
  LineMetrics Metrics(int pixel_size);
  /// Width in pixels of one line of UTF-8 text (advances and kerning).
  float MeasureLine(std::string_view utf8, int pixel_size);

  /// The atlas pages (shared by every font).
  static const std::vector<std::shared_ptr<Texture>>& Pages();

 private:
  struct Impl;
  Font() = default;
  std::string name_;
  std::unique_ptr<Impl> impl_;
};

/// Decodes the next UTF-8 character at `i` (advancing it); malformed bytes give U+FFFD.
uint32_t NextCodepoint(std::string_view s, size_t& i);
/// Removes the last character (not byte) of a UTF-8 string.
void PopCodepoint(std::string& s);
/// Number of characters of a UTF-8 string.
size_t CodepointCount(std::string_view s);

}  // namespace bm::ui
