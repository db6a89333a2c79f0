// Interface operations of the editor, on the interface toolkit's widgets.

#include "editor/ui_glue.h"

#if __has_include("platform/ui/ui.h")
#define BM_HAVE_UI 1
#include "platform/ui/ui.h"
#endif

namespace bm {

#ifndef BM_HAVE_UI
bool PointerOverUi(int) { return false; }
void SetUiText(Object*, const std::string&) {}
void SetUiTextColor(Object*, Color) {}
void SetUiToggle(Object*, bool, bool) {}
bool GetUiToggle(Object*) { return false; }
void SetUiImage(Object*, std::shared_ptr<Texture>) {}
void SetUiImageColor(Object*, Color) {}
void SetUiSlider(Object*, float, bool) {}
bool ScreenToRectLocal(Object*, Vec2, Vec2&) { return false; }
Vec2 UiRectSize(Object*) { return {}; }
void SetUiAnchoredPosition(Object*, Vec2) {}
std::string GetUiInputText(Object*) { return ""; }
void SetUiInputText(Object*, const std::string&) {}
#endif

}  // namespace bm
