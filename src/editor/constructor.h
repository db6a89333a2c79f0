#pragma once
// The editor controller: the one long-lived object of the game scene. It holds the mode string
// `state` and runs the input handler of the current mode every frame, keeps the screens it looks up at
// start, and carries the operations of every editor tool. Each tool's operations live in a source file
// of their own (constructor_<tool>.cpp) next to the fields of this class that the tool owns.
//
// Index of the fields, by tool:
//   [modes]      state, touch_moved, is_pc_input, folders           constructor.cpp
//   [catalogue]  all_objs, obj_lists_scroll, cur_category, cur_obj  constructor_catalogue.cpp
//   [settings]   settings window, fps counter, sky and fog          constructor_settings.cpp
//   [placement]  preview, materials, standard colour                constructor_placement.cpp
//   [creations]  creations screen, delete and focus modes           constructor_creations.cpp
//   [paint]      paint colour, palette, used colours                constructor_paint.cpp
//   [library]    save and load of constructions and worlds          constructor_library.cpp
//   [play]       playing a creation: assembly, play panel, camera    constructor_play.cpp
//   [controls]   the creation's own controls and their blocks        constructor_controls.cpp

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/texture.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"
#include "platform/scene/template.h"

namespace bm {

class Animator;
class audio_man;
class cloud_save;
class creation;
class localizator;
class orbit_cam;
class obj_info;
class Material;
class custom_button;
enum class KeyCode : int;
struct ConstructionBlock;
struct ConstructionSave;
struct World;
struct Image;

enum class SoundType { create = 0, delete_ = 1, click = 2, allert = 3 };

class constructor : public Component {
 public:
  constructor();
  ~constructor() override;

  // ---- [modes] ----
  std::string state = "wait";
  Object* cur_obj = nullptr;            ///< the selected catalogue template
  Handle<creation> cur_creation;
  Handle<Object> object_preview;
  bool touch_moved = false;
  bool gizmo_moved = false;  ///< the move/turn gizmo is being dragged: the camera ignores input
#ifdef BRICKMOOR_PC_INPUT
  bool is_pc_input = true;
#else
  bool is_pc_input = false;
#endif
  std::string save_folder_name = "saves";
  std::string save_world_folder_name = "worlds";
  Handle<Animator> anim;

  // Collaborators, bound at start.
  Handle<cloud_save> cloud;
  Handle<localizator> loc;
  Handle<audio_man> aud;
  Handle<orbit_cam> cam_control;

  // Screens, looked up at start (see LookUpScreens).
  Handle<Object> creations_gui, create_new_creation_gui, create_new_creation_static_toggle,
      creation_edit_control_gui, remove_creation_q_gui, constructor_gui, building_gui, preview_modifier_gui,
      deleting_gui, delete_all_gui, focus_gui, color_paint_gui, correcting_gui, controls_editor_gui,
      settings_window_root, fps_counter_root, play_controls_gui, creation_init_shade, save_load_gui,
      database_gui, dynamic_link_root, rate_game_gui;

  // ---- [catalogue] ----
  std::vector<Object*> all_objs;
  std::vector<Handle<Object>> obj_lists_scroll;  ///< 0 categories, 1 cubes … 7 lights
  Handle<Object> categories_back_button;
  int cur_category = 0;
  Handle<Object> obj_select_button_template;     ///< entry template, given by the scene

  // ---- [settings] ----
  Handle<Object> music_toggle, autosave_toggle, FPS_counter_toggle, night_toggle;
  Handle<Object> fps_counter;
  Handle<Object> addetive_panel;
  Color fog_color_day{0.70f, 0.80f, 0.92f, 1}, fog_color_night{0.05f, 0.07f, 0.14f, 1};
  float fog_density_day = 0.004f, fog_density_night = 0.012f;
  std::string guide_url_key = "guide", share_url_key = "store", message_url_key = "contact";

  // ---- [placement] ----
  unsigned anhors_layer = 1u << 8;  ///< mask of the anchors layer
  std::string allow_preview_material = "preview_allow", disallow_preview_material = "preview_disallow";
  bool can_build = true;
  Color standard_color{0.85f, 0.85f, 0.85f, 1};

  // ---- [creations] ----
  std::string creation_template = "creation", creature_preview_template = "creation_preview";
  Handle<Object> creation_button_template;  ///< the floating button, given by the scene
  Handle<Object> creature_preview;
  bool new_creation_static = false;
  struct RendererInfo {
    Handle<Component> rend;  ///< a MeshRenderer
    Color col;
  };
  struct PaintedObjInfo {
    Handle<obj_info> obj;
    std::vector<RendererInfo> rends;
  };
  std::vector<Handle<obj_info>> deleting_list;
  std::vector<PaintedObjInfo> deleting_painted_objs;

