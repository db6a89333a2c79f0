#pragma once
// The interface toolkit in one header: retained widgets that are scene objects under a screen-space
// Canvas, written in scene and template files like any component (docs/templates.md), for example
//
//   {"name": "play", "components": [
//     {"type": "RectTransform", "anchor_min": [1, 0], "anchor_max": [1, 0], "pivot": [1, 0],
//      "anchored_position": [-40, 40], "size_delta": [200, 120]},
//     {"type": "Image", "corner_radius": -1},
//     {"type": "Button", "on_click": [{"target": "/constructor", "op": "Play"}]}],
//    "children": [{"name": "label", "components": [{"type": "Text", "text": "Play"}]}]}
//
// Common operations are one line each:
//   ui::PointerOverUi(pointer_id)                     pointer over the interface (-1 mouse, finger id)
//   ui::Find<ui::Text>(o)->text = "…"                 a label (on `o` or its first below it)
//   ui::Find<ui::Text>(o)->color = c
//   ui::Find<ui::Toggle>(o)->Set(on, notify)          and ->is_on
//   ui::Find<ui::Image>(o)->set_texture(t)            and ->color = c
//   ui::Find<ui::Slider>(o)->Set(v, notify)           and ->value
//   ui::ScreenToRectLocal(o, screen, local)           local point from the pivot (lower-left pivot:
//                                                     from the lower-left corner), canvas units
//   ui::RectSize(o)                                   the rectangle's size, canvas units
//   ui::SetAnchoredPosition(o, p)
//   ui::Find<ui::InputField>(o)->text                 and ->SetText(t, notify)
//   ui::WorldToScreenPoint(view_projection, world)    a world point to screen pixels
//   ui::ScreenToCanvasPosition(o, screen)             the anchored position that puts `o`'s pivot there

#include "platform/ui/canvas.h"
#include "platform/ui/debug_overlay.h"
#include "platform/ui/element.h"
#include "platform/ui/font.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/shade.h"
#include "platform/ui/slider.h"
#include "platform/ui/style.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_system.h"

#include "platform/scene/object.h"

namespace bm::ui {

/// The component T on `o`, or on its first active descendant that has one; nullptr if none (or no `o`).
template <class T>
T* Find(const Object* o) {
  if (!o) return nullptr;
  if (T* t = o->GetComponent<T>()) return t;
  return o->GetComponentInChildren<T>(true);
}

/// The running app's interface pass (nullptr when no app runs).
UiSystem* System();

/// True if the pointer (-1: the mouse; otherwise a finger id) is over an interface element that takes
/// pointers (a raycast target of an active, visible screen) at its position this frame; a finger that
/// pressed a button and slid off it is over the view again.
bool PointerOverUi(int pointer_id);
/// A screen point (pixels, bottom-left origin) as a point of the rectangle of `o`, measured from its
/// pivot in canvas units (so from the lower-left corner when the pivot is (0, 0)). False without a
/// rectangle under a canvas.
bool ScreenToRectLocal(const Object* o, Vec2 screen, Vec2& local);
/// The size of the rectangle of `o` in canvas units ({0, 0} without one).
Vec2 RectSize(const Object* o);
/// Sets the anchored position of the RectTransform of `o` (nothing without one).
void SetAnchoredPosition(Object* o, Vec2 p);
/// The anchored position of `o` that puts its pivot on a screen point (elements that follow a point of
/// the world: WorldToScreenPoint, then this).
Vec2 ScreenToCanvasPosition(const Object* o, Vec2 screen);
/// A world point to screen pixels through a camera's view-projection matrix: x, y from the bottom-left
/// corner, z the clip-space w (> 0 in front of the camera).
Vec3 WorldToScreenPoint(const Mat4& view_projection, Vec3 world, Vec2 screen_size);
Vec3 WorldToScreenPoint(const Mat4& view_projection, Vec3 world);
/// Whether `o` is shown: active in the hierarchy and under an enabled canvas.
bool IsVisible(const Object* o);

}  // namespace bm::ui
