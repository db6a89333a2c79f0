// Play mode: the play action (automatic save, assembly under the shade, the play panel), replaying an
// assembled creation, the camera lock and leaving.

#include "editor/constructor.h"
#include "editor/localizator.h"
#include "editor/orbit_cam.h"
#include "editor/ui_glue.h"
#include "model/creation.h"
#include "platform/app/scheduler.h"
#include "platform/input/input.h"
#include "platform/io/settings.h"
#include "platform/render/camera.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "runtime/custom_button.h"

namespace bm {

namespace {
// Takes the edited creation into play and back out. InitCreation raises a shade and, a moment
// later, saves if the autosave toggle is on, assembles the blocks, swaps the building screen for
// the play panel, fills its buttons and key legend, and sets the camera following. ControlCreation
// goes straight from the creations screen to the panel, with no save or assembly of its own.
// LeaveCreation empties the panel and gives the view back to the main camera.
constexpr float kPlayEntryDelay = 0.1f;
// The names of the kinds of control in the language tables.
constexpr int kPushButtonWord = 70, kSwitchWord = 71, kSliderWord = 72;
}  // namespace

void PlayTool::LookUp(ScreenLookup& root) {
  play_controls_gui = root.Find("controls");
  creation_init_shade = root.Find("creation_init_shade");
  creation_controls_root = root.Find("controls/controls_root");
  cam_lock_button = root.Find("controls/cam_folow");
  key_legend = root.Find("controls/key_legend");
  key_legend_toggle = root.Find("controls/key_legend_toggle");
  // The row template sits under templates, outside key_legend, so emptying the legend does not
  // destroy it.
  key_legend_row = root.Find("templates/key_legend_row");
}

void constructor::InitCreation() {
  creation* cr = cur_creation.Get();
  if (!cr) return;
  ShowInitShade(true);
  // The delayed call holds a handle, not the pointer: the creation may be gone by the time it
  // runs.
  Handle<creation> target = cr;
  // The shade is drawn first; the work happens a moment later under it.
  Scheduler::Current().After(
      kPlayEntryDelay,
      [this, target] {
        creation* c = target.Get();
        if (!c) {
          // The early way out must lower the shade too, or it would stay over the screen.
          ShowInitShade(false);
          return;
        }
        // Saving comes before assembly, while the blocks are not yet jointed bodies.
        if (GetUiToggle(autosave_toggle.Get())) AutosaveHelper();
        c->InitCreation();  // the blocks become bodies joined by joints
        OpenCreationControls();
        LoadCreationControls();
        LockCam(true);
        PlaySound(SoundType::click);
        ShowInitShade(false);
      },
      this);
}

void constructor::ControlCreation() {
  SwitchScreen({creation_edit_control_gui, creations_gui}, {play_controls_gui});
  LoadCreationControls();
}

void constructor::LoadCreationControls() {
  creation* cr = cur_creation.Get();
  Object* root = creation_controls_root.Get();
  if (!cr || !root) return;
  LoadCustomButtonsToRect(*cr, root, "move", is_pc_input);
  FillKeyLegend();
}

void constructor::FillKeyLegend() {
  Object* legend = key_legend.Get();
  Object* row_template = key_legend_row.Get();
  creation* cr = cur_creation.Get();
  if (!legend) return;
  // Runs from the last child down, so removing one cannot shift those still to visit: three rows
  // go as 2, 1, 0. The test precedes the decrement, so an empty legend ends at once.
  for (size_t i = legend->child_count(); i-- > 0;) scene()->Destroy(legend->child(i));
  int rows = 0;
  if (is_pc_input && cr && row_template) {
    localizator* l = loc.Get();
    for (const auto& d : cr->record().custom_buttons) {
      if (!d || d->is_sensor || d->keyboard_button == KeyCode::None) continue;
      Object* row = scene()->Instantiate(*row_template, legend);
      row->SetActive(true);
      SetUiText(row->Find("key"), std::string(KeyCodeName(d->keyboard_button)));
      // The slider flag wins: a button marked as both slider and switch gets word 72.
      int kind = d->is_slider ? kSliderWord : d->is_swith ? kSwitchWord : kPushButtonWord;
      SetUiText(row->Find("what"), l ? l->Word(kind) : std::string());
      ++rows;
    }
  }
  // Nothing to tell on a touch screen or for a creation without keys.
  Show(key_legend_toggle, rows > 0);
  // The legend counts as wanted until the player hides it; having no rows hides it without
  // touching the stored choice.
  Show(key_legend, rows > 0 && Settings::Get().GetInt("KeyLegend", 1) == 1);
}

void constructor::ToggleKeyLegend() {
  bool shown = !(key_legend && key_legend->active_self());
  Settings::Get().SetInt("KeyLegend", shown ? 1 : 0);
  Settings::Get().Save();
  Show(key_legend, shown);
  PlaySound(SoundType::click);
}

void constructor::OpenCreationControls() { SwitchScreen({constructor_gui}, {play_controls_gui}, "wait"); }

void constructor::ClearCreationControls() {
  Object* root = creation_controls_root.Get();
  if (!root) return;
  for (size_t i = root->child_count(); i-- > 0;) scene()->Destroy(root->child(i));
}

void constructor::CamLockButton() {
  orbit_cam* cam = cam_control.Get();
  // Without a camera this counts as unlocked, so the press asks for a lock.
  LockCam(!(cam && cam->folow));
  PlaySound(SoundType::click);
}

void constructor::LockCam(bool l) {
  orbit_cam* cam = cam_control.Get();
  creation* cr = cur_creation.Get();
  // A lock asked for with no current creation turns into an unlock: null target, false.
  if (cam) cam->SetFolow(l && cr ? cr->root_cube_inst.Get() : nullptr, l && cr);
  if (Object* b = cam_lock_button.Get())
    if (Object* icon = b->Find("icon")) SetUiText(icon, l ? "◉" : "○");
}

void constructor::LeaveCreation() {
  temp_save_name.clear();
  ClearCreationControls();
  // Only hides the legend; the KeyLegend setting stays, so the next play opens as the player left
  // it.
  Show(key_legend, false);
  SwitchScreen({play_controls_gui}, {creations_gui});
  LockCam(false);
  ActivateMainCamera();
}

void constructor::ActivateMainCamera() {
  // All cameras go off before the main ones go on; the other way round, this loop would switch
  // those off again.
  for (Camera* c : scene()->FindObjectsOfType<Camera>(true)) c->set_enabled(false);
  // Camera blocks switch themselves off here once they exist.
  if (Object* main = scene()->FindWithTag("MainCamera"))
    for (Camera* c : main->GetComponentsInChildren<Camera>(true)) c->set_enabled(true);
}

void constructor::ShowInitShade(bool b) { Show(creation_init_shade, b); }

BM_REGISTER(editor_play) {
  RegisterComponent<constructor>("constructor")
      .Operation("ControlCreation", &constructor::ControlCreation)
      .Operation("InitCreation", &constructor::InitCreation)
      .Operation("CamLockButton", &constructor::CamLockButton)
      .Operation("LeaveCreation", &constructor::LeaveCreation)
      .Operation("ToggleKeyLegend", &constructor::ToggleKeyLegend);
}

}  // namespace bm
