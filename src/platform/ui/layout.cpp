/*
 * Arranges a group's children by rewriting their RectTransform fields, and measures the room they
 * need. OnLayout and PreferredSize of a group must use the same arithmetic, because FitToContent
 * sizes the group's rectangle from the second and the children are then placed by the first. Both
 * start from the same filtered list of children, in the object's child order.
 */
#include "platform/ui/layout.h"

#include <cmath>

#include "platform/scene/object.h"

namespace bm::ui {

std::vector<RectTransform*> LayoutGroup::LaidOutChildren() const {
  std::vector<RectTransform*> out;
  for (auto& ch : object()->children()) {
    if (!ch->active_self()) continue;
    auto* rt = static_cast<RectTransform*>(FindElement(ch.get(), kRect));
    if (!rt) continue;
    auto* le = static_cast<LayoutElement*>(FindElement(ch.get(), kLayoutElement));
    // A disabled LayoutElement counts as absent, so its ignore_layout does not keep the child out.
    if (le && le->enabled() && le->ignore_layout) continue;
    out.push_back(rt);
  }
  return out;
}

// Pins both anchors to the parent's top-left corner (y grows upwards), so size_delta becomes the
// size and earlier anchors are lost. A 100x40 child at x 10, y 20 with a centred pivot gets
// anchored_position (60, -40).
void LayoutGroup::Place(RectTransform& c, float x, float y, float w, float h) {
  c.anchor_min = c.anchor_max = {0, 1};
  c.size_delta = {w, h};
  c.anchored_position = {x + w * c.pivot.x, -(y + h * (1 - c.pivot.y))};
}

float LayoutGroup::ChildHeight(const RectTransform& c) {
  if (auto* le = static_cast<LayoutElement*>(FindElement(c.object(), kLayoutElement));
      le && le->enabled() && le->preferred_height >= 0)
    return le->preferred_height;
  // With anchors that meet, size_delta is the height. For stretched anchors it is only a
  // difference, so the height from the last layout pass is used.
  return c.anchor_min.y == c.anchor_max.y ? c.size_delta.y : c.world_rect().height;
}

float LayoutGroup::ChildWidth(const RectTransform& c) {
  if (auto* le = static_cast<LayoutElement*>(FindElement(c.object(), kLayoutElement));
      le && le->enabled() && le->preferred_width >= 0)
    return le->preferred_width;
  return c.anchor_min.x == c.anchor_max.x ? c.size_delta.x : c.world_rect().width;
}

void VerticalLayoutGroup::OnLayout(const Rect& rect) {
  float y = padding.top;
  float width = rect.width - padding.left - padding.right;
  for (RectTransform* c : LaidOutChildren()) {
    float h = ChildHeight(*c);
    Place(*c, padding.left, y, control_child_width ? width : ChildWidth(*c), h);
    y += h + spacing;
  }
}

Vec2 VerticalLayoutGroup::PreferredSize(float width) const {
  auto kids = LaidOutChildren();
  float h = padding.top + padding.bottom;
  for (RectTransform* c : kids) h += ChildHeight(*c);
  // Spacing goes between rows only; the check also keeps the unsigned size() - 1 from wrapping
  // when there are none.
  if (!kids.empty()) h += spacing * (kids.size() - 1);
  return {width, h};
}

int GridLayoutGroup::Columns(float width) const {
  if (constraint == GridConstraint::FixedColumnCount) return std::max(1, constraint_count);
  float inner = width - padding.left - padding.right;
  // n columns need n cells and n - 1 gaps, so one extra gap on the width makes this a plain
  // division: 320 inside, cells of 100 and gaps of 10 give 330 / 110 = 3. The small addend keeps
  // rounding from turning 3 into 2, and the minimum of 1 keeps the division by the column count in
  // OnLayout valid.
  return std::max(1, static_cast<int>(std::floor((inner + spacing.x) / (cell_size.x + spacing.x) + 1e-4f)));
}

void GridLayoutGroup::OnLayout(const Rect& rect) {
  int cols = Columns(rect.width);
  int i = 0;
  for (RectTransform* c : LaidOutChildren()) {
    int col = i % cols, row = i / cols;
    Place(*c, padding.left + col * (cell_size.x + spacing.x), padding.top + row * (cell_size.y + spacing.y),
          cell_size.x, cell_size.y);
    ++i;
  }
}

Vec2 GridLayoutGroup::PreferredSize(float width) const {
  int n = static_cast<int>(LaidOutChildren().size());
  int cols = Columns(width);
  // Rounds up: 7 children in 3 columns take 3 rows, and no children take 0.
  int rows = (n + cols - 1) / cols;
  float h = padding.top + padding.bottom + rows * cell_size.y + std::max(0, rows - 1) * spacing.y;
  float w =
      padding.left + padding.right + std::min(n, cols) * cell_size.x + std::max(0, std::min(n, cols) - 1) * spacing.x;
  return {w, h};
}

bool FitToContent(RectTransform& rt, const Rect& parent) {
  auto* fitter = static_cast<ContentSizeFitter*>(FindElement(rt.object(), Element::kSizeFitter));
  if (!fitter || !fitter->enabled()) return false;
  auto* group = static_cast<LayoutGroup*>(FindElement(rt.object(), Element::kLayoutGroup));
  if (!group || !group->enabled()) return false;
  Rect r = rt.Place(parent);
  Vec2 want = group->PreferredSize(r.width);
  bool changed = false;
  if (fitter->vertical_fit == FitMode::PreferredSize && std::fabs(want.y - r.height) > 1e-3f) {
    // Adding the difference works for stretched anchors too, where size_delta is not the size
    // itself. The tolerance stops rounding noise from counting as a change.
    rt.size_delta.y += want.y - r.height;
    changed = true;
  }
  if (fitter->horizontal_fit == FitMode::PreferredSize && std::fabs(want.x - r.width) > 1e-3f) {
    rt.size_delta.x += want.x - r.width;
    changed = true;
  }
  return changed;
}

}  // namespace bm::ui
