/*
 * Swaps the scene's fog as the camera crosses the water's height. Update compares the two heights
 * and calls SetFog only when the side differs from the one `flip` records, or when `known_` says
 * no side has been set yet. The fog lives in the scene's shared render settings, so SetFog saves
 * the normal values before it overwrites them.
 */
#include "runtime/water/underwater_effect.h"

#include "platform/render/camera.h"
#include "platform/render/render_settings.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "runtime/water/water_volume.h"

namespace bm {

void underwater_effect::Start() {
  if (!water_plane.Get())
    if (Scene* s = scene()) water_plane = s->FindWithTag(kWaterVolumeTag);
}

bool underwater_effect::Draws() const {
  Camera* c = object()->GetComponent<Camera>();
  // An object without a Camera counts as drawing, so the effect also works there.
  return !c || c->enabled();
}

void underwater_effect::SetFog(bool below) {
  RenderSettings& rs = RenderSettings::Of(*scene());
  // Above water, the scene's fog is the normal one: keep it to come back to.
  if (flip || !known_) {
    // This must come before the writes below, which replace the same two settings.
    normal_color = rs.fog_color;
    normal_distanse = rs.fog_density;
  }
  flip = !below;
  rs.fog_color = below ? underwater_color : normal_color;
  rs.fog_density = below ? underwater_distanse : normal_distanse;
  known_ = true;
}

void underwater_effect::Update(float /*dt*/) {
  Object* w = water_plane.Get();
  if (!w || !scene()) return;
  if (!Draws()) {
    // Forgetting the side makes the first frame after the camera is back on set the fog again,
    // even if no crossing happened.
    known_ = false;
    return;
  }
  bool below = object()->position().y < w->position().y;
  // flip set: the above-water fog is the one in the scene.
  if (!known_ || below == flip) SetFog(below);
}

BM_REGISTER(runtime_underwater_effect) {
  RegisterComponent<underwater_effect>("underwater_effect")
      .Field("water_plane", &underwater_effect::water_plane)
      .Field("normal_color", &underwater_effect::normal_color)
      .Field("normal_distanse", &underwater_effect::normal_distanse)
      .Field("underwater_color", &underwater_effect::underwater_color)
      .Field("underwater_distanse", &underwater_effect::underwater_distanse)
      .Field("flip", &underwater_effect::flip);
}

}  // namespace bm
