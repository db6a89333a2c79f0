#pragma once
// The custom controls editor: making a creation's own controls (push buttons, switches, sliders, or
// keyboard keys) and binding them to its drivable blocks with a direction each. It sits on the editor
// controller's object (attached when the controller wakes) and works on the creation being edited; its
// screens bind their buttons to the controller's operations by name, which reach it from there.
//
//   controls_editor* e = controls_editor::Of(ctl);
//   e->GoToButtonCreation();   // the place of a new push button, then its blocks, then directions

#include <memory>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class Material;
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
      control_setup_edit_chosing_objs, control_setup_edit_change_objs_dirs;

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
  void CustomControlsCreateChoseIco(int index);
  void SaveCustomButton();
  void CloseButtonCreation();
  /// The remove panel: every control laid out; pressing one removes it.
  void GoToRemoveButton();
  void CloseRemoveButtons();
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

  // Mode handlers.
  void PCInputWaitButtonForCreate();
  void ButtonPosInput();
  void CreateButtonPickObjInput();
  void ChangeDirectionsInput();

 private:
  constructor& ctl();
  void LookUpScreens();
};

}  // namespace bm
