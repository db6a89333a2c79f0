#pragma once
// A camera block: each press of its control (the command rising above 0.1) switches the view to the
// camera below the block, or back to the main camera when it is the view already.

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace bm {

class Camera;
class Scene;

class custom_camera : public Component {
 public:
  /// This block's camera is the view.
  bool active_camera = false;
  /// The camera below the block (off until switched to).
  Handle<Camera> self_camera;
  /// The underwater effect below the block, if any (by its registered name).
  Handle<Component> ue;
  /// Armed for the next switch.
  bool can = false;

  void Awake() override;
  void Update(float dt) override;
  void SetEnable(bool b);
  /// The command of its control, every frame.
  void ActivateCamera(float d);
};

/// The main camera becomes the view again: every camera is switched off, every camera block too, and
/// the cameras of the object tagged "MainCamera" are switched on.
void ActivateMainCameraView(Scene& s);

}  // namespace bm
