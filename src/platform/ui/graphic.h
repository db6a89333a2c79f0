#pragma once
// Something drawn in a rectangle: an image or a text. A graphic with raycast_target on is what pointers
// hit; the event system then looks for the element that takes the event at or above it.

#include "platform/ui/element.h"

namespace bm::ui {

class Graphic : public Element {
 public:
  Color color = kUnsetColor;  ///< unset: the style sheet's colour for this kind of graphic
  bool raycast_target = true;

  unsigned kinds() const override { return kGraphic; }

  /// Draws into `pixels`, the object's rectangle in screen pixels.
  virtual void Draw(DrawContext& ctx, const Rect& pixels) = 0;
  /// The colour drawn: the colour (or the style's) times the tint a button or toggle gives it.
  Color DrawColor() const;
  /// The colour used when `color` is unset.
  virtual Color DefaultColor() const { return Color::White(); }

  /// Set by the Selectable that uses this graphic (pressed, highlighted, disabled tints).
  Color tint = Color::White();
  /// A Selectable tints it (an unset colour then means the style's control colour).
  bool tinted = false;
};

}  // namespace bm::ui
