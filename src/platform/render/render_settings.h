#pragma once
// The scene's look: its sky (a day and a night look), exponential fog, ambient light, the layers drawn
// over everything else, and shadow range. One per scene (a scene service); a scene file sets it through
// an `Environment` component.

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/math.h"
#include "platform/scene/scene.h"

namespace bm {

/// How the sky looks: a vertical gradient, the sun (or moon) disc in the light's direction, stars.
struct SkyLook {
  Color top{0.32f, 0.55f, 0.9f, 1};
  Color horizon{0.75f, 0.85f, 0.95f, 1};
  Color ground{0.35f, 0.35f, 0.33f, 1};
  Color sun_color{1.0f, 0.97f, 0.85f, 1};
  float sun_size = 2.5f;         ///< degrees of the disc's radius
  float stars = 0;               ///< 0: none, 1: a clear night
  float light_scale = 1;         ///< multiplies the sun's light (a night look dims it)
  float ambient = 0.55f;         ///< strength of the sky's ambient light
  Color clouds{1, 1, 1, 0.45f};  ///< colour of the clouds, alpha: how much of the sky they cover (0: none)
  float exposure = 1;            ///< multiplies everything lit before the tone map (night: brighter)
  static SkyLook Day();
  static SkyLook Night();
};

class RenderSettings : public SceneService {
 public:
  RenderSettings();
  static RenderSettings& Of(Scene& scene) { return scene.Service<RenderSettings>(); }

  SkyLook sky = SkyLook::Day();
  SkyLook day_sky = SkyLook::Day();
  SkyLook night_sky = SkyLook::Night();
  bool fog = true;
  Color fog_color{0.75f, 0.85f, 0.95f, 1};
  float fog_density = 0.003f;  ///< the fog lets exp(−density × distance) of a surface's colour through
  /// Beyond this distance the fog hides everything, so the world's far edge melts into the sky's haze
  /// (0: only the density counts).
  float fog_end = 0;
  /// Layers drawn after everything else over a cleared depth, so they show through what is in front of
  /// them (the controls editor's highlight). Default: the layer named "highlight", if any.
  unsigned overlay_layers = 0;
  float shadow_distance = 80;  ///< shadows are drawn this far from the camera
  int shadow_resolution = 2048;
  /// Anisotropic filtering of textures (1: none; 0: automatic, none on a software rasteriser).
  float texture_anisotropy = 0;

  /// The fog seen from under water: thick and tinted, and the world's far edge no longer matters.
  Color underwater_fog_color{0.06f, 0.22f, 0.3f, 1};
  float underwater_fog_density = 0.05f;

  /// Switches between the day and the night sky.
  void SetNight(bool night);
  bool night() const { return night_; }
  /// Switches the camera's fog to the underwater one and back (the surface fog is kept meanwhile).
  void SetUnderwater(bool underwater) { underwater_ = underwater; }
  bool underwater() const { return underwater_; }

 private:
  bool night_ = false;
  bool underwater_ = false;
};

/// Sets its scene's RenderSettings when it wakes (how a scene file gives its sky and fog).
class Environment : public Component {
 public:
  SkyLook day_sky = SkyLook::Day();
  SkyLook night_sky = SkyLook::Night();
  bool night = false;
  bool fog = true;
  Color fog_color{0.75f, 0.85f, 0.95f, 1};
  float fog_density = 0.003f;
  float fog_end = 0;
  std::vector<std::string> overlay_layers;  ///< layer names; empty: keep the default
  float shadow_distance = 80;

  void Awake() override;
  /// Writes these values into the scene's RenderSettings.
  void Apply();
};

}  // namespace bm
