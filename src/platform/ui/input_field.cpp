/*
 * Edits a line of UTF-8 text while the field holds the focus. Typed input is applied to a copy of
 * the text and handed to SetText, which cuts, stores, copies to the label and notifies. Gaining
 * and losing the focus bracket an edit through focused_, and the end-of-edit events fire from
 * OnDeselect whether the focus moved away or return was typed.
 */
#include "platform/ui/input_field.h"

#include <cmath>

#include <SDL.h>

#include "platform/input/input.h"
#include "platform/scene/scene.h"
#include "platform/ui/font.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/style.h"
#include "platform/ui/ui_system.h"

namespace bm::ui {

namespace {
// Steps over whole code points, so the cut never lands inside a multi-byte character.
std::string CutToLimit(const std::string& t, int limit) {
  if (limit <= 0) return t;
  size_t i = 0;
  for (int n = 0; n < limit && i < t.size(); ++n) NextCodepoint(t, i);
  return t.substr(0, i);
}
}  // namespace

void InputField::SetText(const std::string& t, bool notify) {
  std::string cut = CutToLimit(t, character_limit);
  // Compared after cutting, so adding to a field already at its limit raises no event.
  if (cut == text) return;
  text = std::move(cut);
  if (Text* label = text_component.Get()) label->text = text;
  if (notify) {
    on_value_changed.Invoke(text);
    if (changed_fn) changed_fn(text);
  }
}

void InputField::OnLayout(const Rect& rect) {
  Selectable::OnLayout(rect);
  if (Text* label = text_component.Get()) label->text = text;
  if (Text* p = placeholder.Get(); p && p->enabled() != text.empty()) p->set_enabled(text.empty());
}

void InputField::OnSelect() {
  focused_ = true;
  // Phones show their keyboard while text input is on.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
}

void InputField::OnDeselect() {
  // Clearing focused_ before the events makes a repeated or nested call return here, so one edit
  // ends once.
  if (!focused_) return;
  focused_ = false;
  // The desktop keeps text input on for the whole game; a phone hides its keyboard.
  if (!Input::pc_input() && SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
  on_end_edit.Invoke(text);
  if (end_edit_fn) end_edit_fn(text);
}

void InputField::OnTextInput(std::string_view utf8) {
  if (!interactable) return;
  // Working on a copy means a chunk with several characters or backspaces gives at most one change
  // event.
  std::string next = text;
  bool done = false;
  for (size_t i = 0; i < utf8.size();) {
    size_t at = i;
    uint32_t cp = NextCodepoint(utf8, i);
    if (cp == '\b') PopCodepoint(next);
    else if (cp == '\n' || cp == '\r') done = true;
    else if (cp >= 0x20 && cp != 0x7F && (character_limit <= 0 || CodepointCount(next) < size_t(character_limit)))
      next.append(utf8.substr(at, i - at));
    if (done) break;
  }
  SetText(next, true);
  if (done && scene())
    if (auto* ui = scene()->FindService<UiSystem>(); ui && ui->focused() == this) ui->SetFocus(nullptr);
  // Still focused here means no UiSystem ended the edit, so it is ended directly.
  if (done && focused_) OnDeselect();
}

void InputField::DrawAfterChildren(DrawContext& ctx, const Rect& pixels) {
  // The caret shows during the first half of each second.
  if (!focused_ || std::fmod(ctx.time, 1.0f) >= 0.5f) return;
  Text* label = text_component.Get();
  if (!label) return;
  Rect r;
  if (!ComputeRectOf(label->object(), r)) return;
  const Text::Layout& l = label->last_layout();
  // Without a line height from the label, the caret takes 60% of the field's height: 24 pixels for
  // a field of 40.
  float h = l.line_height > 0 ? l.line_height : pixels.height * 0.6f;
  Rect caret{std::round(r.x * ctx.scale + l.end.x), std::round(r.y * ctx.scale + l.end.y),
             std::max(2.0f, std::round(ctx.scale * 3)), std::round(h)};
  ctx.AddRect(caret, label->DrawColor());
}

}  // namespace bm::ui
