#pragma once
// One line of text entry: clicked, it takes the keyboard focus and the typed text (SDL text input, so
// any script), shows a blinking caret, and reports changes and the end of the edit.

#include <functional>
#include <string>

#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace bm::ui {

class InputField : public Selectable {
 public:
  std::string text;
  /// The label that shows the text, and the one shown while the text is empty.
  Handle<Text> text_component;
  Handle<Text> placeholder;
  /// Greatest number of characters (0: no limit).
  int character_limit = 0;
  EventList on_value_changed;  ///< with the new text (std::string)
  EventList on_end_edit;       ///< with the text, when the focus leaves or return is pressed
  /// The same events for code, called after the bound operations.
  std::function<void(const std::string&)> changed_fn, end_edit_fn;

  unsigned kinds() const override { return kPress | kFocus | kLayoutHook | kLateDraw; }

  /// Sets the text (cut to the limit); the change event fires when it changes.
  void SetText(const std::string& t) { SetText(t, true); }
  void SetTextWithoutNotify(const std::string& t) { SetText(t, false); }
  void SetText(const std::string& t, bool notify);
  bool focused() const { return focused_; }

  void OnLayout(const Rect& rect) override;
  void DrawAfterChildren(DrawContext& ctx, const Rect& pixels) override;
  void OnSelect() override;
  void OnDeselect() override;
  void OnTextInput(std::string_view utf8) override;

 private:
  bool focused_ = false;
};

}  // namespace bm::ui
