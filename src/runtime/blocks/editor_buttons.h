#pragma once
// Two small screen buttons of the controls editor: the button that follows a sensor block while the
// controls are edited (`sensor_config_butoon`) and one icon choice (`ico_custom_button`). Both work
// the controller through operations by name, so the runtime does not depend on the editor.

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace bm {

class custom_button;

class sensor_config_butoon : public Component {
 public:
  /// The sensor's own control.
  Handle<custom_button> cb;
  bool ready = false;

  void Start() override;
  /// Binds the button to the sensor's control.
  void Init(custom_button* c);
  /// The click: the controller picks the sensor's control for editing. Nothing before Init.
  void Click();
};

class ico_custom_button : public Component {
 public:
  int ico_index = 0;
  /// "create" (choosing the icon of a new control) or "edit" (of the control being edited).
  std::string state = "create";

  void Start() override;
  /// The click: the controller's CustomControlsCreateChoseIco or ChoseButtonIco with the index.
  void Click();
};

}  // namespace bm