  // ---- [paint] ----
  Color color_paint_color{0.5f, 0.5f, 0.5f, 1};
  Handle<Object> color_paint_color_indicator, color_paint_pallete_rect, color_paint_r_slider,
      color_paint_g_slider, color_paint_b_slider, used_colors_list, used_color_button_template;
  Handle<Animator> color_paint_palette_anim;
  std::vector<std::shared_ptr<Material>> paint_materials;
  std::vector<Handle<Object>> used_colors;
  std::shared_ptr<Texture> palette_texture;

  // ---- [play] ----
  Handle<Object> creation_controls_root, cam_lock_button;  ///< the button's "icon" label shows the lock

  // ---- [controls] ----
  Handle<custom_button> temp_button;
  std::vector<Handle<Object>> controled_objs_temp;
  struct PaintedObject {
    Handle<Object> obj;
    std::shared_ptr<Material> original_material;
  };
  std::vector<PaintedObject> painted_objs_material_colors;
  unsigned up_layer_render = 1u << 10, default_layer_render = 1u << 0;  ///< highlight / default layers
  Handle<Object> control_setup_main_window, control_setup_create_button, control_setup_create_position,
      control_setup_create_pc_input, control_setup_create_chosing_objs, control_setup_create_objs_dirs,
      control_setup_create_chose_ico, control_setup_delete_button, control_setup_delete_key_list_root,
      control_setup_edit_button, control_setup_edit_chose_button, control_setup_edit_keys_list_root,
      control_setup_edit_chose_editor, control_setup_edit_cange_button_pos, control_setup_edit_chosing_objs,
      control_setup_edit_change_objs_dirs;

  // ---- [library] ----
  std::string temp_save_name, temp_world_name;
  Handle<Object> save_input, save_root, save_window, save_allready_name, load_root, load_list_window,
      load_list, load_no_saves_window, load_creation_button;
  Handle<Object> save_world_input, save_world_root, save_world_window, save_world_allready_name,
      load_world_root, load_world_list_window, load_world_list, load_world_no_saves,
      load_world_button_template;

  // Hooks.
  void Awake() override;
  void Start() override;
  void Update(float dt) override;

  // [modes]
  /// True in the frame in which a single-finger tap ends outside the interface.
  bool GetOneTouch();
  /// Runs `op` with the mouse position when the primary button went down off the interface, and with
  /// the touch position (z = 0) when a tap ended.
  void PointerHandler(const std::function<void(Vec3)>& op);
  void PlaySound(SoundType type);
  /// Shows or hides a screen as a whole.
  static void Show(const Handle<Object>& screen, bool show);

  // [catalogue]
  void LoadAllObjs();
  void OpenCategory(int i);
  void OnCategory();
  void SelectObj(int i);
  void UnlockHiddenObject(const std::string& name);
  void ShowHiddenObject(int index);
  const TemplateStore& catalogue() const { return catalogue_; }

  // [settings]
  void OpenSettings();
  void CloseSettings();
  void OnOffMusic(bool b);
  void SetAutosave(bool b);
  void SetFPSCounter(bool b);
  void SetNight(bool b);
  void LoadSettings();
  void OpenAddetivePanel();
  void CloseAddetivePanel();
  void OpenGuide();
  void Share();
  void WriteMessage();
  void ApplyFont();
  void OpenLanguageWindow();
  /// The rating prompt's answers: rate now (the store page), later (again on the third start from
  /// now), or close it for good.
  void RateGame();
  void RateLater();
  void RateCancel();

  // [placement]
  void CreateObjectPreview(Vec3 screen);
  void RenewPreviewPosition(Vec3 screen);
  void RotatePreview(Vec3 angles);
  void CreateObjectHelper();
  void CanselCreateObject();
  void AllowCreateObject(bool a);
  void PaintPreview(Object* o, bool allow);
  void CreateColliderForPreview(Object* o, bool create_body);
  /// Makes a block of the selected template on `cr`: a new one at the preview's pose (no record), or
  /// one rebuilt from its record.
  Object* CreateObject(creation* cr, const std::shared_ptr<ConstructionBlock>& record);

