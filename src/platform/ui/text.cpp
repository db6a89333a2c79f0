/*
 * Turns a UTF-8 string into placed glyph quads and draws them from the font's pages. Draw asks
 * LayOut for a new layout when its key changes; LayOut picks a pixel size and runs LayOutAt for
 * each size it tries, falling back to Ellipsized when none fits. LayOutAt reads codepoints into
 * items, has BreakLines split them, then places each line. Layouts are in pixels with y upwards
 * from the rectangle's bottom-left corner.
 */
#include "platform/ui/text.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/font.h"
#include "platform/ui/style.h"

namespace bm::ui {

Color Text::DefaultColor() const { return style().text; }

int Text::EffectiveSize() const { return font_size > 0 ? font_size : style().body_size; }

namespace {

struct Item {
  uint32_t cp;
  const Glyph* glyph;
  float kern;  // before this glyph, from the previous one
};

// The newline or space at which a line breaks belongs to no line, so it is neither measured nor
// drawn.
struct Line {
  size_t begin, end;  // items [begin, end)
  float width;
};

// Splits into lines at "\n" and, when wrapping, at the last space that keeps a line within `width`
// (a single word wider than that keeps a line of its own). One pass over the characters.
std::vector<Line> BreakLines(const std::vector<Item>& items, bool wrap, float width) {
  std::vector<Line> lines;
  size_t begin = 0;
  float w = 0;
  size_t space = SIZE_MAX;  // last space of the current line
  float w_at_space = 0;     // line width before that space
  // The first glyph of a line has no neighbour to its left there, so its kerning is left out; the
  // placing loop in LayOutAt does the same.
  auto advance = [&](size_t i) { return (i > begin ? items[i].kern : 0) + items[i].glyph->advance; };
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].cp == '\n') {
      lines.push_back({begin, i, w});
      begin = i + 1;
      w = 0;
      space = SIZE_MAX;
      continue;
    }
    float a = advance(i);
    // Spaces never cause a break themselves. With width 100 and 20 per character, "aa bb cc"
    // breaks at the first "c" (120 + 20 > 100.5): the line ends before the second space with
    // w_at_space = 100, and "cc" starts the next one.
    if (wrap && items[i].cp != ' ' && w + a > width + 0.5f && space != SIZE_MAX) {
      lines.push_back({begin, space, w_at_space});
      begin = space + 1;
      space = SIZE_MAX;
      w = 0;
      for (size_t k = begin; k < i; ++k) w += advance(k);
      // begin has moved, so this glyph may now be first in its line and lose its kerning.
      a = advance(i);
    }
    if (items[i].cp == ' ') {
      space = i;
      w_at_space = w;
    }
    w += a;
  }
  // Pushed even when empty, so there is at least one line and LayOutAt can subtract 1 from the
  // count.
  lines.push_back({begin, items.size(), w});
  return lines;
}

}  // namespace

Text::Layout Text::LayOutAt(std::string_view text, int px, Vec2 size) const {
  Layout out;
  out.pixel_size = px;
  Font* f = Font::Get(font);
  if (!f || px <= 0) return out;
  LineMetrics m = f->Metrics(px);
  out.line_height = m.height * line_spacing;
  std::vector<Item> items;
  items.reserve(text.size());
  const Glyph* prev = nullptr;
  // NextCodepoint moves i past the character it reads, so the loop has no step of its own.
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = NextCodepoint(text, i);
    // The layout keeps pointers to these glyphs, and Draw uses them in later frames, so they must
    // stay valid at the same address while more glyphs are loaded.
    const Glyph& g = f->GetGlyph(cp, px);
    if (!g.found && cp != '\n') out.missing = true;
    items.push_back({cp, &g, prev && cp != '\n' ? f->Kerning(*prev, g, px) : 0});
    prev = cp == '\n' ? nullptr : &g;
  }
  std::vector<Line> lines = BreakLines(items, wrap, size.x);
  // line_spacing widens only the steps between lines, so a single line has the same height at any
  // spacing.
  float block = (lines.size() - 1) * out.line_height + m.ascender + m.descender;
  out.height = block;
  // Relies on TextAnchor's order, three columns per row: MiddleRight is 5, which gives column 2
  // and row 1.
  int col = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
  // Top edge of the block, y upwards: for a height of 100 and a block of 40 it is 100, 70 or 40
  // for upper, middle and lower.
  float top = row == 0 ? size.y : row == 1 ? (size.y + block) * 0.5f : block;
  out.glyphs.reserve(items.size());
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& line = lines[li];
    out.line_widths.push_back(line.width);
    float x = col == 0 ? 0 : col == 1 ? (size.x - line.width) * 0.5f : size.x - line.width;
    float pen = std::round(x);
    float baseline = std::round(top - m.ascender - li * out.line_height);
    for (size_t i = line.begin; i < line.end; ++i) {
      const Glyph& g = *items[i].glyph;
      if (i > line.begin) pen += items[i].kern;
      PlacedGlyph pg;
      pg.glyph = &g;
      pg.codepoint = items[i].cp;
      pg.quad = {std::round(pen) + g.left, baseline + g.top - g.height, float(g.width), float(g.height)};
      out.glyphs.push_back(pg);
      pen += g.advance;
    }
    // Overwritten by each line, so the last one remains; empty text still gets a caret position
    // from its one empty line.
    out.end = {pen, baseline - m.descender};
  }
  return out;
}

