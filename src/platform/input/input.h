#pragma once
// Touches, mouse and keys as the game reads them: a snapshot of the input of the current frame, filled
// by the SDL event feed (platform/input/sdl_input.h) in the game and by a scripted timeline
// (platform/input/input_script.h) in tests. Positions are screen pixels with the origin at the
// bottom-left corner and y up, as the interface and Screen use them.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/math.h"

namespace bm {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int finger_id = 0;
  Vec2 position;         ///< screen pixels, bottom-left origin
  Vec2 delta_position;   ///< movement since the previous frame, pixels
  float delta_time = 0;  ///< seconds since the touch last changed
  TouchPhase phase = TouchPhase::Began;
  int tap_count = 1;
};

/// Key codes by the numbers that saved constructions store; the table is fixed. Some names share a
/// number (the Meta/Command/Apple keys). Joystick buttons: JoystickButton0..19 are 330..349 (any pad),
/// pad N (1..8) button K is 330 + 20 * N + K (see JoystickButton()).
enum class KeyCode : int {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Clear = 12,
  Return = 13,
  Pause = 19,
  Escape = 27,
  Space = 32,
  Exclaim = 33,
  DoubleQuote = 34,
  Hash = 35,
  Dollar = 36,
  Percent = 37,
  Ampersand = 38,
  Quote = 39,
  LeftParen = 40,
  RightParen = 41,
  Asterisk = 42,
  Plus = 43,
  Comma = 44,
  Minus = 45,
  Period = 46,
  Slash = 47,
  Alpha0 = 48,
  Alpha1 = 49,
  Alpha2 = 50,
  Alpha3 = 51,
  Alpha4 = 52,
  Alpha5 = 53,
  Alpha6 = 54,
  Alpha7 = 55,
  Alpha8 = 56,
  Alpha9 = 57,
  Colon = 58,
  Semicolon = 59,
  Less = 60,
  Equals = 61,
  Greater = 62,
  Question = 63,
  At = 64,
  LeftBracket = 91,
  Backslash = 92,
  RightBracket = 93,
  Caret = 94,
  Underscore = 95,
  BackQuote = 96,
  A = 97,
  B = 98,
  C = 99,
  D = 100,
  E = 101,
  F = 102,
  G = 103,
  H = 104,
  I = 105,
  J = 106,
  K = 107,
  L = 108,
  M = 109,
  N = 110,
  O = 111,
  P = 112,
  Q = 113,
  R = 114,
  S = 115,
  T = 116,
  U = 117,
  V = 118,
  W = 119,
  X = 120,
  Y = 121,
  Z = 122,
  LeftCurlyBracket = 123,
  Pipe = 124,
  RightCurlyBracket = 125,
  Tilde = 126,
  Delete = 127,
  Keypad0 = 256,
  Keypad1 = 257,
  Keypad2 = 258,
  Keypad3 = 259,
  Keypad4 = 260,
  Keypad5 = 261,
  Keypad6 = 262,
  Keypad7 = 263,
  Keypad8 = 264,
  Keypad9 = 265,
  KeypadPeriod = 266,
  KeypadDivide = 267,
  KeypadMultiply = 268,
  KeypadMinus = 269,
  KeypadPlus = 270,
  KeypadEnter = 271,
  KeypadEquals = 272,
  UpArrow = 273,
  DownArrow = 274,
  RightArrow = 275,
  LeftArrow = 276,
  Insert = 277,
  Home = 278,
  End = 279,
  PageUp = 280,
  PageDown = 281,
  F1 = 282,
  F2 = 283,
  F3 = 284,
  F4 = 285,
  F5 = 286,
  F6 = 287,
  F7 = 288,
  F8 = 289,
  F9 = 290,
  F10 = 291,
  F11 = 292,
  F12 = 293,
  F13 = 294,
  F14 = 295,
  F15 = 296,
  Numlock = 300,
  CapsLock = 301,
  ScrollLock = 302,
  RightShift = 303,
  LeftShift = 304,
  RightControl = 305,
  LeftControl = 306,
  RightAlt = 307,
  LeftAlt = 308,
  RightMeta = 309,
  RightCommand = 309,
  RightApple = 309,
  LeftMeta = 310,
  LeftCommand = 310,
  LeftApple = 310,
  LeftWindows = 311,
  RightWindows = 312,
  AltGr = 313,
  Help = 315,
  Print = 316,
  SysReq = 317,
  Break = 318,
  Menu = 319,
  Mouse0 = 323,
  Mouse1 = 324,
  Mouse2 = 325,
  Mouse3 = 326,
  Mouse4 = 327,
  Mouse5 = 328,
  Mouse6 = 329,
  JoystickButton19 = 349,
  Joystick1Button0 = 350,
  Joystick8Button19 = 509,
};

