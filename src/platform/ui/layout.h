#pragma once
// Lists of rows: layout groups place their active children in a column or a grid; a LayoutElement
// gives a child its preferred size; a ContentSizeFitter sizes the group's own rectangle to its content
// (the content of a ScrollRect).

#include "platform/ui/rect_transform.h"

namespace bm::ui {

/// Padding inside a group, canvas units.
struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutElement : public Element {
 public:
  float preferred_width = -1;  ///< < 0: the child's own size
  float preferred_height = -1;
  bool ignore_layout = false;  ///< the group leaves this child where it is
  unsigned kinds() const override { return kLayoutElement; }
};

class LayoutGroup : public Element {
 public:
  Padding padding;
  unsigned kinds() const override { return kLayoutGroup | kLayoutHook; }
  /// Size the group needs for its children when `width` wide (canvas units).
  virtual Vec2 PreferredSize(float width) const = 0;

 protected:
  /// The children the group places (active, not ignoring the layout, with a RectTransform).
  std::vector<RectTransform*> LaidOutChildren() const;
  /// Puts a child at (x, y from the top-left corner of this rectangle) with the size given.
  static void Place(RectTransform& child, float x, float y_from_top, float width, float height);
  /// The child's height (or width) as a LayoutElement or its own rectangle gives it.
  static float ChildHeight(const RectTransform& child);
  static float ChildWidth(const RectTransform& child);
};

/// Rows from the top, each as high as it wants, as wide as the group (control_child_width) or as itself.
class VerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool control_child_width = true;
  void OnLayout(const Rect& rect) override;
  Vec2 PreferredSize(float width) const override;
};

enum class GridConstraint { Flexible, FixedColumnCount };

/// Cells of one size, left to right then top to bottom.
class GridLayoutGroup : public LayoutGroup {
 public:
  Vec2 cell_size{100, 100};
  Vec2 spacing;
  GridConstraint constraint = GridConstraint::Flexible;
  int constraint_count = 2;
  void OnLayout(const Rect& rect) override;
  Vec2 PreferredSize(float width) const override;
  int Columns(float width) const;
};

enum class FitMode { Unconstrained, PreferredSize };

class ContentSizeFitter : public Element {
 public:
  FitMode horizontal_fit = FitMode::Unconstrained;
  FitMode vertical_fit = FitMode::PreferredSize;
  unsigned kinds() const override { return kSizeFitter; }
};

/// Applies the ContentSizeFitter on the object of `rt` (if any) with its layout group: sets size_delta so
/// that the rectangle placed in `parent` has the group's preferred size. True if it changed anything.
bool FitToContent(RectTransform& rt, const Rect& parent);

}  // namespace bm::ui
