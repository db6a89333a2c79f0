#pragma once
// Paint mode's state: the paint colour, the palette, the used colours and the shared paint materials.

#include <memory>
#include <vector>

#include "platform/render/texture.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class ScreenLookup;

class Animator;
class Material;

struct PaintTool {
  Handle<Object> color_paint_gui;
  Color color_paint_color{0.5f, 0.5f, 0.5f, 1};
  Handle<Object> color_paint_color_indicator, color_paint_pallete_rect, color_paint_r_slider, color_paint_g_slider,
      color_paint_b_slider, used_colors_list, used_color_button_template;
  Handle<Animator> color_paint_palette_anim;
  std::vector<std::shared_ptr<Material>> paint_materials;
  std::vector<Handle<Object>> used_colors;
  std::shared_ptr<Texture> palette_texture;

  /// Finds paint mode's screen, its palette and its used-colours list below the controller.
  void LookUp(ScreenLookup& root);
};

}  // namespace bm