/// Pad `pad` (0 = any pad, 1..8) button `button` (0..19).
constexpr KeyCode JoystickButton(int pad, int button) { return static_cast<KeyCode>(330 + 20 * pad + button); }

/// The key's name for labels ("Escape", "A", "Alpha1", "Keypad0", "Mouse0"); the first name for a shared
/// number ("RightMeta"); "" for a number that is not in the table.
std::string_view KeyCodeName(KeyCode key);
/// The key code of a name (any of the shared names); false if the name is not in the table.
bool KeyCodeFromName(std::string_view name, KeyCode& key);
/// Every distinct key code of the table except None, in ascending order (the order in which a
/// "press a key" prompt scans them).
std::span<const KeyCode> AllKeyCodes();
/// True if `number` is a key code of the table (None included).
bool IsKeyCode(int number);

/// The input of the current frame. Everything here is read on the game thread.
class Input {
 public:
  static int touch_count();
  /// Touch `index` of touches(); a default Touch if the index is out of range.
  static Touch GetTouch(int index);
  /// The fingers on the screen this frame, in the order they touched; ended and cancelled fingers are
  /// listed for the one frame in which they ended.
  static const std::vector<Touch>& touches();

  /// Buttons 0 left, 1 right, 2 middle, 3..6 extra buttons. Down/Up: pressed/released this frame.
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonUp(int button);
  /// The pointer in screen pixels (z = 0).
  static Vec3 mouse_position();
  /// Wheel movement this frame in notches (y > 0: away from the player).
  static Vec2 mouse_scroll_delta();
  /// "Mouse X", "Mouse Y": the pointer's movement this frame in pixels times mouse_axis_scale() (y up);
  /// "Mouse ScrollWheel": the wheel's vertical notches this frame times 0.1. Other names give 0.
  static float GetAxis(std::string_view name);
  /// Axis units per pixel of the "Mouse X"/"Mouse Y" axes (0.1 by default).
  static float mouse_axis_scale();
  static void set_mouse_axis_scale(float scale);

  /// Keys by code, mouse buttons included (Mouse0..Mouse6). Down/Up: pressed/released this frame.
  static bool GetKeyDown(KeyCode key);
  static bool GetKey(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  /// Some key or mouse button went down this frame / is held.
  static bool any_key_down();
  static bool any_key();
  /// Text typed this frame, UTF-8 ("\b" for a backspace, "\n" for return, as text fields read them).
  static const std::string& input_string();

  /// Whether touches are also reported as mouse events. The game keeps it off so that a tap is seen
  /// once, as a touch; with it on, the first finger also drives mouse button 0 and the pointer.
  static bool simulate_mouse_with_touches();
  static void set_simulate_mouse_with_touches(bool on);

  /// Touch build on a desktop: the left mouse button acts as a single finger, Ctrl+drag as two fingers
  /// mirrored about the press point (pinch and rotate) and Shift+drag as two fingers moving together
  /// (pan); the mouse then reports no left button. Off in the mouse-and-keyboard build unless asked
  /// for (--touch); on by default in the touch build.
  static bool touch_emulation();
  static void SetTouchEmulation(bool on);

  /// True in the mouse-and-keyboard build (BRICKMOOR_PC_INPUT).
  static constexpr bool pc_input() {
#ifdef BRICKMOOR_PC_INPUT
    return true;
#else
    return false;
#endif
  }
};

}  // namespace bm
