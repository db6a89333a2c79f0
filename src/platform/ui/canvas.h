#pragma once
// The root of an interface tree: a screen-space overlay that covers the whole screen and scales with it
// from a reference resolution, and the canvas group that fades or blocks part of a tree.

#include "platform/ui/element.h"

namespace bm::ui {

class Canvas : public Element {
 public:
  Vec2 reference_resolution{1920, 1080};
  /// 0: match the width, 1: match the height, between: a blend in log space (0.5 suits phones and
  /// desktops alike).
  float match_width_or_height = 0.5f;
  /// false: one canvas unit is one pixel.
  bool scale_with_screen = true;
  /// Canvases draw in increasing order, later ones over earlier ones, and take pointers first.
  int sort_order = 0;

  unsigned kinds() const override { return kCanvas; }

  /// Pixels per canvas unit for a screen of this size.
  float ScaleFactor(int screen_width, int screen_height) const;
  /// For the current Screen.
  float scale_factor() const;
  /// The whole canvas in canvas units: {0, 0, screen / scale}.
  Rect CanvasRect() const;

  void OnEnable() override;
  void OnDisable() override;
};

/// Fades its subtree and can keep it from taking pointers.
class CanvasGroup : public Element {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocks_raycasts = true;

  unsigned kinds() const override { return kCanvasGroup; }
};

}  // namespace bm::ui
