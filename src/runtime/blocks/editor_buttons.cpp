/*
 * Connects two kinds of editor button to the actions behind them. Start hooks each component's
 * Click to the ui::Button on its own object. A sensor button then works the control given to Init,
 * while an icon button looks up the controller by type name and invokes an operation on it.
 */
#include "runtime/blocks/editor_buttons.h"

#include "platform/io/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/ui/selectable.h"
#include "runtime/blocks/block_body.h"
#include "runtime/custom_button.h"

namespace bm {

namespace {
/// Clicks of a button on the same object call `fn`.
template <class T>
void WireClick(T& self) {
  auto* b = self.object()->template GetComponent<ui::Button>();
  // A handler that is already set is kept, so a second Start changes nothing.
  if (!b || b->clicked_fn) return;
  // Captured as a handle, so a click that comes after the component is gone does nothing.
  Handle<T> h = &self;
  b->clicked_fn = [h] {
    if (T* t = h.Get()) t->Click();
  };
}
}  // namespace

void sensor_config_butoon::Start() { WireClick(*this); }

void sensor_config_butoon::Init(custom_button* c) {
  cb = c;
  ready = c != nullptr;
}

void sensor_config_butoon::Click() {
  custom_button* c = cb.Get();
  if (!ready || !c) return;
  // The control's own editing click: it drops to "wait" and the controller selects it.
  c->button_state = "edit";
  c->Action();
}

void ico_custom_button::Start() { WireClick(*this); }

void ico_custom_button::Click() {
  Component* ctl = scene() ? FindComponentOfType(*scene(), "constructor") : nullptr;
  if (!ctl) return;
  // With state "edit" and ico_index 3 the controller gets ChoseButtonIco with 3; a state other
  // than these two is logged and dropped.
  const char* op = state == "edit" ? "ChoseButtonIco" : state == "create" ? "CustomControlsCreateChoseIco" : nullptr;
  if (!op) {
    Log("icon button: unknown state \"" + state + "\"");
    return;
  }
  if (!Invoke(*ctl, op, ico_index)) Log(std::string("icon button: the controller has no ") + op);
}

BM_REGISTER(runtime_editor_buttons) {
  RegisterComponent<sensor_config_butoon>("sensor_config_butoon").Operation("Click", &sensor_config_butoon::Click);
  RegisterComponent<ico_custom_button>("ico_custom_button")
      .Field("ico_index", &ico_custom_button::ico_index)
      .Field("state", &ico_custom_button::state)
      .Operation("Click", &ico_custom_button::Click);
}

}  // namespace bm
