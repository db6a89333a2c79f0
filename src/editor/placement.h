#pragma once
// The pieces of placement that other tools share: the anchor under a screen point, a ray from the main
// camera, the preview's overlap watcher and the preview's two looks.

#include <memory>
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/math.h"

namespace bm {

class Material;
class Texture;
class Scene;
struct RaycastHit;

/// The game's anchors layer (see platform/scene/layers.cpp).
constexpr int kAnchorsLayer = 8;
/// The "joints" layer: renderers on it keep their look when a block is painted.
constexpr int kJointsLayer = 9;

/// The anchor object hit by the main camera's ray through a screen point (anchors layer only, 1000
/// units), or nullptr.
Object* HitAnchor(Scene& scene, Vec3 screen, unsigned anchors_mask);
/// The main camera's ray through a screen point against every solid that rays hit (triggers are passed).
bool RayFromScreen(Scene& scene, Vec3 screen, float max_distance, RaycastHit& hit);
/// The preview material of that name, made (and added to the library) on first use.
std::shared_ptr<Material> PreviewMaterial(const std::string& name, bool allow);

/// The paint palette: hues from left to right, from white at the top through the full colour to black
/// at the bottom, with a grey strip along the right edge. A readable CPU texture.
std::shared_ptr<Texture> MakePaletteTexture(int width = 256, int height = 128);

/// Watches the preview's pose; 0.1 s after each change it tells the controller whether anything solid
/// stayed inside the preview's triggers meanwhile.
class objectpreview : public Component {
 public:
  static constexpr float kCheckDelay = 0.1f;
  Vec3 pos;
  Quat rot = Quat::Identity();
  bool colided = true;

  void Start() override;
  void Update(float dt) override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerStay(Collider& other) override;

 private:
  bool checked_once_ = false;  // the first frame always counts as a change
};

/// A button of the preview toolbar: turns the preview by `angles` (Euler degrees, about its own axes).
class rotate_preview_button : public Component {
 public:
  Vec3 angles;
  void Click();
};

}  // namespace bm
