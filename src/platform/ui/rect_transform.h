#pragma once
// The rectangle of an interface object, placed in its parent's rectangle by anchors and a pivot:
//   anchor box = parent.min + anchor_min/max × parent.size
//   size       = anchor box size + size_delta
//   pivot point = anchor box min + anchor box size × pivot + anchored_position
// An interface object without a RectTransform fills its parent (a plain group, a screen).

#include "platform/ui/element.h"

namespace bm::ui {

class Canvas;

class RectTransform : public Element {
 public:
  Vec2 anchor_min{0.5f, 0.5f};
  Vec2 anchor_max{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchored_position;
  Vec2 size_delta{100, 100};

  unsigned kinds() const override { return kRect; }

  /// Places this rectangle in `parent` (canvas units) by its fields.
  Rect Place(const Rect& parent) const;
  /// The rectangle in canvas units as of the last layout pass.
  const Rect& world_rect() const { return rect_; }
  /// The rectangle computed now from the fields up the tree (no pass needed), in canvas units.
  Rect ComputeWorldRect() const;
  /// Its size in canvas units (the "rect size" of the editor), computed now.
  Vec2 size() const;
  /// Its pivot point in canvas units, computed now.
  Vec2 PivotPoint() const;
  /// Pixels per canvas unit of the canvas above (1 when there is none).
  float scale() const;

  /// A screen point (pixels) as a point relative to the pivot, in canvas units. With the pivot at the
  /// lower-left corner the result counts from that corner. False when the object is under no canvas.
  bool ScreenToLocal(Vec2 screen, Vec2& local) const;
  /// Whether a screen point falls inside the rectangle.
  bool ContainsScreenPoint(Vec2 screen) const;

  /// Sets the size the anchors give: for anchors that meet, size_delta is the size.
  void SetSize(Vec2 size) { size_delta = size; }
  /// Anchors and size so that it covers the parent entirely.
  void Stretch() {
    anchor_min = {0, 0};
    anchor_max = {1, 1};
    size_delta = {0, 0};
    anchored_position = {0, 0};
  }

  /// Pixels per canvas unit as of the last layout pass.
  float layout_scale() const { return scale_; }
  /// Set by the layout pass.
  void set_world_rect(const Rect& r, float scale) {
    rect_ = r;
    scale_ = scale;
  }

 private:
  Rect rect_;
  float scale_ = 1;
};

/// The rectangle (canvas units) of any interface object now: its RectTransform's, or its parent's when it
/// has none, or the canvas's for the canvas object. False when it is under no canvas.
bool ComputeRectOf(const Object* o, Rect& rect, const Canvas** canvas = nullptr);

}  // namespace bm::ui
