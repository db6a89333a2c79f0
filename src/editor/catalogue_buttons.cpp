/*
 * Passes a click on a catalogue button to the scene's constructor, together with the index the
 * button holds; with no constructor in the scene the click does nothing.
 */
#include "editor/catalogue_buttons.h"

#include "editor/constructor.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

void obj_select_button::Click() {
  if (auto* c = scene()->FindObjectOfType<constructor>()) c->SelectObj(obj_index);
}

void category_button::Click() {
  if (auto* c = scene()->FindObjectOfType<constructor>()) c->OpenCategory(category_index);
}

// Click is registered beside the index field, so both can be reached by name.
BM_REGISTER(editor_catalogue_buttons) {
  RegisterComponent<obj_select_button>("obj_select_button")
      .Field("obj_index", &obj_select_button::obj_index)
      .Operation("Click", &obj_select_button::Click);
  RegisterComponent<category_button>("category_button")
      .Field("category_index", &category_button::category_index)
      .Operation("Click", &category_button::Click);
}

}  // namespace bm
