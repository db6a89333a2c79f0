/*
 * Runs the setup of a creation's controls: making, editing and removing buttons, switches and
 * sliders, and tying them to the blocks they drive. The work is a chain of screens; moving on
 * swaps panels and usually sets the constructor's state string, and the modes registered at the
 * bottom poll keys or the pointer while their string is the state. temp_button carries the control
 * from step to step, and changes to its record go through the creation. Making a control runs from
 * place or key to blocks, directions and icon, and then adds the record; editing reuses the block
 * and direction steps on a record already there. The screens reach these methods by name through
 * the constructor, which shares its object with this editor.
 */
#include "tools/controls_editor.h"

#include <utility>

#include "editor/constructor.h"
#include "editor/orbit_cam.h"
#include "editor/placement.h"
#include "editor/render_glue.h"
#include "editor/ui_glue.h"
#include "model/creation.h"
#include "model/obj_info.h"
#include "platform/input/input.h"
#include "platform/io/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/physics_world.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"
#include "runtime/blocks/editor_buttons.h"
#include "runtime/blocks/sensor_button.h"
#include "runtime/custom_button.h"
#include "runtime/joint.h"
#include "runtime/object_control.h"

namespace bm {

namespace {

// Blocks are picked with a sphere of this radius, so a near miss still counts. Direction marks are
// picked with a thin ray and share only the distance.
constexpr float kPickRadius = 0.3f;
constexpr float kPickDistance = 1000;
constexpr Color kPickable{1, 0, 0, 1};
constexpr Color kPicked{0, 1, 0, 1};

// The layer of a mask: the index of its highest set bit (-1 for none).
int MaskToLayer(unsigned mask) {
  int layer = -1;
  // A later hit overwrites an earlier one, which makes the highest bit win: mask 0x140 has bits 6
  // and 8, so the result goes from -1 to 6 to 8. The unsigned 1u keeps the shift by 31 defined.
  for (int i = 0; i < 32; ++i)
    if (mask & (1u << i)) layer = i;
  return layer;
}

// A range test, so it depends on Mouse0 to Mouse6 standing next to each other in KeyCode.
bool IsMouseKey(KeyCode k) { return k >= KeyCode::Mouse0 && k <= KeyCode::Mouse6; }

// A null object, or one without a renderer, is passed over. The colour is not undone here:
// PaintJointsToColor has to have noted the original material before the first tint.
void Tint(Object* o, Color c) {
  if (auto* r = o ? o->GetComponent<MeshRenderer>() : nullptr) r->material().color = c;
}

// Side of a round entry in the icon lists; the sensor buttons take 0.7 of it, which is 91.
constexpr float kIconEntry = 130;

// The two looks of a direction mark: an arrow turning right (+1) or left (-1), drawn unlit so that it
// reads the same in any light.
void RegisterIndicatorLooks() {
  for (const char* name : {"turn_right", "turn_left"}) {
    // name[5] is the first letter after "turn_", so "turn_right" becomes "indicator_right" and
    // "turn_left" becomes "indicator_left".
    std::string material = std::string("indicator_") + (name[5] == 'r' ? "right" : "left");
    // A look already registered under this name is kept, so starting another editor does not
    // replace it.
    if (FindMaterial(material)) continue;
    auto m = std::make_shared<Material>();
    m->shader = MaterialShader::Unlit;
    m->transparent = true;
    m->cast_shadows = false;
    m->double_sided = true;
    m->base_map = ui::LoadTexture(std::string("icons/") + name);
    // Without its picture the mark becomes a flat colour, green for right and orange for left, so
    // the two can still be told apart.
    if (!m->base_map) m->color = name[5] == 'r' ? Color{0.35f, 0.92f, 0.47f, 1} : Color{1, 0.67f, 0.24f, 1};
    RegisterMaterial(material, m);
  }
}

}  // namespace

// Gives null when the constructor carries no editor yet; the tool registration below uses that to
// decide whether to add one.
controls_editor* controls_editor::Of(constructor& c) { return c.GetComponent<controls_editor>(); }

// Dereferenced without a test, so the editor must sit on the same object as a constructor. The
// tool registration adds it there.
constructor& controls_editor::ctl() { return *GetComponent<constructor>(); }

// The order matters: the lists are filled through handles that LookUpScreens sets, and from
// custom_buttons_icos.
void controls_editor::Start() {
  LookUpScreens();
  RegisterIndicatorLooks();
  custom_buttons_icos = ControlIcons();
  FullListIcosCreate("create");
  FullListIcosEdit("edit");
}

void controls_editor::FullListIcosCreate(const std::string& state) {
  FillIconList(control_setup_create_icos_list.Get(), state);
}
void controls_editor::FullListIcosEdit(const std::string& state) {
  FillIconList(control_setup_edit_icos_list.Get(), state);
}

// Builds one clickable entry per icon. The position in custom_buttons_icos becomes the entry's
// ico_index, so reordering that table changes which picture a stored index stands for. The state
// string marks which of the two lists the entry belongs to.
void controls_editor::FillIconList(Object* list, const std::string& state) {
  // A missing list is logged and skipped, so the other list can still be filled.
  if (!list) {
    Log("controls editor: no icon list for \"" + state + "\" in the screens");
    return;
  }
  Scene& s = *scene();
  for (size_t i = 0; i < custom_buttons_icos.size(); ++i) {
    Object* entry = s.CreateObject("ico_" + std::to_string(i), list);
    auto* rt = entry->AddComponent<ui::RectTransform>();
    rt->size_delta = {kIconEntry, kIconEntry};
    auto* back = entry->AddComponent<ui::Image>();
    back->color = {0.15f, 0.17f, 0.2f, 0.85f};
    back->corner_radius = -1;
    auto* button = entry->AddComponent<ui::Button>();
    auto* choice = entry->AddComponent<ico_custom_button>();
    choice->ico_index = static_cast<int>(i);
    choice->state = state;
    // The click handler holds a handle instead of the raw pointer, so a click that comes after the
    // entry is gone finds null and does nothing.
    Handle<ico_custom_button> h = choice;
    button->clicked_fn = [h] {
      if (ico_custom_button* c = h.Get()) c->Click();
    };
    Object* pic = s.CreateObject("ico", entry);
    auto* prt = pic->AddComponent<ui::RectTransform>();
    prt->size_delta = {kIconEntry * 0.72f, kIconEntry * 0.72f};
    auto* img = pic->AddComponent<ui::Image>();
    // The picture lies over the button; taking no pointer hits lets the click reach the button
    // beneath.
    img->raycast_target = false;
    img->preserve_aspect = true;
    img->set_texture(custom_buttons_icos[i]);
    if (!custom_buttons_icos[i]) img->corner_radius = -1;
  }
}

// Resolves the panels once, by path under this object, so they must exist when Start runs.
// Renaming or moving a panel in the screens needs the same change here.
void controls_editor::LookUpScreens() {
  Object& root = *object();
  auto find = [&root](const char* path) {
    return Handle<Object>(root.Find(std::string("constructor/controls/") + path));
  };
  controls_editor_gui = root.Find("constructor/controls");
  control_setup_main_window = find("main");
  control_setup_create_button = find("create_button");
  control_setup_create_position = find("create_button/chose_position");
  control_setup_create_pc_input = find("create_button/pc_button_input");
  control_setup_create_chosing_objs = find("create_button/chose_objects");
  control_setup_create_objs_dirs = find("create_button/chose_objects_directions");
  control_setup_create_chose_ico = find("create_button/chose_ico");
  control_setup_delete_button = find("remove_button");
  control_setup_delete_key_list_root = find("remove_button/keys_list/list");
  control_setup_edit_button = find("edit_button");
  control_setup_edit_chose_button = find("edit_button/chose_button");
  control_setup_edit_keys_list_root = find("edit_button/chose_button/keys_list/list");
  control_setup_edit_chose_editor = find("edit_button/chose_editor");
  control_setup_edit_cange_button_pos = find("edit_button/edit_position");
  control_setup_edit_chosing_objs = find("edit_button/edit_objects");
  control_setup_edit_change_objs_dirs = find("edit_button/edit_objects_directions");
  control_setup_create_icos_list = find("create_button/chose_ico/icos_list/list");
  control_setup_edit_ico = find("edit_button/edit_ico");
  control_setup_edit_icos_list = find("edit_button/edit_ico/icos_list/list");
  control_setup_remove_q = find("remove_q");
}

void controls_editor::GoToCustomControlsSetup() {
  // The first list is what gets hidden and the second what gets shown, here and in the other
  // SwitchScreen calls.
  ctl().SwitchScreen({ctl().building_gui}, {controls_editor_gui, control_setup_main_window}, "wait");
}

void controls_editor::CloseCustomControlsSetup() {
  // The main window is switched on beneath the hidden root, so the next visit opens on it and not
  // on a half-finished creation step.
  ctl().SwitchScreen({controls_editor_gui, control_setup_create_button},
                     {ctl().building_gui, control_setup_main_window}, "building", Gesture::Spent);
}

// The three flags are is_swith, is_slider and slider_vertical, in that order.
void controls_editor::GoToButtonCreation() { CustomControlCreateButtonPos(false, false, false); }
void controls_editor::GoToSwitchCreation() { CustomControlCreateButtonPos(true, false, false); }
void controls_editor::GoToHorizontalSliderCreation() { CustomControlCreateButtonPos(false, true, false); }
void controls_editor::GoToVerticalSliderCreation() { CustomControlCreateButtonPos(false, true, true); }

// Starts a creation with a fresh record that SaveCustomButton adds to the creation at the end of
// the chain. Leaving earlier through CloseButtonCreation skips that call.
void controls_editor::CustomControlCreateButtonPos(bool is_swith, bool is_slider, bool slider_vertical) {
  creation* cr = ctl().cur_creation.Get();
  Object* panel = control_setup_create_position.Get();
  // Tested before the screens change, so a missing creation or panel leaves the main window up.
  if (!cr || !panel) return;
  // Keys on the desktop; on a touch screen the control is placed on the screen.
  bool keys = ctl().is_pc_input && !is_slider;
  // On the desktop a button or switch waits for a key, while a slider gives keys = false and is
  // placed with the pointer. On touch all kinds are placed.
  ctl().SwitchScreen({control_setup_main_window}, {control_setup_create_button},
                     keys ? "create_pc_button_input" : "create_button_pos", Gesture::Spent);
  constructor::Show(control_setup_create_pc_input, keys);
  constructor::Show(control_setup_create_position, !keys);

  auto record = std::make_shared<CustomButtonData>();
  record->is_swith = is_swith;
  record->is_slider = is_slider;
  record->slider_vertical = slider_vertical;
  // The creation's controls as they stand, and the new one in green among them.
  LoadCustomButtonsToRect(*cr, panel, "wait", ctl().is_pc_input);
  custom_button* made = MakeCustomButton(*cr, panel, record, "new", "wait", false);
  // The green marks buttons and switches only; a slider keeps its own colours.
  if (!is_slider)
    if (auto* img = made->object()->GetComponent<ui::Image>()) img->color = {0, 1, 0, 1};
  // From here on the steps find the new control, and through it the record, in temp_button.
  temp_button = made;
}

// Serves the "create_button_pos" state, which both creation and the position edit set; either way
// the control to move is in temp_button.
void controls_editor::ButtonPosInput() {
  ctl().PointerHandler([this](Vec3 p) { ChoseButtonPos(p); });
}

// Moves the control and writes the same local point into its record, so what is seen and what is
// stored agree.
void controls_editor::ChoseButtonPos(Vec3 screen) {
  custom_button* b = temp_button.Get();
  Object* panel = control_setup_create_position.Get();
  if (!b || !panel) return;
  Vec2 local;
  // A point that cannot be turned into panel coordinates leaves the control where it was.
  if (!ScreenToRectLocal(panel, {screen.x, screen.y}, local)) return;
  SetUiAnchoredPosition(b->object(), local);
  if (creation* cr = ctl().cur_creation.Get()) cr->SetControlPlace(b->button_data, local.x, local.y);
  ctl().PlaySound(SoundType::click);
}

void controls_editor::PCInputWaitButtonForCreate() {
  // The key table in ascending order; the first key that went down this frame wins.
  // A click on the window's own buttons (cancel) is a press of the interface, never the mouse key.
  bool over_ui = PointerOverUi(-1);
  for (KeyCode k : AllKeyCodes()) {
    if (k == KeyCode::None || !Input::GetKeyDown(k)) continue;
    if (over_ui && IsMouseKey(k)) continue;
    // Escape cancels the creation, so this step cannot bind it to a control.
    if (k == KeyCode::Escape) {
      CloseButtonCreation();
      return;
    }
    // Must come before the next step: it may swap the control's record for an existing one, and
    // the block step paints the targets of whichever record is there.
    TestExistKeyInButtons(k);
    CustomControlCreateButtonPosEnd();
    return;
  }
}

// Binds the key so that it does not end up on two controls. If F already drives a button and the
// user makes a switch on F, the old record becomes a switch, temp_button takes it over with its
// targets, and the fresh record is left unused.
void controls_editor::TestExistKeyInButtons(KeyCode key) {
  custom_button* b = temp_button.Get();
  creation* cr = ctl().cur_creation.Get();
  if (!b || !cr) return;
  for (const auto& record : cr->record().custom_buttons) {
    if (record && record->keyboard_button == key) {
      // That key already has a control: this flow edits its binding instead of making a second one.
      cr->SetControlSwitch(record, b->button_data->is_swith);
      // The wanted kind has to be read from the fresh record above, before this line replaces it.
      b->button_data = record;
      return;
    }
  }
  // Reached only when no record in the creation holds the key.
  cr->SetControlKey(b->button_data, key);
}

void controls_editor::CustomControlCreateButtonPosEnd() {
  // Either panel may have led here, so both are hidden. No state is passed because the block step
  // sets its own.
  ctl().SwitchScreen({control_setup_create_position, control_setup_create_pc_input},
                     {control_setup_create_chosing_objs});
  CustomControlCreateButtonObjs();
}

// Highlights the drivable blocks, or with restore set undoes that and ignores the colour. Each
// highlight appends to painted_objs_material_colors and a restore empties it, so the two calls
// belong in pairs.
void controls_editor::PaintJointsToColor(Color c, bool restore) {
  // set_layer takes an index while the settings hold masks, hence the conversion; -1 means the
  // layer is left alone.
  int up = MaskToLayer(up_layer_render), down = MaskToLayer(default_layer_render);
  if (restore) {
    for (auto& p : painted_objs_material_colors) {
      // A block destroyed since it was painted comes back as null and is skipped.
      Object* o = p.obj.Get();
      if (!o) continue;
      if (auto* r = o->GetComponent<MeshRenderer>()) r->shared_material = p.original_material;
      if (down >= 0) o->set_layer(down);
    }
    // With the list empty a second restore does nothing, which CloseButtonCreation relies on: it
    // restores again after the block step has already done so.
    painted_objs_material_colors.clear();
    return;
  }
  creation* cr = ctl().cur_creation.Get();
  if (!cr) return;
  auto mark = [&](Object* o) {
    auto* r = o->GetComponent<MeshRenderer>();
    // The original material is saved before material() is touched below; saved afterwards, it
    // could already be the tinted one. An object without a renderer is listed with null and
    // skipped on restore.
    painted_objs_material_colors.push_back({o, r ? r->shared_material : nullptr});
    if (r) {
      r->material().color = c;
      if (up >= 0) o->set_layer(up);
    }
  };
  // A block's joint is an object with its own renderer, so it is marked as well; otherwise part of
  // the block would stay uncoloured.
  for (object_control* oc : cr->object()->GetComponentsInChildren<object_control>()) {
    mark(oc->object());
    if (joint* j = oc->object()->GetComponentInChildren<joint>()) mark(j->object());
  }
}

// The block step, shared by creation and editing. All drivable blocks turn red first and the ones
// already driven turn green after; the other way round the red would cover the green.
void controls_editor::CustomControlCreateButtonObjs() {
  PaintJointsToColor(kPickable, false);
  controled_objs_temp.clear();
  creation* cr = ctl().cur_creation.Get();
  custom_button* b = temp_button.Get();
  if (!cr || !b) return;
  for (object_control* oc : cr->object()->GetComponentsInChildren<object_control>())
    controled_objs_temp.push_back(oc->object());
  for (auto& t : b->button_data->targets) {
    // A target whose block is no longer in the creation, or has no object_control, is passed over
    // without changing the record.
    Object* o = t ? cr->FindBlock(t->obj_id.str()) : nullptr;
    if (!o || !o->GetComponent<object_control>()) continue;
    Tint(o, kPicked);
    if (joint* j = o->GetComponentInChildren<joint>()) Tint(j->object(), kPicked);
  }
  ctl().touch_moved = true;
  // This state hands the pointer to CreateButtonPickObjInput.
  ctl().state = "create_button_objs";
}

void controls_editor::CreateButtonPickObjInput() {
  ctl().PointerHandler([this](Vec3 p) { CreateButtonSelectObj(p); });
}

// Toggles the block under the pointer as a target of the current control. The change goes into the
// record at once, so there is nothing to collect when the step ends.
void controls_editor::CreateButtonSelectObj(Vec3 screen) {
  custom_button* b = temp_button.Get();
  creation* cr = ctl().cur_creation.Get();
  Vec3 origin, dir;
  if (!b || !cr || !ScreenPointToRay(screen, origin, dir)) return;
  RaycastHit hit;
  // The cast looks only at the highlight layer, where PaintJointsToColor has put the drivable
  // blocks, so other parts on their usual layers do not block the pick. Trigger colliders count as
  // hits.
  if (!scene()->Service<PhysicsWorld>().SphereCast(origin, kPickRadius, dir, &hit, kPickDistance, up_layer_render,
                                                   QueryTriggers::Collide))
    return;
  // The collider hit may belong to a child such as the joint, so the block is looked for upwards
  // from it.
  auto* oc = hit.object() ? hit.object()->GetComponentInParent<object_control>() : nullptr;
  if (!oc) return;
  Object* block = oc->object();
  auto* id = block->GetComponent<obj_id>();
  std::string bid = id ? id->id : std::string();
  bool present = false;
  // Membership is settled before the record changes. For a block not yet driven, present is false,
  // so it is added and turns green; on the next pick present is true, so it is removed and turns
  // red.
  for (auto& t : b->button_data->targets)
    if (t && t->obj_id == bid) present = true;
  // A second pick of a driven block lets it go.
  cr->SetControlTarget(b->button_data, bid, !present);
  Color look = present ? kPickable : kPicked;
  Tint(block, look);
  if (joint* j = block->GetComponentInChildren<joint>()) Tint(j->object(), look);
  ctl().PlaySound(SoundType::click);
}

void controls_editor::CustomControlCreateButtonObjsEnd() {
  // The restore has to happen in this step: it takes the blocks off the highlight layer, where
  // they would otherwise get in the way of the ray that looks for direction marks.
  PaintJointsToColor({}, true);
  ctl().SwitchScreen({control_setup_create_chosing_objs}, {control_setup_create_objs_dirs}, "change_directions",
                     Gesture::Spent);
  ShowDirsIndicators(true);
}

// Shows or hides the marks on the blocks of the current control. It reads the targets through
// temp_button, so it has to run before that is cleared.
void controls_editor::ShowDirsIndicators(bool show) {
  custom_button* b = temp_button.Get();
  if (!b) return;
  for (auto& t : b->button_data->targets) {
    Object* o = t ? b->TargetObject(*t) : nullptr;
    if (!o) continue;
    // The search includes inactive objects, since a hidden mark is inactive and could not be found
    // to be shown again.
    if (auto* ind = o->GetComponentInChildren<indicator>(true)) {
      ind->object()->SetActive(show);
      if (show) ind->ChangeDirection(t->direction);
    }
  }
}

void controls_editor::ChangeDirectionsInput() {
  ctl().PointerHandler([this](Vec3 p) { ChangeDirestion(p); });
}

// Turns round the direction of the block whose mark was hit, in the record and on the mark itself.
void controls_editor::ChangeDirestion(Vec3 screen) {
  custom_button* b = temp_button.Get();
  creation* cr = ctl().cur_creation.Get();
  Vec3 origin, dir;
  if (!b || !cr || !ScreenPointToRay(screen, origin, dir)) return;
  RaycastHit hit;
  // The blocks are back on their own layer in this step; the ray finds their direction marks, which
  // stand on the highlight layer, and nothing else.
  if (!scene()->Service<PhysicsWorld>().Raycast(origin, dir, &hit, kPickDistance, up_layer_render,
                                                QueryTriggers::Collide))
    return;
  auto* oc = hit.object() ? hit.object()->GetComponentInParent<object_control>() : nullptr;
  if (!oc) return;
  auto* id = oc->object()->GetComponent<obj_id>();
  if (!id) return;
  for (auto& t : b->button_data->targets) {
    if (!t || t->obj_id != id->id) continue;
    // Zero counts with the negatives: a target at 0 goes to 1 on the first pick, then to -1, then
    // back to 1.
    int flipped = t->direction <= 0 ? 1 : -1;
    cr->SetTargetDirection(b->button_data, id->id, flipped);
    if (auto* ind = oc->object()->GetComponentInChildren<indicator>(true)) ind->ChangeDirection(flipped);
    break;
  }
  ctl().PlaySound(SoundType::click);
}

// Ends the direction step. Setting "wait" stops the pointer from flipping directions while the
// icon list is up.
void controls_editor::CustomControlCreateButtonObjsDirsEnd() {
  ShowDirsIndicators(false);
  constructor::Show(control_setup_create_objs_dirs, false);
  ctl().state = "wait";
  custom_button* b = temp_button.Get();
  // A key shows no picture and a slider has none: they take icon 0 at once.
  if (ctl().is_pc_input || !b || b->button_data->is_slider) {
    // A lost control comes this way too: no icon is stored, nothing is added, and the flow closes
    // back to the main window.
    CustomControlsCreateChoseIco(0);
    return;
  }
  ctl().SwitchScreen({}, {control_setup_create_chose_ico}, "wait", Gesture::Spent);
}

// Reached from a click in the icon list, or directly with 0 when the list is skipped. Either way
// it finishes the creation.
void controls_editor::CustomControlsCreateChoseIco(int index) {
  custom_button* b = temp_button.Get();
  if (creation* cr = ctl().cur_creation.Get(); b && cr) cr->SetControlIcon(b->button_data, index);
  CustomControlCreateChoseIcoEnd();
}

void controls_editor::CustomControlCreateChoseIcoEnd() {
  constructor::Show(control_setup_create_chose_ico, false);
  // Saving must come before closing, because closing clears temp_button and the save would then
  // find no record.
  SaveCustomButton();
  CloseButtonCreation();
}

void controls_editor::SaveCustomButton() {
  custom_button* b = temp_button.Get();
  creation* cr = ctl().cur_creation.Get();
  // The record may be one that TestExistKeyInButtons took from the creation, so AddControl is also
  // called for records it already holds.
  if (!b || !cr) return;
  // A key's existing control, edited in place, is already there.
  cr->AddControl(b->button_data);
}

// Ends the creation from whatever step it is in, finished or cancelled, which is why it undoes
// marks and colours and hides every creation panel, whether or not the flow got that far.
void controls_editor::CloseButtonCreation() {
  // Comes first because it needs temp_button, whose widget stands in the panel cleared on the next
  // line.
  ShowDirsIndicators(false);
  ClearRectFromButtons(control_setup_create_position.Get());
  PaintJointsToColor({}, true);
  temp_button = nullptr;
  ctl().SwitchScreen(
      {control_setup_create_button, control_setup_create_position, control_setup_create_pc_input,
       control_setup_create_chosing_objs, control_setup_create_objs_dirs, control_setup_create_chose_ico},
      {control_setup_main_window}, "wait");
}

// ---- editing ----

void controls_editor::EditCustomButton() {
  creation* cr = ctl().cur_creation.Get();
  // On the desktop the controls go into the list of keys; on touch they are laid out on the panel
  // itself, at their places.
  Object* panel = ctl().is_pc_input ? control_setup_edit_keys_list_root.Get() : control_setup_edit_chose_button.Get();
  ctl().SwitchScreen({control_setup_main_window}, {control_setup_edit_button, control_setup_edit_chose_button});
  if (cr && panel) LoadCustomButtonsToRect(*cr, panel, "edit", ctl().is_pc_input);
  // Sensor controls get their buttons on the panel in both builds, whichever container the others
  // went into.
  LayOutSensorButtons(control_setup_edit_chose_button.Get());
}

Object* controls_editor::FindSensorById(const std::string& id) {
  // Without this, a record that names no sensor could match a sensor whose own id is empty.
  if (id.empty()) return nullptr;
  for (sensor_button* s : scene()->FindObjectsOfType<sensor_button>())
    if (auto* oid = s->object()->GetComponent<obj_id>(); oid && oid->id == id) return s->object();
  return nullptr;
}

// Gives each sensor control an edit button of its own that follows the sensor's block on the
// screen.
void controls_editor::LayOutSensorButtons(Object* panel) {
  creation* cr = ctl().cur_creation.Get();
  if (!cr || !panel) return;
  for (const auto& d : cr->record().custom_buttons) {
    if (!d || !d->is_sensor) continue;
    Object* block = FindSensorById(d->sensor_obj_id.str());
    custom_button* own = block ? block->GetComponent<custom_button>() : nullptr;
    if (!own) continue;  // a sensor that is not in the scene gets no edit button
    Object* o = scene()->CreateObject("sensor", panel);
    auto* rt = o->AddComponent<ui::RectTransform>();
    // Placed from the panel's pivot, as the follower measures the block's point on the screen.
    Vec2 origin{0.5f, 0.5f};
    if (auto* prt = panel->GetComponent<ui::RectTransform>()) origin = prt->pivot;
    // Both anchors sit on one point, so the size stays fixed however large the panel is. A panel
    // pivot of (0, 0) puts that point in its lower left corner; without a RectTransform the centre
    // is used.
    rt->anchor_min = rt->anchor_max = origin;
    rt->pivot = {0.5f, 0.5f};
    rt->size_delta = {kIconEntry * 0.7f, kIconEntry * 0.7f};
    auto* img = o->AddComponent<ui::Image>();
    img->color = {0.95f, 0.75f, 0.2f, 0.8f};
    img->corner_radius = -1;
    // The sensor's eye: the aiming picture of the control icons.
    Object* eye = scene()->CreateObject("ico", o);
    eye->AddComponent<ui::RectTransform>()->size_delta = {kIconEntry * 0.5f, kIconEntry * 0.5f};
    auto* eye_img = eye->AddComponent<ui::Image>();
    eye_img->raycast_target = false;
    eye_img->preserve_aspect = true;
    eye_img->set_texture(ui::LoadTexture("icons/13_aim"));
    // An image without its texture is switched off, leaving the plain round button.
    if (!eye_img->texture()) eye->SetActive(false);
    auto* button = o->AddComponent<ui::Button>();
    auto* edit = o->AddComponent<sensor_config_butoon>();
    own->Init("wait", cr, false);
    edit->Init(own);
    Handle<sensor_config_butoon> h = edit;
    button->clicked_fn = [h] {
      if (sensor_config_butoon* b = h.Get()) b->Click();
    };
    o->AddComponent<ui_folower>()->Init(block, panel);
  }
}

// Makes the picked control the current one and opens the menu of what can be changed about it.
void controls_editor::SelectButtonForEdit(custom_button* control) {
  if (!control) return;
  temp_button = control;
  ctl().SwitchScreen({control_setup_edit_chose_button}, {control_setup_edit_chose_editor});
  // A sensor's control and a key have no place on the screen; a slider is placed on the screen in both
  // builds. Only buttons and switches on the screen show an icon.
  const CustomButtonData& d = *control->button_data;
  // A touch button gets both entries, a slider only the position in either build, and a desktop
  // key or a sensor neither. Blocks and directions are not touched here.
  bool placed = !d.is_sensor && (d.is_slider || !ctl().is_pc_input);
  bool pictured = !d.is_sensor && !d.is_slider && !ctl().is_pc_input;
  if (Object* e = control_setup_edit_chose_editor.Get()) {
    if (Object* pos = e->Find("change_pos")) pos->SetActive(placed);
    if (Object* ico = e->Find("change_icos")) ico->SetActive(pictured);
  }
}

// The way back from the list of controls, before one has been opened for editing.
void controls_editor::CanselSelectButtonForEdit() {
  ctl().SwitchScreen({control_setup_edit_chose_button, control_setup_edit_button}, {control_setup_main_window});
  ClearRectFromButtons(control_setup_edit_chose_button.Get());
}

// Leaves editing altogether; the widgets are cleared, so the handle to the edited one is dropped
// with them.
void controls_editor::ExitFromButtonEditor() {
  ClearRectFromButtons(control_setup_edit_chose_button.Get());
  temp_button = nullptr;
  ctl().SwitchScreen({control_setup_edit_button, control_setup_edit_chose_button, control_setup_edit_chose_editor},
                     {control_setup_main_window}, "wait");
}

// Lets the placing step of the creation flow move a control that already exists.
void controls_editor::EditorEditButtonPos() {
  custom_button* b = temp_button.Get();
  creation* cr = ctl().cur_creation.Get();
  Object* panel = control_setup_edit_cange_button_pos.Get();
  if (!b || !cr || !panel) return;
  // The state is the one used in creation, so ChoseButtonPos does the moving and stores the place
  // in the record.
  ctl().SwitchScreen({control_setup_edit_chose_editor}, {control_setup_edit_cange_button_pos}, "create_button_pos",
                     Gesture::Spent);
  // The others where they stand; the one edited is moved itself.
  for (custom_button* copy : LoadCustomButtonsToRect(*cr, panel, "wait", false))
    if (copy->button_data == b->button_data) scene()->Destroy(copy->object());
  // Loading makes a copy of every control, the edited one included. The copy that shares its
  // record is destroyed above and the original brought in instead, so temp_button still points at
  // the widget being moved.
  b->object()->SetParent(panel, false);
}

void controls_editor::CloseEditorButtonPos() {
  ctl().SwitchScreen({control_setup_edit_cange_button_pos}, {control_setup_edit_chose_editor}, "wait");
  // The edited control goes back to its list before the panel is cleared; left there, it would be
  // cleared along with the copies.
  if (custom_button* b = temp_button.Get()) b->object()->SetParent(control_setup_edit_chose_button.Get(), false);
  ClearRectFromButtons(control_setup_edit_cange_button_pos.Get());
}

void controls_editor::EditButtonObjects() {
  ctl().SwitchScreen({control_setup_edit_chose_editor}, {control_setup_edit_chosing_objs});
  CustomControlCreateButtonObjs();
}

// Leaves the block step. The picks are already in the record, so only the colours and layers need
// putting back.
void controls_editor::CloseEditButtonsObjects() {
  ctl().SwitchScreen({control_setup_edit_chosing_objs}, {control_setup_edit_chose_editor}, "wait");
  PaintJointsToColor({}, true);
}

void controls_editor::EditButtonDirections() {
  // The same state as in creation, so ChangeDirectionsInput handles both.
  ctl().SwitchScreen({control_setup_edit_chose_editor}, {control_setup_edit_change_objs_dirs}, "change_directions");
  ShowDirsIndicators(true);
}

void controls_editor::CloseButtonDirections() {
  ctl().SwitchScreen({control_setup_edit_change_objs_dirs}, {control_setup_edit_chose_editor}, "wait");
  ShowDirsIndicators(false);
}

void controls_editor::EditButtonIco() {
  // No mode is needed here: the icon entries are buttons and report their own clicks.
  ctl().SwitchScreen({control_setup_edit_chose_editor}, {control_setup_edit_ico}, "wait", Gesture::Spent);
}

void controls_editor::EditButtonIconClose() {
  ctl().SwitchScreen({control_setup_edit_ico}, {control_setup_edit_chose_editor}, "wait");
}

// Stores the icon and redraws the widget, since the list of controls is not rebuilt on the way
// back. The screen closes even if the control or creation is gone.
void controls_editor::ChoseButtonIco(int index) {
  custom_button* b = temp_button.Get();
  creation* cr = ctl().cur_creation.Get();
  if (b && cr) {
    cr->SetControlIcon(b->button_data, index);
    b->ShowIcon(index);
  }
  EditButtonIconClose();
}

// ---- removing ----

void controls_editor::GoToRemoveButton() {
  creation* cr = ctl().cur_creation.Get();
  // The same split as in editing: a list of keys on the desktop, the panel itself on touch.
  Object* panel = ctl().is_pc_input ? control_setup_delete_key_list_root.Get() : control_setup_delete_button.Get();
  ctl().SwitchScreen({control_setup_main_window}, {control_setup_delete_button});
  if (cr && panel) LoadCustomButtonsToRect(*cr, panel, "delete", ctl().is_pc_input);
}

void controls_editor::CloseRemoveButtons() {
  constructor::Show(control_setup_remove_q, false);
  // Forgets an unanswered question, so a later confirmation cannot act on a control from this
  // visit.
  pending_remove = nullptr;
  ctl().SwitchScreen({control_setup_delete_button}, {control_setup_main_window});
  ClearRectFromButtons(control_setup_delete_button.Get());
}

// Only remembers the control and asks; the removal waits for RemoveButtonOk.
void controls_editor::AskRemoveButton(custom_button* control) {
  if (!control) return;
  pending_remove = control;
  constructor::Show(control_setup_remove_q, true);
  ctl().PlaySound(SoundType::click);
}

void controls_editor::RemoveButtonOk() {
  constructor::Show(control_setup_remove_q, false);
  custom_button* control = pending_remove.Get();
  // Taken and cleared before the removal, so one confirmation removes one control. If the control
  // has vanished meanwhile, the pointer is null and RemoveButton returns without doing anything.
  pending_remove = nullptr;
  RemoveButton(control);
}

void controls_editor::RemoveButtonCansel() {
  constructor::Show(control_setup_remove_q, false);
  pending_remove = nullptr;
  ctl().PlaySound(SoundType::click);
}

void controls_editor::RemoveButton(custom_button* control) {
  creation* cr = ctl().cur_creation.Get();
  if (!control) return;
  // The record is reached through the control, so it is removed before the control's object is
  // destroyed.
  if (cr) cr->RemoveControl(*control->button_data);
  scene()->Destroy(control->object());
  ctl().PlaySound(SoundType::delete_);
}

namespace {

using EditorOp = void (controls_editor::*)();

// The screens call these on the controller by name; each reaches the controls editor beside it.
constexpr std::pair<const char*, EditorOp> kOperations[] = {
    {"GoToCustomControlsSetup", &controls_editor::GoToCustomControlsSetup},
    {"CloseCustomControlsSetup", &controls_editor::CloseCustomControlsSetup},
    {"GoToButtonCreation", &controls_editor::GoToButtonCreation},
    {"GoToSwitchCreation", &controls_editor::GoToSwitchCreation},
    {"GoToHorizontalSliderCreation", &controls_editor::GoToHorizontalSliderCreation},
    {"GoToVerticalSliderCreation", &controls_editor::GoToVerticalSliderCreation},
    {"CustomControlCreateButtonPosEnd", &controls_editor::CustomControlCreateButtonPosEnd},
    {"CustomControlCreateButtonObjsEnd", &controls_editor::CustomControlCreateButtonObjsEnd},
    {"CustomControlCreateButtonObjsDirsEnd", &controls_editor::CustomControlCreateButtonObjsDirsEnd},
    {"CloseButtonCreation", &controls_editor::CloseButtonCreation},
    {"GoToRemoveButton", &controls_editor::GoToRemoveButton},
    {"CloseRemoveButtons", &controls_editor::CloseRemoveButtons},
    {"RemoveButtonOk", &controls_editor::RemoveButtonOk},
    {"RemoveButtonCansel", &controls_editor::RemoveButtonCansel},
    {"EditCustomButton", &controls_editor::EditCustomButton},
    {"CanselSelectButtonForEdit", &controls_editor::CanselSelectButtonForEdit},
    {"ExitFromButtonEditor", &controls_editor::ExitFromButtonEditor},
    {"EditorEditButtonPos", &controls_editor::EditorEditButtonPos},
    {"CloseEditorButtonPos", &controls_editor::CloseEditorButtonPos},
    {"EditButtonObjects", &controls_editor::EditButtonObjects},
    {"CloseEditButtonsObjects", &controls_editor::CloseEditButtonsObjects},
    {"EditButtonDirections", &controls_editor::EditButtonDirections},
    {"CloseButtonDirections", &controls_editor::CloseButtonDirections},
    {"EditButtonIco", &controls_editor::EditButtonIco},
    {"EditButtonIconClose", &controls_editor::EditButtonIconClose},
};

using IconOp = void (controls_editor::*)(int);

// Called by an icon entry with its index.
constexpr std::pair<const char*, IconOp> kIconOperations[] = {
    {"CustomControlsCreateChoseIco", &controls_editor::CustomControlsCreateChoseIco},
    {"ChoseButtonIco", &controls_editor::ChoseButtonIco},
};

controls_editor* EditorOf(constructor& c) { return controls_editor::Of(c); }

// A control knows only its scene, so the constructor is searched for there, inactive ones
// included. The result is null without a scene, a constructor or an editor.
controls_editor* EditorOf(custom_button& b) {
  constructor* c = b.scene() ? b.scene()->FindObjectOfType<constructor>(true) : nullptr;
  return c ? controls_editor::Of(*c) : nullptr;
}

// A mode of the controls editor, run by the controller in its place in the frame.
void Mode(int order, const char* mode, EditorOp handler) {
  // The editor is looked up on each run from the constructor passed in, not captured, because the
  // mode is registered without any particular constructor at hand.
  constructor::RegisterMode(order, mode, [handler](constructor& c) {
    if (controls_editor* e = EditorOf(c)) (e->*handler)();
  });
}

}  // namespace

// Ties the editor to the rest of the program: operations for the screens, the tool itself, its
// input modes and the hooks of the controls.
BM_REGISTER(tools_controls_editor) {
  auto builder = RegisterComponent<controls_editor>("controls_editor");
  TypeInfo& ctl = RegisterComponent<constructor>("constructor").info();
  // Each entry is registered twice, on the editor and on the constructor, where the call is passed
  // on. A new parameterless step needs only a line in kOperations.
  for (const auto& [name, op] : kOperations) {
    builder.Operation(name, op);
    // op is copied into the lambda by name because a structured binding cannot be captured
    // directly in C++17.
    ctl.operations[name] = [op = op](Component& c, const std::any&) {
      if (controls_editor* e = EditorOf(static_cast<constructor&>(c))) (e->*op)();
    };
  }
  for (const auto& [name, op] : kIconOperations) {
    builder.Operation(name, op);
    ctl.operations[name] = [op = op](Component& c, const std::any& arg) {
      // The pointer form of any_cast gives null instead of throwing when the argument is empty or
      // not exactly an int, so a wrong call is logged and dropped.
      const int* index = std::any_cast<int>(&arg);
      if (!index) {
        Log("controls editor: an icon choice came without its index");
        return;
      }
      if (controls_editor* e = EditorOf(static_cast<constructor&>(c))) (e->*op)(*index);
    };
  }
  // Adds the editor only when the constructor has none, so running this again does not make a
  // second. With pc_input true and touch emulation on, is_pc_input comes out false and the touch
  // flows are used.
  constructor::RegisterTool("controls_editor", [](constructor& c) {
    if (!controls_editor::Of(c)) c.object()->AddComponent<controls_editor>();
    // The touch flows (every control placed on the screen) whenever the game runs as the touch build,
    // also a desktop build started with --touch.
    c.is_pc_input = Input::pc_input() && !Input::touch_emulation();
  });
  // The strings must match the states set by the steps above letter for letter; with a mismatch
  // the step would show its panel but get no input. The order value sets the mode's place in the
  // frame.
  Mode(mode_order::kKeyForControl, "create_pc_button_input", &controls_editor::PCInputWaitButtonForCreate);
  Mode(mode_order::kControlPlace, "create_button_pos", &controls_editor::ButtonPosInput);
  Mode(mode_order::kControlBlocks, "create_button_objs", &controls_editor::CreateButtonPickObjInput);
  Mode(mode_order::kControlDirections, "change_directions", &controls_editor::ChangeDirectionsInput);
  // A control clicked in the editor's lists reaches this editor through the control's hooks.
  custom_button::on_pick_for_edit = [](custom_button& b) {
    // The hooks are static and shared by all controls, so the editor is found from the control
    // that was clicked.
    if (controls_editor* e = EditorOf(b)) e->SelectButtonForEdit(&b);
  };
  custom_button::on_pick_for_remove = [](custom_button& b) {
    // This leads to the question, not straight to the removal.
    if (controls_editor* e = EditorOf(b)) e->AskRemoveButton(&b);
  };
}

}  // namespace bm
