/*
 * Turns a creation's control records into on-screen widgets, and turns presses, keys and slider
 * changes into "Move" and "Stop" messages to the target blocks. MakeCustomButton builds the
 * widget, attaches the shared record and calls Init, which sets the state and the owner. The state
 * then decides what input does: in "move" Update, Move and Stop drive the blocks, while in "edit"
 * and "delete" a click goes through Action to the static hooks. Targets are looked up through the
 * owner by identity at each message, so no block pointers are kept.
 */
#include "runtime/custom_button.h"

#include "model/creation.h"
#include "model/obj_info.h"
#include "platform/input/input.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/render/texture.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"
#include "runtime/blocks/editor_buttons.h"

namespace bm {

// These hooks are shared by all controls. Either may stay empty, since Action tests them before
// calling.
std::function<void(custom_button&)> custom_button::on_pick_for_edit;
std::function<void(custom_button&)> custom_button::on_pick_for_remove;

void custom_button::Init(const std::string& s, creation* c, bool is_pc) {
  // State and owner are set before the early return, so they are valid for controls that are not
  // plain too.
  button_state = s;
  owner = c;
  if (!is_plain()) return;
  // Kept for later, because OnObjects needs it to avoid lighting the lamp of a control that is
  // hidden during keyboard play.
  on_screen_ = !(is_pc && s == "move");
  if (ui::Image* i = img.Get()) {
    // With keyboard input the control is worked by its key and shows nothing while playing.
    bool shown = !(is_pc && s == "move");
    i->set_enabled(shown);
    if (auto* b = object()->GetComponent<ui::Button>()) b->interactable = shown;
  }
  if (ui::Image* i = ico.Get()) i->object()->SetActive(!is_pc);
  if (ui::Text* k = key_ico.Get()) {
    bool shown = is_pc && s != "move";
    k->object()->SetActive(shown);
    k->text = std::string(KeyCodeName(button_data->keyboard_button));
  }
  // The lamp is restored from the record, so a switch left on shows as lit when its widget is
  // built anew.
  if (Object* on = switch_on.Get()) on->SetActive(on_screen_ && button_data->is_swith && button_data->is_on);
}

// An index out of range and an empty entry both end in the plain mark. Each branch sets the corner
// radius, so a control can change from one look to the other and back.
void custom_button::ShowIcon(int index) {
  ui::Image* i = ico.Get();
  if (!i) return;
  const auto& icons = ControlIcons();
  if (index >= 0 && static_cast<size_t>(index) < icons.size() && icons[index]) {
    i->set_texture(icons[index]);
    i->corner_radius = 0;
  } else {
    i->set_texture(nullptr);
    i->corner_radius = -1;  // no picture: a plain mark
  }
}

// The list is read on the first call and kept for the rest of the run; a missing list file
// therefore leaves it empty until the program restarts. A control's icon index is a position in
// this list.
const std::vector<std::shared_ptr<Texture>>& ControlIcons() {
  static const std::vector<std::shared_ptr<Texture>> icons = [] {
    std::vector<std::shared_ptr<Texture>> list;
    std::optional<std::string> names = io::ReadFile(io::AssetsFolder() / "textures" / "icons" / "list.txt");
    if (!names) {
      Log("controls: no icon list at textures/icons/list.txt; controls show a plain mark");
      return list;
    }
    size_t start = 0;
    while (start < names->size()) {
      size_t end = names->find('\n', start);
      // The last line may lack a line break; taking the end of the text keeps it, and the next
      // start then lies past the end and stops the loop.
      if (end == std::string::npos) end = names->size();
      std::string name = names->substr(start, end - start);
      start = end + 1;
      // Handles lists saved with CRLF line ends, where the carriage return would otherwise become
      // part of the file name.
      if (!name.empty() && name.back() == '\r') name.pop_back();
      // Blank lines and rejected names take no index: "a.png", a blank line and "b.png" put b.png
      // at 1. Reordering or removing names shifts the icons of stored controls.
      if (name.empty()) continue;
      // Only plain names: the list never leads out of the icons folder.
      if (name.find_first_of("/\\") != std::string::npos || name.starts_with(".")) {
        Log("controls: icon name \"" + name + "\" is not a plain name; skipped");
        continue;
      }
      list.push_back(ui::LoadTexture("icons/" + name));  // a missing picture keeps its place (a plain mark)
    }
    return list;
  }();
  return icons;
}

void custom_button::Update(float /*dt*/) {
  if (button_state != "move" || !is_plain()) return;
  KeyCode key = button_data->keyboard_button;
  if (key == KeyCode::None) return;
  if (button_data->is_swith) {
    // A switch reacts only to the frame the key goes down; testing for a held key would flip it
    // every frame.
    if (Input::GetKeyDown(key)) Move();
    return;
  }
  if (Input::GetKey(key)) OnObjects();  // again every frame the key is held
  if (Input::GetKeyUp(key)) OffObjects();
}

void custom_button::Move() {
  if (button_state != "move") return;
  CustomButtonData& d = *button_data;
  if (d.is_swith) {
    creation* c = owner.Get();
    if (!c) return;  // a control of no creation drives nothing
    // The new state goes through the creation, and the flag is read from the record again
    // afterwards, so the message sent follows what the record now holds.
    c->SetControlOn(button_data, !d.is_on);
    if (d.is_on) OnObjects();
    else OffObjects();
    return;
  }
  OnObjects();
}

void custom_button::Stop() {
  // Releasing a switch does nothing; it is turned off by the next Move.
  if (button_state != "move" || button_data->is_swith) return;
  OffObjects();
}

// The target's direction scales the value: with direction -1 a slider at 0.5 sends -0.5. Unlike
// Move, this does not test the button state.
void custom_button::SliderMove(float f) {
  for (const auto& t : button_data->targets)
    if (t)
      if (Object* o = TargetObject(*t)) SendMessage(*o, "Move", static_cast<float>(t->direction) * f);
}

// Empty target entries and identities that match no block are passed over, so the remaining
// targets still get their message.
void custom_button::OnObjects() {
  for (const auto& t : button_data->targets)
    if (t)
      if (Object* o = TargetObject(*t)) SendMessage(*o, "Move", static_cast<float>(t->direction));
  if (Object* on = switch_on.Get()) on->SetActive(on_screen_);
}

void custom_button::OffObjects() {
  for (const auto& t : button_data->targets)
    if (t)
      if (Object* o = TargetObject(*t)) SendMessage(*o, "Stop");
  if (Object* on = switch_on.Get()) on->SetActive(false);
}

void custom_button::Action() {
  if (button_state == "edit") {
    // The state changes before the hook runs, so further clicks do nothing until "edit" is set
    // again, and a state set by the hook is not overwritten. "delete" stays active for the next
    // pick.
    button_state = "wait";
    if (on_pick_for_edit) on_pick_for_edit(*this);
  } else if (button_state == "delete") {
    if (on_pick_for_remove) on_pick_for_remove(*this);
  }
}

Object* custom_button::TargetObject(const CustomButtonTarget& t) const {
  creation* c = owner.Get();
  return c ? c->FindBlock(t.obj_id.str()) : nullptr;
}

// ---- laying controls out ----

namespace {

ui::RectTransform* PlaceRect(Object* o, Vec2 anchor, Vec2 size, Vec2 pos = {}) {
  auto* rt = o->AddComponent<ui::RectTransform>();
  rt->anchor_min = rt->anchor_max = anchor;
  rt->pivot = {0.5f, 0.5f};
  rt->size_delta = size;
  rt->anchored_position = pos;
  return rt;
}

constexpr Color kControlColor{0.15f, 0.17f, 0.2f, 0.6f};
constexpr Color kIconColor{0.92f, 0.94f, 0.97f, 0.95f};
constexpr Color kLitColor{0.35f, 1, 0.45f, 1};

/// A push button or switch: background image with a Button, children "ico", "key" and "switch_on".
custom_button* MakeButton(Scene& s, Object* o, const CustomButtonData& d, const ControlLook& look) {
  float size = look.button_size;
  auto* back = o->AddComponent<ui::Image>();
  back->color = kControlColor;
  back->corner_radius = -1;
  auto* button = o->AddComponent<ui::Button>();
  auto* cb = o->AddComponent<custom_button>();
  cb->img = back;

  Object* ico = s.CreateObject("ico", o);
  PlaceRect(ico, {0.5f, 0.5f}, {size * 0.7f, size * 0.7f});
  auto* ico_img = ico->AddComponent<ui::Image>();
  // The icon lies over the button's background, so it must not catch the pointer itself.
  ico_img->raycast_target = false;
  ico_img->preserve_aspect = true;
  ico_img->color = kIconColor;
  if (d.ico_index >= 0 && static_cast<size_t>(d.ico_index) < look.icons.size() && look.icons[d.ico_index])
    ico_img->set_texture(look.icons[d.ico_index]);
  else ico_img->corner_radius = -1;  // no picture: a plain mark
  cb->ico = ico_img;

  Object* key = s.CreateObject("key", o);
  key->AddComponent<ui::RectTransform>()->Stretch();
  auto* label = key->AddComponent<ui::Text>();
  label->best_fit = true;
  label->max_size = static_cast<int>(size * 0.4f);
  label->wrap = false;
  cb->key_ico = label;

  Object* on = s.CreateObject("switch_on", o);
  // For a button size of 100 the lamp is 20 by 20 with its centre 15 units in from the corner on
  // both axes.
  PlaceRect(on, {1, 1}, {size * 0.2f, size * 0.2f}, {-size * 0.15f, -size * 0.15f});
  auto* lit = on->AddComponent<ui::Image>();
  lit->color = kLitColor;
  lit->corner_radius = -1;
  lit->raycast_target = false;
  // Starts hidden; Init shows it if the record calls for it.
  on->SetActive(false);
  cb->switch_on = on;

  // The callbacks hold a handle and not a raw pointer, so one that fires after the control is gone
  // finds null and does nothing.
  Handle<custom_button> h = cb;
  // Click, press and release are all wired whatever the state; Action, Move and Stop each check it
  // and ignore input that is not theirs.
  button->clicked_fn = [h] {
    if (custom_button* c = h.Get()) c->Action();
  };
  button->pressed_fn = [h] {
    if (custom_button* c = h.Get()) c->Move();
  };
  button->released_fn = [h] {
    if (custom_button* c = h.Get()) c->Stop();
  };
  return cb;
}

/// A slider: background, a handle, the value sent on every change.
custom_button* MakeSlider(Scene& s, Object* o, const CustomButtonData& d, const ControlLook& look) {
  auto* back = o->AddComponent<ui::Image>();
  back->color = kControlColor;
  back->corner_radius = -1;
  auto* slider = o->AddComponent<ui::Slider>();
  slider->min_value = look.slider_min;
  slider->max_value = look.slider_max;
  slider->direction = d.slider_vertical ? ui::SliderDirection::BottomToTop : ui::SliderDirection::LeftToRight;
  Object* handle = s.CreateObject("handle", o);
  auto* hr = handle->AddComponent<ui::RectTransform>();
  float knob = look.slider_thickness * 0.9f;
  hr->size_delta = d.slider_vertical ? Vec2{0, knob} : Vec2{knob, 0};
  auto* knob_img = handle->AddComponent<ui::Image>();
  knob_img->color = kIconColor;
  knob_img->corner_radius = -1;
  knob_img->raycast_target = false;
  slider->handle_rect = hr;
  // The starting value is set silently and before the callback is attached, as the control and its
  // record do not exist yet.
  slider->SetValueWithoutNotify(0);
  auto* cb = o->AddComponent<custom_button>();
  Handle<custom_button> h = cb;
  slider->changed_fn = [h](float v) {
    if (custom_button* c = h.Get()) c->SliderMove(v);
  };
  return cb;
}

}  // namespace

std::vector<custom_button*> LoadCustomButtonsToRect(creation& c, Object* panel, const std::string& state, bool is_pc,
                                                    const ControlLook& look) {
  std::vector<custom_button*> made;
  Scene* s = c.scene();
  if (!panel || !s) {
    Log("controls: no panel to lay the controls into");
    return made;
  }
  // Positions count from the panel's pivot, as the controls editor measures them.
  const auto& records = c.record().custom_buttons;
  for (size_t i = 0; i < records.size(); ++i) {
    const std::shared_ptr<CustomButtonData>& d = records[i];
    if (!d) continue;
    if (d->is_sensor) {
      // A sensor's control lives on its block; the controls editor gives it an edit button that
      // follows the block on the screen.
      continue;
    }
    // The object is named after the record's index, not its place among the widgets: with a sensor
    // at 1, three records give "0" and "2".
    made.push_back(MakeCustomButton(c, panel, d, std::to_string(i), state, is_pc, look));
  }
  return made;
}

custom_button* MakeCustomButton(creation& c, Object* panel, const std::shared_ptr<CustomButtonData>& d,
                                const std::string& name, const std::string& state, bool is_pc,
                                const ControlLook& look) {
  Scene* s = c.scene();
  // The panel must not be null here; LoadCustomButtonsToRect checks that before calling. A panel
  // without a RectTransform counts positions from its centre.
  Vec2 origin{0.5f, 0.5f};
  if (auto* prt = panel->GetComponent<ui::RectTransform>()) origin = prt->pivot;
  Object* o = s->CreateObject(name, panel);
  Vec2 size = !d->is_slider        ? Vec2{look.button_size, look.button_size}
              : d->slider_vertical ? Vec2{look.slider_thickness, look.slider_length}
                                   : Vec2{look.slider_length, look.slider_thickness};
  PlaceRect(o, origin, size, {d->pos_x, d->pos_y});
  custom_button* cb = d->is_slider ? MakeSlider(*s, o, *d, look) : MakeButton(*s, o, *d, look);
  // The record must be attached before Init, which reads the key and the switch state from it.
  cb->button_data = d;
  cb->Init(state, &c, is_pc);
  return cb;
}

// Sensor edit buttons are a separate component type and need their own pass. The panel itself is
// kept even if it carries one of these components.
void ClearRectFromButtons(Object* panel) {
  if (!panel || !panel->scene()) return;
  for (custom_button* cb : panel->GetComponentsInChildren<custom_button>(true))
    if (cb->object() != panel) panel->scene()->Destroy(cb->object());
  for (sensor_config_butoon* b : panel->GetComponentsInChildren<sensor_config_butoon>(true))
    if (b->object() != panel) panel->scene()->Destroy(b->object());
}

BM_REGISTER(runtime_custom_button) {
  // The press and release come from the control's own widget; they are not registered as messages so
  // that "Move" and "Stop" sent to a block reach only its object_control.
  RegisterComponent<custom_button>("custom_button")
      .Field("button_state", &custom_button::button_state)
      .Operation("SliderMove", &custom_button::SliderMove)
      .Operation("Action", &custom_button::Action);
}

}  // namespace bm
