#pragma once
// The base of every interface component: what the layout and drawing pass and the event system ask of
// it. A component says which roles it plays (kinds()) so that the pass casts each component once.
//
// Units: rectangles of the layout are in canvas units (the 1920×1080 reference scaled to the screen),
// origin at the bottom-left corner of the screen, y up. Drawing and pointer positions are screen pixels
// with the same origin. pixels = canvas units × the canvas's scale factor.

#include <memory>
#include <string_view>

#include "platform/render/draw2d.h"
#include "platform/scene/component.h"
#include "platform/scene/math.h"

namespace bm::ui {

/// One pointer event as an element receives it. Positions are screen pixels, bottom-left origin.
struct PointerEvent {
  int pointer_id = -1;  ///< -1: the mouse; otherwise a finger id
  Vec2 position;
  Vec2 delta;           ///< movement since the previous event of this pointer
  Vec2 press_position;  ///< where the pointer went down
};

/// What a graphic draws into: the draw list, the clip of the scroll views around it, the alpha of the
/// canvas groups above it and the canvas's scale.
struct DrawContext {
  DrawList2D* list = nullptr;
  float scale = 1;  ///< pixels per canvas unit
  float alpha = 1;  ///< product of the canvas groups above
  Rect clip;        ///< in pixels, when clipped
  bool clipped = false;
  float time = 0;  ///< unscaled seconds, for blinking carets and spinners

  /// A rectangle in pixels, tinted (alpha of the groups applied) and clipped; skipped when fully clipped
  /// or fully transparent.
  void AddRect(const Rect& pixels, Color color, std::shared_ptr<Texture> texture = nullptr, Vec2 uv_min = {0, 0},
               Vec2 uv_max = {1, 1}, int mode = 0, float corner_radius = 0);
  /// A quad already built (corners in pixels); the context's clip and alpha are applied.
  void Add(Quad2D quad);
};

class Element : public Component {
 public:
  enum Kind : unsigned {
    kRect = 1u << 0,          ///< RectTransform
    kGraphic = 1u << 1,       ///< draws itself, may take pointers (Graphic)
    kPress = 1u << 2,         ///< takes presses, releases and clicks (Selectable)
    kDrag = 1u << 3,          ///< takes drags (Slider, ScrollRect)
    kDragAtOnce = 1u << 4,    ///< its drag starts with the press, without a threshold (Slider)
    kScroll = 1u << 5,        ///< takes the mouse wheel (ScrollRect)
    kClipChildren = 1u << 6,  ///< children are clipped to its rectangle
    kLayoutHook = 1u << 7,    ///< OnLayout runs before its children are laid out
    kLateDraw = 1u << 8,      ///< DrawAfterChildren runs after its children are drawn
    kLayoutGroup = 1u << 9,   ///< places its children (LayoutGroup)
    kLayoutElement = 1u << 10,
    kScrollRect = 1u << 11,
    kFullScreen = 1u << 12,   ///< its rectangle is the whole canvas (Shade)
    kFocus = 1u << 13,        ///< keeps the keyboard focus once clicked (InputField)
    kCanvasGroup = 1u << 14,  ///< fades or blocks its subtree (CanvasGroup)
    kSizeFitter = 1u << 15,   ///< sizes its own rectangle from its layout group (ContentSizeFitter)
    kCanvas = 1u << 16,       ///< the root of an interface tree (Canvas)
  };
  virtual unsigned kinds() const = 0;

  /// Whether it takes pointer events now (a Selectable that is not interactable does not).
  virtual bool TakesPointer() const { return true; }

  // Layout and drawing (rectangles in canvas units, drawing in pixels).
  virtual void OnLayout(const Rect& /*rect*/) {}
  virtual void DrawAfterChildren(DrawContext& /*ctx*/, const Rect& /*pixels*/) {}

  // Pointer events, delivered by the event system to the nearest element at or above the topmost
  // raycast target under the pointer that takes them.
  /// A pointer went down on it (drag handlers hear of presses on the elements inside them too).
  virtual void OnPointerDown(const PointerEvent&) {}
  /// The pointer that pressed this element went up, wherever it is now.
  virtual void OnPointerUp(const PointerEvent&) {}
  /// Pressed and released over this element, without a drag taking the pointer in between.
  virtual void OnPointerClick(const PointerEvent&) {}
  /// A drag of an element above it took the pointer over: the press ends without a click.
  virtual void OnPointerCancel(const PointerEvent&) {}
  virtual void OnPointerEnter(const PointerEvent&) {}
  virtual void OnPointerExit(const PointerEvent&) {}
  virtual void OnBeginDrag(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnEndDrag(const PointerEvent&) {}
  /// Wheel notches (y > 0: away from the player).
  virtual void OnScroll(Vec2 /*notches*/) {}
  /// Keyboard focus (kFocus elements).
  virtual void OnSelect() {}
  virtual void OnDeselect() {}
  /// Text typed while focused (UTF-8; "\b" a backspace, "\n" return).
  virtual void OnTextInput(std::string_view /*utf8*/) {}
};

/// A colour that has not been given: the widget takes it from the style sheet.
inline constexpr Color kUnsetColor{-1, -1, -1, -1};
inline bool IsUnset(Color c) { return c.r < 0; }
inline Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

/// Intersection of two rectangles (empty: zero width or height).
Rect Intersect(const Rect& a, const Rect& b);

/// The component as an interface element, or nullptr; the answer is kept per registered type, so the
/// pass does not pay for a dynamic cast on every component of every frame.
Element* AsElement(Component* c);
/// The first enabled-or-not element on `o` whose kinds include `kind`.
Element* FindElement(const Object* o, unsigned kind);

}  // namespace bm::ui
