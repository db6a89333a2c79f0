#pragma once
// The custom controls editor: making a creation's own controls (push buttons, switches, sliders, or
// keyboard keys) and binding them to its drivable blocks with a direction each. It sits on the editor
// controller's object (attached when the controller wakes) and works on the creation being edited; its
// screens bind their buttons to the controller's operations by name, which reach it from there.
//
//   controls_editor* e = controls_editor::Of(ctl);
//   e->GoToButtonCreation();   // the place of a new push button, then its blocks, then directions

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class Material;
class Texture;
class constructor;
class custom_button;
enum class KeyCode : int;

class controls_editor : public Component {
 public:
  Handle<custom_button> temp_button;  ///< the control being made or edited
  std::vector<Handle<Object>> controled_objs_temp;
  struct PaintedObject {
    Handle<Object> obj;
    std::shared_ptr<Material> original_material;
  };
  std::vector<PaintedObject> painted_objs_material_colors;
  unsigned up_layer_render = 1u << 10, default_layer_render = 1u << 0;  ///< highlight / default layers
  Handle<Object> controls_editor_gui, control_setup_main_window, control_setup_create_button,
      control_setup_create_position, control_setup_create_pc_input, control_setup_create_chosing_objs,
      control_setup_create_objs_dirs, control_setup_create_chose_ico, control_setup_delete_button,
      control_setup_delete_key_list_root, control_setup_edit_button, control_setup_edit_chose_button,
      control_setup_edit_keys_list_root, control_setup_edit_chose_editor, control_setup_edit_cange_button_pos,
      control_setup_edit_chosing_objs, control_setup_edit_change_objs_dirs, control_setup_create_icos_list,
      control_setup_edit_ico, control_setup_edit_icos_list, control_setup_remove_q;
  Handle<custom_button> pending_remove;  ///< the control the remove question is about
  /// The icons offered for buttons and switches, by index (a control's ico_index).
  std::vector<std::shared_ptr<Texture>> custom_buttons_icos;

  /// The controls editor of a controller (null before the controller woke).
  static controls_editor* Of(constructor& c);

  void Start() override;

  void GoToCustomControlsSetup();
  void CloseCustomControlsSetup();
  void GoToButtonCreation();
  void GoToSwitchCreation();
  void GoToHorizontalSliderCreation();
  void GoToVerticalSliderCreation();
  void CustomControlCreateButtonPos(bool is_swith, bool is_slider, bool slider_vertical);
  void ChoseButtonPos(Vec3 screen);
  void TestExistKeyInButtons(KeyCode key);
  void CustomControlCreateButtonPosEnd();
  /// Tints every drivable block of the creation (and its moving part) and lifts it to the highlight
  /// layer; with `restore`, gives every tinted block back its material and layer.
  void PaintJointsToColor(Color c, bool restore);
  void CustomControlCreateButtonObjs();
  void CreateButtonSelectObj(Vec3 screen);
  void CustomControlCreateButtonObjsEnd();
  void ShowDirsIndicators(bool show);
  void ChangeDirestion(Vec3 screen);
  void CustomControlCreateButtonObjsDirsEnd();
  /// Fills the icon list of the creation step (entries in state "create") and of the edit screen
  /// ("edit"): one entry a picture, in order. Done once at start.
  void FullListIcosCreate(const std::string& state);
  void FullListIcosEdit(const std::string& state);
  /// The icon of a new control chosen: it is saved and the creation closes.
  void CustomControlsCreateChoseIco(int index);
  void CustomControlCreateChoseIcoEnd();
  void SaveCustomButton();
  void CloseButtonCreation();
  /// The remove panel: every control laid out; pressing one asks whether to remove it.
  void GoToRemoveButton();
  void CloseRemoveButtons();
  /// Asks before removing the control (it cannot be brought back); the answer removes it or keeps it.
  void AskRemoveButton(custom_button* control);
  void RemoveButtonOk();
  void RemoveButtonCansel();
  /// Removes the control's record (that very record, first occurrence) and the control.
  void RemoveButton(custom_button* control);
  // Editing an existing control: pick it, then its place, its blocks or its directions.
  void EditCustomButton();
  void SelectButtonForEdit(custom_button* control);
  void CanselSelectButtonForEdit();
  void ExitFromButtonEditor();
  void EditorEditButtonPos();
  void CloseEditorButtonPos();
  void EditButtonObjects();
  void CloseEditButtonsObjects();
  void EditButtonDirections();
  void CloseButtonDirections();
  void EditButtonIco();
  void EditButtonIconClose();
  /// The edited control's icon chosen: shown on it at once; back to the chooser.
  void ChoseButtonIco(int index);
  /// The sensor block whose identity is `id` (the first found), or null.
  Object* FindSensorById(const std::string& id);

  // Mode handlers.
  void PCInputWaitButtonForCreate();
  void ButtonPosInput();
  void CreateButtonPickObjInput();
  void ChangeDirectionsInput();

 private:
  constructor& ctl();
  void LookUpScreens();
  void FillIconList(Object* list, const std::string& state);
  /// Edit buttons over the creation's sensor blocks, laid into `panel`: a press edits the sensor's control.
  void LayOutSensorButtons(Object* panel);
};

}  // namespace bm