  // [creations]
  /// Gives every creation of the scene its floating button.
  void FindAllCreations();
  void CreateButtonForCreation(creation* cr);
  void CreateNewCreationOpen();
  void CreateNewCreationPreview(Vec3 screen);
  void MoveCreaturePreviewUp();
  void MoveCreaturePreviewDown();
  void NewCreationStatic(bool b);
  void CreateNewCreationCreate();
  void CreateNewCteationClose();
  void RemoveCreation(creation* cr);
  void RemoveCreationOk();
  void RemoveCreationCansel();
  void SelectCreationForEdit(creation* cr);
  void EditCreation();
  void CanselSelectCreationForEdit();
  void CanselSelectCreation();
  void ControlCreation();
  void ExitFromBuilding();
  /// Rebuilds a creation from a record (blocks at the end of the frame, once the old ones are gone).
  void CreateCreation(creation* cr, std::shared_ptr<const ConstructionSave> record);
  void ClearEditButtons();
  void GoToDeleteMode();
  void SelectForDelete(Vec3 screen);
  void DeleteSelected();
  void DeleteAll();
  void DeleteAllOk();
  void DeleteAllCansel();
  void CloseDeleteMode();
  void OpenFocusGUI();
  void SetCamFocus(Vec3 screen);
  void ResetFocus();
  void CloseFocusGUI();

  // [library]
  void SaveConstruction();
  void SaveNameInput(const std::string& s);
  void SaveConstructionOk();
  void SaveResaveExistName();
  void SaveConstructionCansel();
  /// Writes the current creation's record to saves/N/N.qm2; false (and a log line) if it failed.
  bool Save(const std::string& name);
  /// Writes folder/N/N.jpg from the scene camera; false only if the file could not be written.
  bool CaptureScreen(const std::string& name, const std::string& folder);
  /// The scene camera rendered off-screen at the screen's size (8-bit RGB).
  bool GetScreenShoot(Image& out);
  void AutosaveHelper();
  void LoadConstructions();
  void LoadConstructionList();
  void LoadNoSaves();
  void LoadNoSavesOk();
  void CloseLoadConstruction();
  void ClearConstructionList();
  void LoadCreation(const std::string& name);
  /// Reads saves/N/N.qm2 into the current creation. False if the file is there but unreadable.
  bool Load(const std::string& name);
  void RemoveSave(const std::string& name);
  void SaveWorldOpenInput();
  void SaveWorldInput(const std::string& n);
  void SaveWorldHelper();
  void SaveWorldAllreadySave();
  void SaveWorldClose();
  bool SaveWorld(const std::string& name);
  bool CheckWorldName(const std::string& name);
  void LoadWorldOpenList();
  void ScanForWorldSaves();
  void ClearWorldsList();
  void NoWorldSaves();
  void CloseLoadWorld();
  void LoadWorld(const std::string& name);
  void FullWorld(const World& world);
  void ClearWorld();
  void RemoveWorldSave(const std::string& name);

  // [play]
  /// The play action: assembles the current creation under the shade, then shows its controls.
  void InitCreation();
  void LoadCreationControls();
  void OpenCreationControls();
  void ClearCreationControls();
  void CamLockButton();
  void LockCam(bool l);
  void LeaveCreation();
  void ActivateMainCamera();
  void ShowInitShade(bool b);

  // [controls]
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

  // [paint]
  void OpenColorPaint();
  void CloseColorPaint();
  void GetObjectForPaint(Vec3 screen);
  void PaintColorObjectToColor(Object* o, Color c);
  std::shared_ptr<Material> GetMaterialForPaint(const std::shared_ptr<Material>& m, Color c);
  static bool CheckMaterial(const Material& a, const Material& b);
  static bool CheckColor(Color a, Color b);
  void ColorPaintColorR(float v);
  void ColorPaintSliderG(float v);
  void ColorPaintSliderB(float v);
  void ColorPaintBrightness(float v);
  void PickColor();
  void SetColor(Color c);
  void OpenClosePallete();
  void GetUsedColors();
  void ClearUsedColors();
  void AddUsedColor(Color c);
  bool CheckUsedColor(Color c) const;
  void HideJoints(bool show);

  // The mode handlers of later tools; each tool file defines its own.
  void PCInputWaitButtonForCreate();
  void CreateNewCreationInput();
  void PaintInput();
  void ModifyPreviewInput();
  void Building();
  void Deleting();
  void ButtonPosInput();
  void CreateButtonPickObjInput();
  void ChangeDirectionsInput();
  void FocusInput();
  void ApplyColorToIndicator();
  void ColorPaintInput();
  void CorrectingSelectObjInput() {}
  void CorrectionMoveRoot() {}

 private:
  void LookUpScreens();
  void SaveUnderTempName();
  void RebuildWhenGone(creation* cr, std::shared_ptr<const ConstructionSave> cs, std::vector<Handle<Object>> old);
  void BindCollaborators();
  void CountStartForRating();
  void Dispatch();
  TemplateStore catalogue_;
};

}  // namespace bm
