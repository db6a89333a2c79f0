#include "platform/ui/text.h"

#include <cmath>

#include "platform/ui/font.h"
#include "platform/ui/style.h"

namespace bm::ui {

Color Text::DefaultColor() const { return style().text; }

int Text::EffectiveSize() const { return font_size > 0 ? font_size : style().body_size; }

namespace {

struct Line {
  std::string text;
  float width = 0;
};

// Splits into lines at "\n" and, when wrapping, between words so that no line is wider than `width`
// (a single word wider than that keeps a line of its own).
std::vector<Line> BreakLines(Font& f, const std::string& text, int px, bool wrap, float width) {
  std::vector<Line> lines;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!wrap) {
      lines.push_back({para, f.MeasureLine(para, px)});
    } else {
      Line cur;
      size_t i = 0;
      bool first = true;
      while (i <= para.size()) {
        size_t sp = para.find(' ', i);
        std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
        std::string candidate = first ? word : cur.text + " " + word;
        float w = f.MeasureLine(candidate, px);
        if (!first && w > width + 0.5f) {
          lines.push_back(cur);
          cur = {word, f.MeasureLine(word, px)};
        } else {
          cur = {candidate, w};
        }
        first = false;
        if (sp == std::string::npos) break;
        i = sp + 1;
      }
      lines.push_back(cur);
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace

Text::Layout Text::LayOutAt(int px, Vec2 size) const {
  Layout out;
  out.pixel_size = px;
  Font* f = Font::Get(font);
  if (!f || px <= 0) return out;
  LineMetrics m = f->Metrics(px);
  out.line_height = m.height * line_spacing;
  std::vector<Line> lines = BreakLines(*f, text, px, wrap, size.x);
  float block = (lines.size() - 1) * out.line_height + m.ascender + m.descender;
  out.height = block;
  int col = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
  float top = row == 0 ? size.y : row == 1 ? (size.y + block) * 0.5f : block;
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& line = lines[li];
    out.line_widths.push_back(line.width);
    float x = col == 0 ? 0 : col == 1 ? (size.x - line.width) * 0.5f : size.x - line.width;
    float pen = std::round(x);
    float baseline = std::round(top - m.ascender - li * out.line_height);
    const Glyph* prev = nullptr;
    for (size_t i = 0; i < line.text.size();) {
      uint32_t cp = NextCodepoint(line.text, i);
      const Glyph& g = f->GetGlyph(cp, px);
      if (!g.found) out.missing = true;
      if (prev) pen += f->Kerning(*prev, g, px);
      PlacedGlyph pg;
      pg.glyph = &g;
      pg.codepoint = cp;
      pg.quad = {std::round(pen) + g.left, baseline + g.top - g.height, float(g.width), float(g.height)};
      out.glyphs.push_back(pg);
      pen += g.advance;
      prev = &g;
    }
    out.end = {pen, baseline - m.descender};
  }
  return out;
}

Text::Layout Text::LayOut(Vec2 size, float scale) const {
  if (!best_fit) return LayOutAt(static_cast<int>(std::lround(EffectiveSize() * scale)), size);
  Layout l;
  for (int s = max_size; s >= min_size; --s) {
    l = LayOutAt(static_cast<int>(std::lround(s * scale)), size);
    float widest = 0;
    for (float w : l.line_widths) widest = std::max(widest, w);
    if (l.height <= size.y + 0.5f && widest <= size.x + 0.5f) break;
  }
  return l;
}

Vec2 Text::PreferredSize(float scale) const {
  Text copy_free_wrap;  // layout without wrapping, same settings
  copy_free_wrap.text = text;
  copy_free_wrap.font = font;
  copy_free_wrap.font_size = EffectiveSize();
  copy_free_wrap.line_spacing = line_spacing;
  copy_free_wrap.wrap = false;
  Layout l = copy_free_wrap.LayOutAt(static_cast<int>(std::lround(EffectiveSize() * scale)), {0, 0});
  float widest = 0;
  for (float w : l.line_widths) widest = std::max(widest, w);
  return {widest / scale, l.height / scale};
}

void Text::Draw(DrawContext& ctx, const Rect& pixels) {
  Vec2 size{pixels.width, pixels.height};
  // Laid out again only when something that changes the layout changed.
  if (text != cache_.text || font != cache_.font || size != cache_.size || ctx.scale != cache_.scale ||
      font_size != cache_.font_size || alignment != cache_.alignment || wrap != cache_.wrap ||
      best_fit != cache_.best_fit || line_spacing != cache_.line_spacing) {
    last_ = LayOut(size, ctx.scale);
    cache_ = {text, font, size, ctx.scale, font_size, alignment, wrap, best_fit, line_spacing};
  }
  Color c = DrawColor();
  const auto& pages = Font::Pages();
  float ox = std::round(pixels.x), oy = std::round(pixels.y);
  for (const PlacedGlyph& g : last_.glyphs) {
    if (g.glyph->page < 0 || g.glyph->page >= static_cast<int>(pages.size())) continue;
    Rect q{ox + g.quad.x, oy + g.quad.y, g.quad.width, g.quad.height};
    ctx.AddRect(q, c, pages[g.glyph->page], g.glyph->uv_min, g.glyph->uv_max, 1);
  }
}

}  // namespace bm::ui
