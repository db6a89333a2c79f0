#pragma once
// The settings window's state: its toggles, the frame-rate counter, the sky and fog of day and night,
// the outward addresses and the rating prompt.

#include <string>

#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class ScreenLookup;

struct SettingsTool {
  Handle<Object> settings_window_root, rate_game_gui;
  Handle<Object> music_toggle, autosave_toggle, FPS_counter_toggle, night_toggle;
  Handle<Object> fps_counter;
  Handle<Object> addetive_panel;
  Color fog_color_day{0.70f, 0.80f, 0.92f, 1}, fog_color_night{0.05f, 0.07f, 0.14f, 1};
  float fog_density_day = 0.004f, fog_density_night = 0.012f;
  std::string guide_url_key = "guide", share_url_key = "store", message_url_key = "contact";

  /// Finds the settings window, its toggles, the counter and the rating prompt below the controller.
  void LookUp(ScreenLookup& root);
};

}  // namespace bm
