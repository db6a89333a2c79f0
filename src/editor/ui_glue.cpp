// Interface operations of the editor, on the interface toolkit's widgets.

#include "editor/ui_glue.h"

#include "platform/ui/ui.h"

namespace bm {

bool PointerOverUi(int pointer_id) { return ui::PointerOverUi(pointer_id); }

void SetUiText(Object* o, const std::string& text) {
  if (auto* t = ui::Find<ui::Text>(o)) t->text = text;
}

std::string GetUiText(Object* o) {
  auto* t = ui::Find<ui::Text>(o);
  // An object without a text reads the same as one whose text is empty.
  return t ? t->text : std::string();
}

void SetUiTextColor(Object* o, Color c) {
  if (auto* t = ui::Find<ui::Text>(o)) t->color = c;
}

void SetUiToggle(Object* o, bool on, bool notify) {
  if (auto* t = ui::Find<ui::Toggle>(o)) t->Set(on, notify);
}

bool GetUiToggle(Object* o) {
  auto* t = ui::Find<ui::Toggle>(o);
  // A missing toggle reads as off.
  return t && t->is_on;
}

void SetUiImage(Object* o, std::shared_ptr<Texture> texture) {
  if (!o) return;
  // Looks on the object itself, unlike the text and toggle calls, which go through ui::Find. An
  // image on a child is not reached from its parent.
  if (auto* i = o->GetComponent<ui::Image>()) i->set_texture(std::move(texture));
}

void SetUiImageColor(Object* o, Color c) {
  if (!o) return;
  if (auto* i = o->GetComponent<ui::Image>()) i->color = c;
}

void SetUiSlider(Object* o, float value, bool notify) {
  if (auto* s = ui::Find<ui::Slider>(o)) s->Set(value, notify);
}

bool ScreenToRectLocal(Object* rect, Vec2 screen, Vec2& local) { return ui::ScreenToRectLocal(rect, screen, local); }

Vec2 UiRectSize(Object* rect) { return ui::RectSize(rect); }

void SetUiAnchoredPosition(Object* o, Vec2 p) { ui::SetAnchoredPosition(o, p); }

bool UiScreenCentre(Object* o, Vec2& centre) {
  Rect r;
  const ui::Canvas* canvas = nullptr;
  if (!o || !ui::ComputeRectOf(o, r, &canvas)) return false;
  // A rectangle without a canvas is taken to be in screen pixels already, hence the scale of 1.
  float scale = canvas ? canvas->scale_factor() : 1.0f;
  // The middle is found in canvas units and then scaled to pixels: x 100, width 50 and scale 2
  // give (100 + 25) * 2 = 250.
  centre = {(r.x + r.width * 0.5f) * scale, (r.y + r.height * 0.5f) * scale};
  return true;
}

std::string GetUiInputText(Object* o) {
  auto* f = ui::Find<ui::InputField>(o);
  return f ? f->text : std::string();
}

void SetUiInputText(Object* o, const std::string& text) {
  if (auto* f = ui::Find<ui::InputField>(o)) f->SetText(text, false);
}

}  // namespace bm
