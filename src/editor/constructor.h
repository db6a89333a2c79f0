#pragma once
// The editor controller: the one long-lived object of the game scene and the façade its screens bind
// to. It holds the mode string `state` and runs the input handler of the current mode every frame.
// Each tool keeps its state in a struct of its own header (catalogue_tool.h ... play_tool.h), looks up
// its own screens, and registers its operations, fields and mode handlers in its own source file
// (constructor_<tool>.cpp). Tools above the editor (src/tools/) attach their own components to the
// controller through RegisterTool and bind their operations to it by name.
//
//   SwitchScreen({building_gui}, {color_paint_gui}, "color_paint", Gesture::Spent);

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "editor/catalogue_tool.h"
#include "editor/creations_tool.h"
#include "editor/library_tool.h"
#include "editor/paint_tool.h"
#include "editor/placement_tool.h"
#include "editor/play_tool.h"
#include "editor/screen_lookup.h"
#include "editor/settings_tool.h"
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
struct ConstructionBlock;
struct ConstructionSave;
struct World;
struct Image;

enum class SoundType { create = 0, delete_ = 1, click = 2, allert = 3 };

/// What a screen switch does to the gesture in progress: kept, or spent (its end is no tap in the
/// new mode).
enum class Gesture { Kept, Spent };

/// The places of the mode handlers in a frame; a handler that switches the mode lets a later one run
/// in the same frame. Gaps leave room for the modes of later tools.
namespace mode_order {
inline constexpr int kKeyForControl = 100;      ///< create_pc_button_input
inline constexpr int kNewCreation = 200;        ///< create_new_creation
inline constexpr int kModifyPreview = 300;      ///< modify_preview
inline constexpr int kBuilding = 400;           ///< building
inline constexpr int kDeleting = 500;           ///< deleting
inline constexpr int kControlPlace = 600;       ///< create_button_pos
inline constexpr int kControlBlocks = 700;      ///< create_button_objs
inline constexpr int kControlDirections = 800;  ///< change_directions
inline constexpr int kFocus = 900;              ///< focus
inline constexpr int kColorPaint = 1000;        ///< color_paint
inline constexpr int kCorrectingSelect = 1100;  ///< correcting_select_obj
inline constexpr int kCorrectionMove = 1200;    ///< correction_move
}  // namespace mode_order

class constructor : public Component,
                    public CatalogueTool,
                    public SettingsTool,
                    public PlacementTool,
                    public CreationsTool,
                    public PaintTool,
                    public LibraryTool,
                    public PlayTool {
 public:
  constructor();
  ~constructor() override;

  // ---- modes ----
  std::string state = "wait";
  Handle<creation> cur_creation;
  bool touch_moved = false;
  bool gizmo_moved = false;  ///< the move/turn gizmo is being dragged: the camera ignores input
#ifdef BRICKMOOR_PC_INPUT
  bool is_pc_input = true;
#else
  bool is_pc_input = false;
#endif
  Handle<Animator> anim;

  // Collaborators, bound at start.
  Handle<cloud_save> cloud;
  Handle<localizator> loc;
  Handle<audio_man> aud;
  Handle<orbit_cam> cam_control;

  // The screens most tools come and go from.
  Handle<Object> creations_gui, constructor_gui, building_gui;
  /// Every screen path looked up at start, and those the scene lacks (each one also a log line).
  std::vector<std::string> screen_paths, missing_screens;

  using ModeHandler = std::function<void(constructor&)>;
  /// Runs `handler` every frame in which `state` is `mode`, at its place `order` (see mode_order).
  /// Call it from a BM_REGISTER block of the tool that owns the mode.
  static void RegisterMode(int order, std::string mode, ModeHandler handler);
  /// Tools above the editor attach themselves: `attach` runs in the controller's Awake (it typically
  /// adds the tool's component to the controller's object). Call it from a BM_REGISTER block.
  static void RegisterTool(std::string name, std::function<void(constructor&)> attach);

  // Hooks.
  void Awake() override;
  void Start() override;
  void Update(float dt) override;
  void OnDestroy() override;

  // [modes]
  /// True in the frame in which a single-finger tap ends outside the interface.
  bool GetOneTouch();
  /// Runs `op` with the mouse position when the primary button went down off the interface, and with
  /// the touch position (z = 0) when a tap ended.
  void PointerHandler(const std::function<void(Vec3)>& op);
  void PlaySound(SoundType type);
  /// Shows or hides a screen as a whole.
  static void Show(const Handle<Object>& screen, bool show);
  /// Leaves screens for others: hides `hide`, shows `show`, enters `mode` (when given), spends the
  /// gesture when asked, and plays `sound`.
  void SwitchScreen(std::initializer_list<Handle<Object>> hide, std::initializer_list<Handle<Object>> show,
                    const char* mode = nullptr, Gesture gesture = Gesture::Kept, SoundType sound = SoundType::click);

  // [catalogue]
  void LoadAllObjs();
  void OpenCategory(int i);
  void OnCategory();
  void SelectObj(int i);
  void UnlockHiddenObject(const std::string& name);
  void ShowHiddenObject(int index);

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
  /// The camera glides back over the creations (the creations screen's "my creations").
  void ResetCreationsView();
  /// Asks, then leaves the game for the start scene.
  void ToMainMenu();
  void ToMainMenuOk();
  void ToMainMenuCansel();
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
  /// Reads a construction file into the current creation. False if the file is there but unreadable.
  bool LoadFile(const std::filesystem::path& file);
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
  /// Loads a world file (a row of the list, by the path it was listed from) and closes the list.
  void LoadWorldFile(const std::filesystem::path& file);
  void FullWorld(const World& world);
  void ClearWorld();
  void RemoveWorldSave(const std::string& name);
  /// Loads the save at once into an empty creation; over blocks, asks first.
  void AskLoadCreation(const std::string& name);
  void LoadCreationOk();
  void LoadCreationCansel();
  /// Asks before the row's save (a construction or a world) is deleted.
  void AskDeleteSave(Object* row);
  void DeleteSaveOk();
  void DeleteSaveCansel();
  /// The short "Saved" notice, hidden again after a moment.
  void ShowSavedNotice();
  void ShowSaveFailed();
  void CloseSaveFailed();
  /// Sets the building screen's title to the current creation's name.
  void ShowCreationName();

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
  /// Lists the keys of the current creation's keyboard controls (desktop only).
  void FillKeyLegend();
  /// Shows or hides the key legend; the choice is kept ("KeyLegend").
  void ToggleKeyLegend();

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

  // Mode handlers.
  void CreateNewCreationInput();
  void ModifyPreviewInput();
  void Building();
  void Deleting();
  void FocusInput();
  void ApplyColorToIndicator();
  void ColorPaintInput();

 private:
  void LookUpScreens();
  void SaveUnderTempName();
  void SaveWorldAndSay();
  void RebuildWhenGone(creation* cr, std::shared_ptr<const ConstructionSave> cs, std::vector<Handle<Object>> old);
  void BindCollaborators();
  void CountStartForRating();
  void Dispatch();
};

}  // namespace bm
