#pragma once
// Placement's state: the preview of the block about to be placed and the looks of blocks.

#include <string>

#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class ScreenLookup;

struct PlacementTool {
  Handle<Object> object_preview;
  Handle<Object> preview_modifier_gui;
  unsigned anhors_layer = 1u << 8;  ///< mask of the anchors layer
  std::string allow_preview_material = "preview_allow", disallow_preview_material = "preview_disallow";
  bool can_build = true;
  Color standard_color{0.85f, 0.85f, 0.85f, 1};

  /// Finds the preview toolbar below the controller.
  void LookUp(ScreenLookup& root);
};

}  // namespace bm