namespace {
// Allows the same half pixel as BreakLines, so a line that was just kept whole is not then judged
// too wide.
bool Fits(const Text::Layout& l, Vec2 size) {
  float widest = 0;
  for (float w : l.line_widths) widest = std::max(widest, w);
  return l.height <= size.y + 0.5f && widest <= size.x + 0.5f;
}
}  // namespace

Text::Layout Text::LayOut(Vec2 size, float scale) const {
  auto pixels = [&](int s) { return static_cast<int>(std::lround(s * scale)); };
  int set = best_fit && max_size > 0 ? max_size : EffectiveSize();
  Layout l = LayOutAt(text, pixels(set), size);
  if (!best_fit || Fits(l, size)) return l;
  // The largest size that fits, between min_size and the set size (fit only gets easier as it shrinks).
  int lo = std::min(min_size, set), hi = set - 1;
  Layout best;
  bool found = false;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    Layout m = LayOutAt(text, pixels(mid), size);
    if (Fits(m, size)) {
      best = std::move(m);
      found = true;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  if (found) return best;
  return Ellipsized(pixels(std::min(min_size, set)), size);
}

Text::Layout Text::Ellipsized(int px, Vec2 size) const {
  static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
  // Codepoint boundaries of the text.
  std::vector<size_t> ends;
  for (size_t i = 0; i < text.size();) {
    NextCodepoint(text, i);
    ends.push_back(i);
  }
  auto attempt = [&](size_t count) {
    // ends[count - 1] is the byte length of the first count characters, so a cut never splits a
    // UTF-8 sequence.
    std::string s = text.substr(0, count ? ends[count - 1] : 0);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    s += kEllipsis;
    return LayOutAt(s, px, size);
  };
  // The whole text is known not to fit, so at least one character is dropped. The ellipsis alone
  // is the fallback and is not tested.
  size_t lo = 0, hi = ends.empty() ? 0 : ends.size() - 1;
  Layout best = attempt(0);
  while (lo < hi) {
    // Rounds up so that lo = mid makes progress: with lo 3 and hi 4, rounding down would try 3
    // forever.
    size_t mid = (lo + hi + 1) / 2;
    Layout m = attempt(mid);
    if (Fits(m, size)) {
      best = std::move(m);
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  best.truncated = true;
  return best;
}

Vec2 Text::PreferredSize(float scale) const {
  Text copy_free_wrap;  // layout without wrapping, same settings
  copy_free_wrap.text = text;
  copy_free_wrap.font = font;
  copy_free_wrap.font_size = EffectiveSize();
  copy_free_wrap.line_spacing = line_spacing;
  copy_free_wrap.wrap = false;
  // Without wrapping the size affects only glyph positions, not the widths and height read here,
  // so zero will do. Newlines still split lines.
  Layout l = copy_free_wrap.LayOutAt(text, static_cast<int>(std::lround(EffectiveSize() * scale)), {0, 0});
  float widest = 0;
  for (float w : l.line_widths) widest = std::max(widest, w);
  return {widest / scale, l.height / scale};
}

void Text::Draw(DrawContext& ctx, const Rect& pixels) {
  Vec2 size{pixels.width, pixels.height};
  // Laid out again only when something that changes the layout changed.
  if (text != cache_.text || font != cache_.font || size != cache_.size || ctx.scale != cache_.scale ||
      font_size != cache_.font_size || alignment != cache_.alignment || wrap != cache_.wrap ||
      best_fit != cache_.best_fit || line_spacing != cache_.line_spacing || min_size != cache_.min_size ||
      max_size != cache_.max_size) {
    last_ = LayOut(size, ctx.scale);
    // Filled in the order of Key's fields. A new property that affects layout must be added to
    // Key, to this list and to the comparison above.
    cache_ = {text, font, size, ctx.scale, font_size, alignment, wrap, best_fit, line_spacing, min_size, max_size};
  }
  Color c = DrawColor();
  const auto& pages = Font::Pages();
  // Whole-pixel origins keep the glyph quads, already placed on whole pixels, from landing between
  // pixels.
  float ox = std::round(pixels.x), oy = std::round(pixels.y);
  for (const PlacedGlyph& g : last_.glyphs) {
    if (g.glyph->page < 0 || g.glyph->page >= static_cast<int>(pages.size())) continue;
    Rect q{ox + g.quad.x, oy + g.quad.y, g.quad.width, g.quad.height};
    ctx.AddRect(q, c, pages[g.glyph->page], g.glyph->uv_min, g.glyph->uv_max, 1);
  }
}

}  // namespace bm::ui
