// The custom controls editor: making a creation's own controls (push buttons, switches, sliders, or
// keyboard keys) and binding them to its drivable blocks with a direction each.

#include "editor/constructor.h"
#include "model/obj_info.h"
#include "editor/orbit_cam.h"
#include "editor/placement.h"
#include "editor/render_glue.h"
#include "editor/ui_glue.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/physics_world.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"
#include "model/creation.h"
#include "runtime/custom_button.h"
#include "runtime/joint.h"
#include "runtime/object_control.h"

namespace bm {

namespace {

// Picking casts a sphere of this radius rather than a thin ray, so a tap that just misses a small
// block or joint still finds it.
constexpr float kPickRadius = 0.3f;
constexpr float kPickDistance = 1000;
// In the pick step red marks a block the control could drive and green one it drives already.
constexpr Color kPickable{1, 0, 0, 1};
constexpr Color kPicked{0, 1, 0, 1};

// The layer of a mask: the index of its highest set bit (-1 for none).
int MaskToLayer(unsigned mask) {
  int layer = -1;
  // Later bits overwrite earlier ones, so a mask with bits 8 and 10 set gives 10. An empty mask
  // leaves -1, which callers must test before they pass the result to set_layer.
  for (int i = 0; i < 32; ++i)
    if (mask & (1u << i)) layer = i;
  return layer;
}

// Accepts a null object or one without a renderer and then does nothing. The colour goes through
// material(), while the restore in PaintJointsToColor puts back the shared_material it saved, so
// tint only objects that PaintJointsToColor has recorded first.
void Tint(Object* o, Color c) {
  if (auto* r = o ? o->GetComponent<MeshRenderer>() : nullptr) r->material().color = c;
}

}  // namespace

// Leaving "building" for "wait" keeps the building handler from acting on taps while the controls
// editor is open.
void constructor::GoToCustomControlsSetup() {
  Show(building_gui, false);
  Show(controls_editor_gui, true);
  Show(control_setup_main_window, true);
  state = "wait";
  PlaySound(SoundType::click);
}

// Puts the inner windows back to their starting arrangement, main window on and creation window
// off, so the next opening begins at the main window. Marking the touch as moved keeps the end of
// the gesture in progress from counting as a building tap, since GetOneTouch reports only unmoved
// touches.
void constructor::CloseCustomControlsSetup() {
  Show(building_gui, true);
  Show(controls_editor_gui, false);
  Show(control_setup_main_window, true);
  Show(control_setup_create_button, false);
  touch_moved = true;
  state = "building";
  PlaySound(SoundType::click);
}

// The three flags are switch, slider and vertical slider, in that order; a plain push button has
// none of them set.
void constructor::GoToButtonCreation() { CustomControlCreateButtonPos(false, false, false); }
void constructor::GoToSwitchCreation() { CustomControlCreateButtonPos(true, false, false); }
void constructor::GoToHorizontalSliderCreation() { CustomControlCreateButtonPos(false, true, false); }
void constructor::GoToVerticalSliderCreation() { CustomControlCreateButtonPos(false, true, true); }

// First step of the creation flow, which goes on through PosEnd, the block pick, the directions
// and the icon to SaveCustomButton. Each step works on the control held in temp_button. Without a
// current creation or a position panel it returns before it changes a screen or the mode.
void constructor::CustomControlCreateButtonPos(bool is_swith, bool is_slider, bool slider_vertical) {
  creation* cr = cur_creation.Get();
  Object* panel = control_setup_create_position.Get();
  if (!cr || !panel) return;
  Show(control_setup_main_window, false);
  Show(control_setup_create_button, true);
  // Keys on the desktop; on a touch screen the control is placed on the screen.
  bool keys = is_pc_input && !is_slider;
  Show(control_setup_create_pc_input, keys);
  Show(control_setup_create_position, !keys);
  // With is_pc_input a push button or switch waits for a key, while a slider is still placed on
  // the panel. Without is_pc_input all of them are placed.
  state = keys ? "create_pc_button_input" : "create_button_pos";

  // A fresh record that this flow hands to AddControl only in SaveCustomButton, at the very end.
  auto record = std::make_shared<CustomButtonData>();
  record->is_swith = is_swith;
  record->is_slider = is_slider;
  record->slider_vertical = slider_vertical;
  // The creation's controls as they stand, and the new one in green among them.
  LoadCustomButtonsToRect(*cr, panel, "wait", is_pc_input);
  custom_button* made = MakeCustomButton(*cr, panel, record, "new", "wait", false);
  if (!is_slider)
    if (auto* img = made->object()->GetComponent<ui::Image>()) img->color = {0, 1, 0, 1};
  temp_button = made;
  touch_moved = true;
  PlaySound(SoundType::click);
}

// Serves both a new control and the moving of an existing one, since EditorEditButtonPos enters
// the same mode.
void constructor::ButtonPosInput() { PointerHandler([this](Vec3 p) { ChoseButtonPos(p); }); }

// Moves the control to the tapped point and stays in the mode, so the player can tap again until
// the place suits. A point that cannot be converted to panel coordinates leaves the control where
// it was.
void constructor::ChoseButtonPos(Vec3 screen) {
  custom_button* b = temp_button.Get();
  Object* panel = control_setup_create_position.Get();
  if (!b || !panel) return;
  Vec2 local;
  if (!ScreenToRectLocal(panel, {screen.x, screen.y}, local)) return;
  SetUiAnchoredPosition(b->object(), local);
  // The record gets the same panel coordinates as the button on screen, so the two stay in step.
  if (creation* cr = cur_creation.Get()) cr->SetControlPlace(b->button_data, local.x, local.y);
  PlaySound(SoundType::click);
}

// Handles at most one key a frame. Both outcomes leave this step, so going on to a second key
// pressed in the same frame would act on a flow that has already moved on or closed.
void constructor::PCInputWaitButtonForCreate() {
  // The key table in ascending order; the first key that went down this frame wins.
  for (KeyCode k : AllKeyCodes()) {
    if (k == KeyCode::None || !Input::GetKeyDown(k)) continue;
    if (k == KeyCode::Escape) {
      CloseButtonCreation();
      return;
    }
    TestExistKeyInButtons(k);
    CustomControlCreateButtonPosEnd();
    return;
  }
}

// Gives the key to the control being made, or takes over the control that already has it. If a
// push button sits on a key and a new switch is started with that key, the existing record becomes
// a switch and keeps its targets, which the next step then shows in green. The switch flag must be
// read before button_data is replaced, or the record would only be given its own flag back.
void constructor::TestExistKeyInButtons(KeyCode key) {
  custom_button* b = temp_button.Get();
  creation* cr = cur_creation.Get();
  if (!b || !cr) return;
  for (const auto& record : cr->record().custom_buttons) {
    if (record && record->keyboard_button == key) {
      // That key already has a control: this flow edits its binding instead of making a second one.
      cr->SetControlSwitch(record, b->button_data->is_swith);
      b->button_data = record;
      return;
    }
  }
  cr->SetControlKey(b->button_data, key);
}

// Hides both input panels, because either the key prompt or the position panel may have been in
// use. The mode changes inside CustomControlCreateButtonObjs.
void constructor::CustomControlCreateButtonPosEnd() {
  Show(control_setup_create_position, false);
  Show(control_setup_create_pc_input, false);
  Show(control_setup_create_chosing_objs, true);
  CustomControlCreateButtonObjs();
  PlaySound(SoundType::click);
}

// Painting records each drivable block and its joint, colours them and lifts them to the up layer,
// where the sphere cast of CreateButtonSelectObj looks. Restoring ignores the colour and undoes
// this from the list. Paint and restore must alternate: a second painting would record tinted
// materials as originals. Restoring with an empty list does nothing, so closing paths may call it
// freely.
void constructor::PaintJointsToColor(Color c, bool restore) {
  int up = MaskToLayer(up_layer_render), down = MaskToLayer(default_layer_render);
  if (restore) {
    for (auto& p : painted_objs_material_colors) {
      Object* o = p.obj.Get();
      // The list holds handles, so an object destroyed since the painting is passed over.
      if (!o) continue;
      if (auto* r = o->GetComponent<MeshRenderer>()) r->shared_material = p.original_material;
      // The former layer is not recorded; restored objects go to the default layer whatever layer
      // they came from.
      if (down >= 0) o->set_layer(down);
    }
    painted_objs_material_colors.clear();
    return;
  }
  creation* cr = cur_creation.Get();
  if (!cr) return;
  auto mark = [&](Object* o) {
    auto* r = o->GetComponent<MeshRenderer>();
    // The original material is stored before material() is used for the tint; the other way round,
    // the restore could bring back the tinted one.
    painted_objs_material_colors.push_back({o, r ? r->shared_material : nullptr});
    if (r) {
      r->material().color = c;
      if (up >= 0) o->set_layer(up);
    }
  };
  for (object_control* oc : cr->object()->GetComponentsInChildren<object_control>()) {
    mark(oc->object());
    if (joint* j = oc->object()->GetComponentInChildren<joint>()) mark(j->object());
  }
}

// Starts the block pick for a new control and for an edited one alike. Everything drivable is
// painted red first, then the blocks already bound are turned green, so the order of the two
// passes matters.
void constructor::CustomControlCreateButtonObjs() {
  PaintJointsToColor(kPickable, false);
  controled_objs_temp.clear();
  creation* cr = cur_creation.Get();
  custom_button* b = temp_button.Get();
  if (!cr || !b) return;
  for (object_control* oc : cr->object()->GetComponentsInChildren<object_control>())
    controled_objs_temp.push_back(oc->object());
  for (auto& t : b->button_data->targets) {
    Object* o = t ? cr->FindBlock(t->obj_id.str()) : nullptr;
    // A target whose block is gone or can no longer be driven is left unmarked; its entry in the
    // record is not removed here.
    if (!o || !o->GetComponent<object_control>()) continue;
    Tint(o, kPicked);
    if (joint* j = o->GetComponentInChildren<joint>()) Tint(j->object(), kPicked);
  }
  touch_moved = true;
  state = "create_button_objs";
}

void constructor::CreateButtonPickObjInput() { PointerHandler([this](Vec3 p) { CreateButtonSelectObj(p); }); }

// Binds the tapped block to the control or releases it. The cast sees only the up layer, so blocks
// that cannot be driven do not get in the way, and it accepts trigger colliders as well. Searching
// the parents lets a tap on a joint count for the block that carries it.
void constructor::CreateButtonSelectObj(Vec3 screen) {
  custom_button* b = temp_button.Get();
  creation* cr = cur_creation.Get();
  Vec3 origin, dir;
  if (!b || !cr || !ScreenPointToRay(screen, origin, dir)) return;
  RaycastHit hit;
  if (!scene()->Service<PhysicsWorld>().SphereCast(origin, kPickRadius, dir, &hit, kPickDistance, up_layer_render,
                                                   QueryTriggers::Collide))
    return;
  auto* oc = hit.object() ? hit.object()->GetComponentInParent<object_control>() : nullptr;
  if (!oc) return;
  Object* block = oc->object();
  auto* id = block->GetComponent<obj_id>();
  std::string bid = id ? id->id : std::string();
  bool present = false;
  for (auto& t : b->button_data->targets)
    if (t && t->obj_id == bid) present = true;
  // A second pick of a driven block lets it go.
  cr->SetControlTarget(b->button_data, bid, !present);
  // The flag tells how things stood before the tap: the first tap finds false, binds the block and
  // turns it green; the second finds true, releases it and turns it red.
  Color look = present ? kPickable : kPicked;
  Tint(block, look);
  if (joint* j = block->GetComponentInChildren<joint>()) Tint(j->object(), look);
  PlaySound(SoundType::click);
}

// Ends the pick step of the creation flow. The paint goes first, so the blocks show their own
// materials again while the direction indicators are up.
void constructor::CustomControlCreateButtonObjsEnd() {
  PaintJointsToColor({}, true);
  Show(control_setup_create_chosing_objs, false);
  Show(control_setup_create_objs_dirs, true);
  touch_moved = true;
  state = "change_directions";
  ShowDirsIndicators(true);
  PlaySound(SoundType::click);
}

// Shows or hides the indicators of the blocks the current control drives, and turns each one shown
// to its stored direction. It finds them through temp_button, so hide them before temp_button is
// cleared. The search includes inactive objects, since a hidden indicator would otherwise not be
// found.
void constructor::ShowDirsIndicators(bool show) {
  custom_button* b = temp_button.Get();
  if (!b) return;
  for (auto& t : b->button_data->targets) {
    Object* o = t ? b->TargetObject(*t) : nullptr;
    if (!o) continue;
    if (auto* ind = o->GetComponentInChildren<indicator>(true)) {
      ind->object()->SetActive(show);
      if (show) ind->ChangeDirection(t->direction);
    }
  }
}

void constructor::ChangeDirectionsInput() { PointerHandler([this](Vec3 p) { ChangeDirestion(p); }); }

// Reverses the tapped block's direction for this control. A block that is not among the control's
// targets keeps its direction.
void constructor::ChangeDirestion(Vec3 screen) {
  custom_button* b = temp_button.Get();
  creation* cr = cur_creation.Get();
  Vec3 origin, dir;
  if (!b || !cr || !ScreenPointToRay(screen, origin, dir)) return;
  RaycastHit hit;
  // The blocks are back on their own layer in this step; any block of the creation can be flipped.
  if (!scene()->Service<PhysicsWorld>().Raycast(origin, dir, &hit, kPickDistance)) return;
  auto* oc = hit.object() ? hit.object()->GetComponentInParent<object_control>() : nullptr;
  if (!oc) return;
  auto* id = oc->object()->GetComponent<obj_id>();
  if (!id) return;
  for (auto& t : b->button_data->targets) {
    if (!t || t->obj_id != id->id) continue;
    // Zero counts as negative here: 0 and -1 become 1, and 1 becomes -1.
    int flipped = t->direction <= 0 ? 1 : -1;
    cr->SetTargetDirection(b->button_data, id->id, flipped);
    if (auto* ind = oc->object()->GetComponentInChildren<indicator>(true)) ind->ChangeDirection(flipped);
    break;
  }
  PlaySound(SoundType::click);
}

void constructor::CustomControlCreateButtonObjsDirsEnd() {
  ShowDirsIndicators(false);
  Show(control_setup_create_objs_dirs, false);
  state = "wait";
  // There are no icons to choose among yet: every control takes icon 0.
  CustomControlsCreateChoseIco(0);
}

void constructor::CustomControlsCreateChoseIco(int index) {
  custom_button* b = temp_button.Get();
  if (creation* cr = cur_creation.Get(); b && cr) cr->SetControlIcon(b->button_data, index);
  Show(control_setup_create_chose_ico, false);
  // Saving must come before closing, because CloseButtonCreation clears temp_button, from which
  // SaveCustomButton takes the record.
  SaveCustomButton();
  CloseButtonCreation();
}

void constructor::SaveCustomButton() {
  custom_button* b = temp_button.Get();
  creation* cr = cur_creation.Get();
  if (!b || !cr) return;
  // A key's existing control, edited in place, is already there.
  cr->AddControl(b->button_data);
}

// Ends the creation flow from whichever step it is in, after a save as well as on Escape, so it
// hides every step's panel and undoes paint and indicators whether or not they were in use.
void constructor::CloseButtonCreation() {
  Show(control_setup_main_window, true);
  Show(control_setup_create_button, false);
  for (auto* h : {&control_setup_create_position, &control_setup_create_pc_input, &control_setup_create_chosing_objs,
                  &control_setup_create_objs_dirs, &control_setup_create_chose_ico})
    Show(*h, false);
  ShowDirsIndicators(false);
  ClearRectFromButtons(control_setup_create_position.Get());
  PaintJointsToColor({}, true);
  // Cleared only after ShowDirsIndicators, which needs it to find the driven blocks.
  temp_button = nullptr;
  state = "wait";
  PlaySound(SoundType::click);
}

// ---- editing ----

void constructor::EditCustomButton() {
  // Opens the list of existing controls, as keys on the desktop and as a screen layout otherwise.
  // A pick comes back through the on_pick_for_edit hook to SelectButtonForEdit.
  creation* cr = cur_creation.Get();
  Object* panel = is_pc_input ? control_setup_edit_keys_list_root.Get() : control_setup_edit_chose_button.Get();
  Show(control_setup_main_window, false);
  Show(control_setup_edit_button, true);
  Show(control_setup_edit_chose_button, true);
  if (cr && panel) LoadCustomButtonsToRect(*cr, panel, "edit", is_pc_input);
  PlaySound(SoundType::click);
}

void constructor::SelectButtonForEdit(custom_button* control) {
  if (!control) return;
  // The listed control itself becomes the current one, so the editor can reuse the creation flow's
  // steps for position, blocks and directions.
  temp_button = control;
  Show(control_setup_edit_chose_button, false);
  Show(control_setup_edit_chose_editor, true);
  // A key or a sensor's control has no place on the screen; there are no icons to choose yet.
  bool placed = !is_pc_input && !control->button_data->is_sensor;
  if (Object* e = control_setup_edit_chose_editor.Get()) {
    if (Object* pos = e->Find("change_pos")) pos->SetActive(placed);
    if (Object* ico = e->Find("change_icos")) ico->SetActive(false);
  }
  PlaySound(SoundType::click);
}

void constructor::CanselSelectButtonForEdit() {
  Show(control_setup_edit_chose_button, false);
  Show(control_setup_edit_button, false);
  Show(control_setup_main_window, true);
  ClearRectFromButtons(control_setup_edit_chose_button.Get());
  PlaySound(SoundType::click);
}

// There is no save here: each edit step has already passed its change to the creation.
void constructor::ExitFromButtonEditor() {
  Show(control_setup_main_window, true);
  Show(control_setup_edit_button, false);
  Show(control_setup_edit_chose_button, false);
  Show(control_setup_edit_chose_editor, false);
  ClearRectFromButtons(control_setup_edit_chose_button.Get());
  temp_button = nullptr;
  state = "wait";
  PlaySound(SoundType::click);
}

void constructor::EditorEditButtonPos() {
  custom_button* b = temp_button.Get();
  creation* cr = cur_creation.Get();
  Object* panel = control_setup_edit_cange_button_pos.Get();
  if (!b || !cr || !panel) return;
  Show(control_setup_edit_chose_editor, false);
  Show(control_setup_edit_cange_button_pos, true);
  // The others where they stand; the one edited is moved itself.
  for (custom_button* copy : LoadCustomButtonsToRect(*cr, panel, "wait", false))
    if (copy->button_data == b->button_data) scene()->Destroy(copy->object());
  // The picked button itself moves to this panel, so temp_button stays valid and ChoseButtonPos
  // moves the right object. Its copy among the loaded controls, known by the shared record, was
  // destroyed above so that it does not appear twice.
  b->object()->SetParent(panel, false);
  state = "create_button_pos";
  touch_moved = true;
  PlaySound(SoundType::click);
}

void constructor::CloseEditorButtonPos() {
  Show(control_setup_edit_chose_editor, true);
  Show(control_setup_edit_cange_button_pos, false);
  // The edited button goes back to its list before the panel is cleared; otherwise it would be
  // cleared away with the copies.
  if (custom_button* b = temp_button.Get()) b->object()->SetParent(control_setup_edit_chose_button.Get(), false);
  state = "wait";
  ClearRectFromButtons(control_setup_edit_cange_button_pos.Get());
  PlaySound(SoundType::click);
}

void constructor::EditButtonObjects() {
  Show(control_setup_edit_chose_editor, false);
  Show(control_setup_edit_chosing_objs, true);
  CustomControlCreateButtonObjs();
  PlaySound(SoundType::click);
}

// Keeps temp_button, so the player returns to the editor of the same control and can change
// something else.
void constructor::CloseEditButtonsObjects() {
  Show(control_setup_edit_chose_editor, true);
  Show(control_setup_edit_chosing_objs, false);
  state = "wait";
  PaintJointsToColor({}, true);
  PlaySound(SoundType::click);
}

void constructor::EditButtonDirections() {
  Show(control_setup_edit_chose_editor, false);
  Show(control_setup_edit_change_objs_dirs, true);
  ShowDirsIndicators(true);
  state = "change_directions";
  PlaySound(SoundType::click);
}

void constructor::CloseButtonDirections() {
  Show(control_setup_edit_chose_editor, true);
  Show(control_setup_edit_change_objs_dirs, false);
  ShowDirsIndicators(false);
  state = "wait";
  PlaySound(SoundType::click);
}

// ---- removing ----

void constructor::GoToRemoveButton() {
  creation* cr = cur_creation.Get();
  Object* panel = is_pc_input ? control_setup_delete_key_list_root.Get() : control_setup_delete_button.Get();
  Show(control_setup_main_window, false);
  Show(control_setup_delete_button, true);
  if (cr && panel) LoadCustomButtonsToRect(*cr, panel, "delete", is_pc_input);
  PlaySound(SoundType::click);
}

void constructor::CloseRemoveButtons() {
  Show(control_setup_main_window, true);
  Show(control_setup_delete_button, false);
  ClearRectFromButtons(control_setup_delete_button.Get());
  PlaySound(SoundType::click);
}

// Takes the record out of the creation while the control still gives access to it, then destroys
// the button. The list stays open, so more controls can be removed one after another.
void constructor::RemoveButton(custom_button* control) {
  creation* cr = cur_creation.Get();
  if (!control) return;
  if (cr) cr->RemoveControl(*control->button_data);
  scene()->Destroy(control->object());
  PlaySound(SoundType::delete_);
}

BM_REGISTER(editor_controls) {
  // A control clicked in the editor's lists reaches this editor through the control's hooks.
  auto editor_of = [](custom_button& b) { return b.scene() ? b.scene()->FindObjectOfType<constructor>(true) : nullptr; };
  // The hooks look up the editor from the control's scene at each pick instead of keeping a
  // pointer to it; a control outside a scene, or in one without an editor, ignores the pick.
  custom_button::on_pick_for_edit = [editor_of](custom_button& b) {
    if (constructor* c = editor_of(b)) c->SelectButtonForEdit(&b);
  };
  custom_button::on_pick_for_remove = [editor_of](custom_button& b) {
    if (constructor* c = editor_of(b)) c->RemoveButton(&b);
  };
}

}  // namespace bm
