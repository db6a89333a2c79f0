// Play mode: the play action (automatic save, assembly under the shade, the play panel), replaying an
// assembled creation, the camera lock and leaving.

#include "editor/constructor.h"
#include "editor/orbit_cam.h"
#include "editor/ui_glue.h"
#include "platform/app/scheduler.h"
#include "platform/io/settings.h"
#include "platform/render/camera.h"
#include "platform/scene/scene.h"
#include "model/creation.h"
#include "runtime/custom_button.h"

namespace bm {

namespace {
constexpr float kPlayEntryDelay = 0.1f;
}

void constructor::InitCreation() {
  creation* cr = cur_creation.Get();
  if (!cr) return;
  ShowInitShade(true);
  Handle<creation> target = cr;
  // The shade is drawn first; the work happens a moment later under it.
  Scheduler::Current().After(kPlayEntryDelay, [this, target] {
    creation* c = target.Get();
    if (!c) {
      ShowInitShade(false);
      return;
    }
    if (GetUiToggle(autosave_toggle.Get())) AutosaveHelper();
    c->InitCreation();  // the blocks become bodies joined by joints
    OpenCreationControls();
    LoadCreationControls();
    LockCam(true);
    PlaySound(SoundType::click);
    ShowInitShade(false);
  }, this);
}

void constructor::ControlCreation() {
  Show(creation_edit_control_gui, false);
  Show(creations_gui, false);
  Show(play_controls_gui, true);
  LoadCreationControls();
  PlaySound(SoundType::click);
}

void constructor::LoadCreationControls() {
  creation* cr = cur_creation.Get();
  Object* root = creation_controls_root.Get();
  if (!cr || !root) return;
  LoadCustomButtonsToRect(*cr, root, "move", is_pc_input);
}

void constructor::OpenCreationControls() {
  Show(constructor_gui, false);
  Show(play_controls_gui, true);
  state = "wait";
  PlaySound(SoundType::click);
}

void constructor::ClearCreationControls() {
  Object* root = creation_controls_root.Get();
  if (!root) return;
  for (size_t i = root->child_count(); i-- > 0;) scene()->Destroy(root->child(i));
}

void constructor::CamLockButton() {
  orbit_cam* cam = cam_control.Get();
  LockCam(!(cam && cam->folow));
  PlaySound(SoundType::click);
}

void constructor::LockCam(bool l) {
  orbit_cam* cam = cam_control.Get();
  creation* cr = cur_creation.Get();
  if (cam) cam->SetFolow(l && cr ? cr->root_cube_inst.Get() : nullptr, l && cr);
  if (Object* b = cam_lock_button.Get())
    if (Object* icon = b->Find("icon")) SetUiText(icon, l ? "◉" : "○");
}

void constructor::LeaveCreation() {
  temp_save_name.clear();
  ClearCreationControls();
  Show(play_controls_gui, false);
  Show(creations_gui, true);
  LockCam(false);
  ActivateMainCamera();
  PlaySound(SoundType::click);
}

void constructor::ActivateMainCamera() {
  for (Camera* c : scene()->FindObjectsOfType<Camera>(true)) c->set_enabled(false);
  // Camera blocks switch themselves off here once they exist.
  if (Object* main = scene()->FindWithTag("MainCamera"))
    for (Camera* c : main->GetComponentsInChildren<Camera>(true)) c->set_enabled(true);
}

void constructor::ShowInitShade(bool b) { Show(creation_init_shade, b); }

}  // namespace bm
