/*
 * Works out how many pixels one canvas unit takes and lists the canvas with its scene's UiSystem
 * while it is enabled. CanvasRect divides the current Screen by that factor.
 */
#include "platform/ui/canvas.h"

#include <cmath>

#include "platform/app/screen.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui_system.h"

namespace bm::ui {

float Canvas::ScaleFactor(int screen_width, int screen_height) const {
  if (!scale_with_screen || reference_resolution.x <= 0 || reference_resolution.y <= 0) return 1;
  // A factor of 1 here keeps log2 away from zero and CanvasRect from dividing by zero.
  if (screen_width <= 0 || screen_height <= 0) return 1;
  float lw = std::log2(screen_width / reference_resolution.x);
  float lh = std::log2(screen_height / reference_resolution.y);
  float m = Clamp01(match_width_or_height);
  // With reference 1920×1080, a 3840×1080 screen gives lw = 1 and lh = 0; a match of 0.5 makes
  // 2^0.5, about 1.41.
  return std::exp2(lw + (lh - lw) * m);
}

float Canvas::scale_factor() const { return ScaleFactor(Screen::width, Screen::height); }

Rect Canvas::CanvasRect() const {
  float s = scale_factor();
  return {0, 0, Screen::width / s, Screen::height / s};
}

void Canvas::OnEnable() {
  if (Scene* s = scene()) s->Service<UiSystem>().AddCanvas(this);
}

void Canvas::OnDisable() {
  if (Scene* s = scene())
    if (auto* ui = s->FindService<UiSystem>()) ui->RemoveCanvas(this);
}

}  // namespace bm::ui
