#pragma once
// The style sheet every screen shares: colours, corner radius, font sizes and the least size of a
// control a finger can hit. Widgets whose colour or size is not given take these.

#include "platform/scene/math.h"

namespace bm::ui {

struct Style {
  Color panel{0.12f, 0.14f, 0.18f, 0.92f};
  Color button{0.26f, 0.42f, 0.72f, 1};
  Color text{0.95f, 0.96f, 0.98f, 1};
  Color placeholder{0.62f, 0.66f, 0.72f, 1};
  Color shade{0, 0, 0, 0.6f};
  Color accent{1.0f, 0.72f, 0.2f, 1};
  // Tints a Selectable multiplies into its graphic.
  Color normal_tint{1, 1, 1, 1};
  Color highlighted_tint{0.92f, 0.92f, 0.92f, 1};
  Color pressed_tint{0.72f, 0.72f, 0.72f, 1};
  Color disabled_tint{0.6f, 0.6f, 0.6f, 0.5f};
  float corner_radius = 12;  ///< canvas units
  int body_size = 36;        ///< font sizes, canvas units
  int title_size = 56;
  int small_size = 26;
  float min_touch_mm = 9;  ///< least side of a control a finger hits

  /// The least side of a touch control in canvas units on a screen of `dpi` at `scale` pixels per unit.
  float MinTouchSize(float dpi, float scale) const { return min_touch_mm / 25.4f * dpi / (scale > 0 ? scale : 1); }
};

/// The game's style sheet (one for every screen; changing it restyles unset colours next frame).
Style& style();

}  // namespace bm::ui
