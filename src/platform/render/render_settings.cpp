#include "platform/render/render_settings.h"

#include "platform/scene/layers.h"

namespace bm {

SkyLook SkyLook::Day() { return {}; }

SkyLook SkyLook::Night() {
  SkyLook s;
  s.top = {0.03f, 0.045f, 0.11f, 1};
  s.horizon = {0.1f, 0.13f, 0.22f, 1};
  s.ground = {0.04f, 0.045f, 0.06f, 1};
  s.sun_color = {0.7f, 0.8f, 1.0f, 1};  // the moon: a cool light strong enough to see the land by
  s.sun_size = 1.6f;
  s.stars = 1;
  s.light_scale = 0.35f;
  s.ambient = 0.9f;
  s.clouds = {0.13f, 0.15f, 0.22f, 0.35f};
  s.exposure = 1.8f;  // the eye adapts: the night reads as dark blue, not black, and lamps stand out
  return s;
}

RenderSettings::RenderSettings() {
  int highlight = LayerFromName("highlight");
  if (highlight >= 0) overlay_layers = 1u << highlight;
}

void RenderSettings::SetNight(bool night) {
  night_ = night;
  sky = night ? night_sky : day_sky;
}

void Environment::Awake() { Apply(); }

void Environment::Apply() {
  if (!scene()) return;
  RenderSettings& s = RenderSettings::Of(*scene());
  s.day_sky = day_sky;
  s.night_sky = night_sky;
  s.SetNight(night);
  s.fog = fog;
  s.fog_color = fog_color;
  s.fog_density = fog_density;
  s.fog_end = fog_end;
  s.shadow_distance = shadow_distance;
  if (!overlay_layers.empty()) {
    s.overlay_layers = 0;
    for (const std::string& name : overlay_layers) {
      int layer = LayerFromName(name);
      if (layer >= 0) s.overlay_layers |= 1u << layer;
    }
  }
}

}  // namespace bm
