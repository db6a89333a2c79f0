#pragma once
// A sensor block: its own control (a `custom_button` beside it) is pressed while something crosses the
// ray from its eye along the block's forward direction. A plain sensor releases the control when the ray
// is clear; a switch sensor presses on every frame with a hit and keeps its state while clear.
//
// The control's record lives in the creation's controls, found by the block's identity
// (`sensor_obj_id`): a new sensor adds one, a rebuilt sensor takes its stored one back, and a removed
// sensor withdraws it.

#include <memory>

#include "platform/physics/physics_world.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace bm {

class LineRenderer;
class custom_button;
class creation;
struct CustomButtonData;

class sensor_button : public Component {
 public:
  Handle<custom_button> cb;
  /// The line drawn along the ray (the line renderer of the child "line", where the ray starts).
  Handle<LineRenderer> line;
  bool inited = false;
  RaycastHit hit;
  float ray_length = 1;
  bool is_switch = false;
  bool is_on = false;

  void Awake() override;
  void Start() override;
  void Update(float dt) override;
  void OnDestroy() override;
  /// Assembly: the control finds its targets below `root` and starts working.
  void Init(creation* root);

 private:
  /// Where the ray starts: the child "line", or the block itself.
  Object& Eye() const;
  void TakeRecord();
  bool taken_ = false;
};

}  // namespace bm
