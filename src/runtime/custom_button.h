#pragma once
// The live controls of a creation. A `custom_button` is one control made from a CustomButtonData record
// (shared with the creation's record, never copied): an on-screen push button, switch or slider, the
// keyboard key bound to it, or the control of a sensor block. Pressing sends "Move" with each target's
// direction to the target block, releasing sends "Stop"; a slider sends "Move" with direction × value.
//
//   LoadCustomButtonsToRect(*cr, controls_root, "move", is_pc_input);   // the play panel

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "storage/records.h"

namespace bm {

class Texture;
class creation;
namespace ui {
class Image;
class Text;
}  // namespace ui

class custom_button : public Component {
 public:
  /// The control's record, shared with the creation's; a fresh empty one until the control is built.
  std::shared_ptr<CustomButtonData> button_data = std::make_shared<CustomButtonData>();
  /// "move" while playing; "wait", "edit" and "delete" in the controls editor.
  std::string button_state = "wait";
  /// Background image, the child "ico" image, the child "key" label and the child "switch_on" (the lit
  /// indicator). Not looked up for a sensor or a slider.
  Handle<ui::Image> img, ico;
  Handle<ui::Text> key_ico;
  Handle<Object> switch_on;
  /// The sensor_button beside it on a sensor block (sensor blocks arrive later; none until then).
  Handle<Component> sb;

  /// What a click on a control does in the controls editor's lists: picked for editing ("edit") or
  /// removed ("delete"). Set by the controls editor; unset, the click does nothing.
  static std::function<void(custom_button&)> on_pick_for_edit;
  static std::function<void(custom_button&)> on_pick_for_remove;

  void Update(float dt) override;

  /// The creation whose blocks the control drives; its targets are found there by identity.
  Handle<creation> owner;

  /// Builds the control: state `s`, targets found in creation `c` by identity; with keyboard input a
  /// plain button or switch hides its icon (and in "move" its background) and shows its key's name
  /// only outside "move".
  void Init(const std::string& s, creation* c, bool is_pc);
  /// Shows the icon of that index of ControlIcons() on the child "ico" (a plain mark for none).
  void ShowIcon(int index);
  /// The press: a switch toggles its targets on or off; a button switches them on. Only in "move".
  void Move();
  /// The release: a button switches its targets off. Only in "move"; a switch ignores it.
  void Stop();
  /// The slider's value changed: every found target receives "Move" with direction × f.
  void SliderMove(float f);
  /// "Move" with its direction to every found target; the lit indicator is shown.
  void OnObjects();
  /// "Stop" to every found target; the lit indicator is hidden.
  void OffObjects();
  /// The click in the controls editor ("edit": pick for editing; "delete": remove).
  void Action();
  /// The live block a target names, found in the owner's index when asked (null once it is gone).
  Object* TargetObject(const CustomButtonTarget& t) const;

 private:
  bool is_plain() const { return !button_data->is_sensor && !button_data->is_slider; }
  /// False for a key played from the keyboard: it has no place on the screen, so no lit marker.
  bool on_screen_ = true;
};

/// The icons offered for buttons and switches, by a control's `ico_index`: the pictures listed in
/// assets/textures/icons/list.txt, loaded once. Empty (and a log line) when the list is missing.
const std::vector<std::shared_ptr<Texture>>& ControlIcons();

/// How the on-screen controls look; sizes in canvas units.
struct ControlLook {
  /// Icons of buttons and switches by ico_index (an index without a texture shows a plain icon).
  std::vector<std::shared_ptr<Texture>> icons = ControlIcons();
  float button_size = 110;
  float slider_length = 320, slider_thickness = 70;
  /// The range of a slider; it starts at 0 (idle).
  float slider_min = -1, slider_max = 1;
};

/// Lays the creation's controls into `panel` in list order: each non-sensor record becomes a control
/// named by its index, its centre at (pos_x, pos_y) from the panel's pivot, bound to the record and
/// initialised with `state`, the creation (targets) and `is_pc`. Sensor records are not laid out here.
/// Returns the controls made.
std::vector<custom_button*> LoadCustomButtonsToRect(creation& c, Object* panel, const std::string& state, bool is_pc,
                                                    const ControlLook& look = {});
/// One control of record `d` under `panel`, named `name`, at (pos_x, pos_y) from the panel's pivot.
custom_button* MakeCustomButton(creation& c, Object* panel, const std::shared_ptr<CustomButtonData>& d,
                                const std::string& name, const std::string& state, bool is_pc,
                                const ControlLook& look = {});
/// Destroys every control and every sensor edit button found under `panel` (at the end of the frame).
void ClearRectFromButtons(Object* panel);

}  // namespace bm
