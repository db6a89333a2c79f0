#pragma once
// Play mode's state: the play panel with the creation's controls, the camera lock and the shade shown
// while a creation is assembled.

#include "platform/scene/handle.h"

namespace bm {

class ScreenLookup;

struct PlayTool {
  Handle<Object> play_controls_gui, creation_init_shade;
  Handle<Object> creation_controls_root, cam_lock_button;  ///< the button's "icon" label shows the lock
  /// On the desktop, the legend of keys beside the play panel, its button, and its row template.
  Handle<Object> key_legend, key_legend_toggle, key_legend_row;

  /// Finds the play panel and the shade below the controller.
  void LookUp(ScreenLookup& root);
};

}  // namespace bm
