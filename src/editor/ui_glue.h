#pragma once
// The few interface operations the editor needs, in one place: texts, toggles, images, the
// pointer-over-interface test and screen-to-rectangle conversion.

#include <memory>
#include <string>

#include "platform/render/texture.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"

namespace bm {

class Scene;

/// True if the pointer (-1: the mouse; otherwise a finger id) is over an interface element.
bool PointerOverUi(int pointer_id);
/// The text of the Text element on `o` (or its first below it).
void SetUiText(Object* o, const std::string& text);
void SetUiTextColor(Object* o, Color c);
std::string GetUiText(Object* o);
/// Sets a Toggle's state; with `notify` its change event fires.
void SetUiToggle(Object* o, bool on, bool notify);
bool GetUiToggle(Object* o);
void SetUiImage(Object* o, std::shared_ptr<Texture> texture);
void SetUiImageColor(Object* o, Color c);
void SetUiSlider(Object* o, float value, bool notify);
/// A screen point as a local point of the rectangle of `rect` (lower-left origin when its pivot is there).
bool ScreenToRectLocal(Object* rect, Vec2 screen, Vec2& local);
/// The size of the rectangle of `rect` in its own units.
Vec2 UiRectSize(Object* rect);
/// Sets the anchored position of the rectangle of `o`.
void SetUiAnchoredPosition(Object* o, Vec2 p);
/// The centre of the rectangle of `o` in screen pixels (bottom-left origin); false without one.
bool UiScreenCentre(Object* o, Vec2& centre);
/// The input field text on `o`.
std::string GetUiInputText(Object* o);
void SetUiInputText(Object* o, const std::string& text);

}  // namespace bm
