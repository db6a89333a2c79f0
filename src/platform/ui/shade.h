#pragma once
// A full-screen dark shade that takes every pointer below it while something is under way (saving,
// loading, the workshop), with an optional spinner; a Text child can show the progress.

#include "platform/ui/graphic.h"

namespace bm::ui {

class Shade : public Graphic {
 public:
  bool spinner = true;
  /// Side of the spinner, canvas units.
  float spinner_size = 96;

  unsigned kinds() const override { return kGraphic | kFullScreen; }
  Color DefaultColor() const override;
  void Draw(DrawContext& ctx, const Rect& pixels) override;
};

}  // namespace bm::ui
