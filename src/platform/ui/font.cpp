/*
 * Opens font files, rasterises characters into atlas pages shared by every font, and decodes and
 * measures UTF-8 text. Font::Get keeps one Font per name, with a chain of faces: the named one
 * first, then the fallbacks. GetGlyph walks that chain, copies the first usable bitmap into the
 * atlas and caches the result, so later calls for the same character and size are a lookup. The
 * caches and the atlas are static and take no lock, so calls must not overlap between threads.
 */
#include "platform/ui/font.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/io/files.h"
#include "platform/io/log.h"

namespace bm::ui {

namespace {

constexpr int kPageSize = 1024;
constexpr const char* kDefaultFont = "DejaVuSans";
// Looked up, in order, for characters the chosen font lacks.
constexpr const char* kFallbacks[] = {"DejaVuSans", "NotoSans-Regular"};

// FreeType is started once, on first use; a failure is kept as null, which OpenFace checks.
FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) {
      Log("fonts: FreeType does not start; texts are not drawn");
      return static_cast<FT_Library>(nullptr);
    }
    return l;
  }();
  return lib;
}

std::filesystem::path FindFontFile(std::string_view name) {
  namespace fs = std::filesystem;
  std::string n(name);
  // A name with a slash is taken as a path as it stands, without the folder search or added
  // extensions.
  if (n.find('/') != std::string::npos) return fs::exists(n) ? fs::path(n) : fs::path();
  // The order matters: a font in the assets folder wins over a system font of the same name.
  const fs::path dirs[] = {io::AssetsFolder() / "fonts", "/usr/share/fonts/truetype/dejavu",
                           "/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto"};
  for (const auto& d : dirs)
    for (const char* ext : {".ttf", ".otf", ""}) {
      fs::path p = d / (n + ext);
      std::error_code ec;
      if (fs::is_regular_file(p, ec)) return p;
    }
  return {};
}

FT_Face OpenFace(std::string_view name) {
  static std::unordered_map<std::string, FT_Face> faces;
  std::string key(name);
  if (auto it = faces.find(key); it != faces.end()) return it->second;
  FT_Face face = nullptr;
  std::filesystem::path path = FindFontFile(name);
  if (!path.empty() && Library() && FT_New_Face(Library(), path.c_str(), 0, &face) != 0) face = nullptr;
  // Failures are stored as null too, so a missing font does not search the disk again.
  faces[key] = face;
  return face;
}

// The shared atlas: pages filled shelf by shelf.
struct Atlas {
  std::vector<std::shared_ptr<Texture>> pages;
  int x = 0, y = 0, shelf = 0;

  // Reserves w × h pixels (with a pixel of gutter); returns the page.
  int Reserve(int w, int h, int& ox, int& oy) {
    // A bitmap that cannot fit even an empty page gets -1; without this test it would be written
    // past the page's end.
    if (w + 2 > kPageSize || h + 2 > kPageSize) return -1;
    if (pages.empty()) NewPage();
    // A full shelf is closed and the next starts below its tallest glyph. A 10×12 glyph on an
    // empty page sits at (1, 1) and moves x to 11, so its neighbour starts at 12 and column 11
    // stays empty.
    if (x + w + 1 > kPageSize) {
      x = 0;
      y += shelf + 1;
      shelf = 0;
    }
    if (y + h + 1 > kPageSize) NewPage();
    ox = x + 1;
    oy = y + 1;
    x += w + 1;
    shelf = std::max(shelf, h + 1);
    return static_cast<int>(pages.size()) - 1;
  }
  void NewPage() {
    std::vector<uint8_t> px(size_t(kPageSize) * kPageSize * 4, 0);
    // Texels are white with zero alpha. Glyphs write alpha only, so filtering at their edges mixes
    // in no dark colour.
    for (size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 1] = px[i + 2] = 255;
    auto t = Texture::Create(kPageSize, kPageSize, std::move(px));
    t->name = "glyph atlas " + std::to_string(pages.size());
    pages.push_back(std::move(t));
    x = y = shelf = 0;
  }
};

Atlas& SharedAtlas() {
  static Atlas atlas;
  return atlas;
}

}  // namespace

struct Font::Impl {
  std::vector<FT_Face> chain;
  std::unordered_map<uint64_t, Glyph> glyphs;
  int current_size = -1;
  FT_Face current_face = nullptr;

  void UseSize(FT_Face f, int px) {
    if (f == current_face && px == current_size) return;
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(px));
    current_face = f;
    current_size = px;
  }
};

// Defined here because unique_ptr needs the complete Impl to delete it.
Font::~Font() = default;

Font* Font::Get(std::string_view name) {
  static std::unordered_map<std::string, std::unique_ptr<Font>> fonts;
  static std::unordered_map<std::string, Font*> aliases;  // unknown names, on the default font
  std::string key(name.empty() ? kDefaultFont : name);
  if (auto it = fonts.find(key); it != fonts.end()) return it->second.get();
  if (auto it = aliases.find(key); it != aliases.end()) return it->second;
  FT_Face primary = OpenFace(key);
  // The default name skips this branch, which ends the recursion; if its file is missing, the
  // fallbacks alone make up the chain. The alias makes later calls return before the log line.
  if (!primary && key != kDefaultFont) {
    Log("fonts: " + key + " not found; using " + kDefaultFont);
    return aliases[key] = Get(kDefaultFont);
  }
  std::unique_ptr<Font> font(new Font());
  font->name_ = key;
  font->impl_ = std::make_unique<Impl>();
  if (primary) font->impl_->chain.push_back(primary);
  // A face already in the chain is not added twice, as when DejaVuSans is itself the chosen font.
  for (const char* fb : kFallbacks)
    if (FT_Face f = OpenFace(fb);
        f && std::find(font->impl_->chain.begin(), font->impl_->chain.end(), f) == font->impl_->chain.end())
      font->impl_->chain.push_back(f);
  if (font->impl_->chain.empty()) {
    static bool told = false;
    if (!told) Log("fonts: no font can be opened (install fonts-dejavu-core); texts are not drawn");
    told = true;
    return nullptr;
  }
  Font* raw = font.get();
  fonts[key] = std::move(font);
  return raw;
}

Font* Font::Default() { return Get(kDefaultFont); }

const std::vector<std::shared_ptr<Texture>>& Font::Pages() { return SharedAtlas().pages; }

const Glyph& Font::GetGlyph(uint32_t cp, int px) {
  px = std::clamp(px, 1, 512);
  // The clamp to 512 lets the size fit the low 12 bits, so keys cannot collide: 'A' (65) at 24
  // pixels is 65 × 4096 + 24 = 266264.
  uint64_t key = (uint64_t(cp) << 12) | uint64_t(px);
  auto it = impl_->glyphs.find(key);
  if (it != impl_->glyphs.end()) return it->second;
  Glyph g;
  for (size_t fi = 0; fi < impl_->chain.size(); ++fi) {
    FT_Face f = impl_->chain[fi];
    FT_UInt index = FT_Get_Char_Index(f, cp);
    // Index 0 is FreeType's missing glyph, so the next font of the chain is tried.
    if (index == 0) continue;
    impl_->UseSize(f, px);
    if (FT_Load_Glyph(f, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) continue;
    FT_GlyphSlot slot = f->glyph;
    g.found = true;
    g.face = static_cast<uint32_t>(fi);
    g.index = index;
    // FreeType counts in 1/64 pixel: an advance of 640 is 10 pixels.
    g.advance = slot->advance.x / 64.0f;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(slot->bitmap.width);
    g.height = static_cast<int>(slot->bitmap.rows);
    int ox = 0, oy = 0;
    // Spaces have no bitmap and oversized ones no room; both keep page -1 but still advance the
    // pen.
    if (g.width > 0 && g.height > 0 && (g.page = SharedAtlas().Reserve(g.width, g.height, ox, oy)) >= 0) {
      Texture& page = *SharedAtlas().pages[g.page];
      auto& pixels = page.mutable_pixels();
      for (int row = 0; row < g.height; ++row)
        for (int col = 0; col < g.width; ++col)
          pixels[(size_t(oy + row) * kPageSize + ox + col) * 4 + 3] =
              slot->bitmap.buffer[row * slot->bitmap.pitch + col];
      page.MarkChanged();
      // Pixel rows run downwards while v runs up, hence the flip: the glyph's bottom row gives
      // uv_min and its top row uv_max.
      g.uv_min = {float(ox) / kPageSize, 1.0f - float(oy + g.height) / kPageSize};
      g.uv_max = {float(ox + g.width) / kPageSize, 1.0f - float(oy) / kPageSize};
    }
    break;
  }
  // Excluding U+FFFD itself stops endless recursion when no font has it; control characters stay
  // blank.
  if (!g.found && cp != 0xFFFD && cp >= 0x20) {
    // Missing everywhere: draw the replacement character in its place, but remember it is missing.
    Glyph r = GetGlyph(0xFFFD, px);
    r.found = false;
    g = r;
  }
  return impl_->glyphs.emplace(key, g).first->second;
}

float Font::Kerning(const Glyph& a, const Glyph& b, int px) {
  // Glyph indices mean something only within their own face, so pairs from different fonts get no
  // kerning.
  if (!a.found || !b.found || a.face != b.face) return 0;
  FT_Face f = impl_->chain[a.face];
  if (!FT_HAS_KERNING(f)) return 0;
  impl_->UseSize(f, px);
  FT_Vector k{};
  if (FT_Get_Kerning(f, a.index, b.index, FT_KERNING_DEFAULT, &k) != 0) return 0;
  return k.x / 64.0f;
}

LineMetrics Font::Metrics(int px) {
  FT_Face f = impl_->chain.front();
  impl_->UseSize(f, std::clamp(px, 1, 512));
  const FT_Size_Metrics& m = f->size->metrics;
  // FreeType's descender is negative below the baseline; the sign is turned to give a positive
  // depth.
  return {m.ascender / 64.0f, -m.descender / 64.0f, m.height / 64.0f};
}

float Font::MeasureLine(std::string_view s, int px) {
  float w = 0;
  // The pointer survives later GetGlyph calls because unordered_map does not move its elements
  // when it grows.
  const Glyph* prev = nullptr;
  for (size_t i = 0; i < s.size();) {
    const Glyph& g = GetGlyph(NextCodepoint(s, i), px);
    if (prev) w += Kerning(*prev, g, px);
    w += g.advance;
    prev = &g;
  }
  return w;
}

// `i` must be below s.size(). For "é" (C3 A9), C3 gives length 2 and bits 3; adding the low six
// bits of A9, 0x29, makes 0xE9.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t c = byte(i);
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  // A stray or cut-off sequence consumes one byte, so callers' loops move on and decoding resumes
  // at the next byte.
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  if (len == 1) {
    ++i;
    return c;
  }
  uint32_t cp = c & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    uint8_t b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += len;
  return cp;
}

void PopCodepoint(std::string& s) {
  if (s.empty()) return;
  // Steps back over continuation bytes to the lead byte: "aé" (61 C3 A9) goes from 2 to 1 and
  // leaves "a".
  size_t i = s.size() - 1;
  while (i > 0 && (static_cast<uint8_t>(s[i]) & 0xC0) == 0x80) --i;
  s.resize(i);
}

size_t CodepointCount(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) NextCodepoint(s, i);
  return n;
}

}  // namespace bm::ui
