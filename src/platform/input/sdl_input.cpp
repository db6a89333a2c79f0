/*
 * Translates SDL events into calls of the raw input feed. The public entry picks one handler by
 * event type; the button and motion handlers convert the position and move the pointer, and with
 * touch emulation on, the left button starts a gesture whose one or two fingers follow the pointer
 * until release. Real fingers get small ids from a table that shares its id space with the
 * emulated ones. Gesture and table live in one static state. Mouse and touch copies that SDL makes
 * of each other are dropped, so that one action does not arrive twice.
 */
#include "platform/input/sdl_input.h"

#include <SDL.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/app/launcher.h"
#include "platform/app/screen.h"
#include "platform/input/input_feed.h"
#include "platform/input/internal/input_state.h"
#include "platform/input/internal/sdl_keys.h"

namespace bm {

namespace {

// Desktop touch emulation: what the left button's drag currently stands for.
enum class Gesture { None, OneFinger, Pinch, Pan };

constexpr Vec2 kPinchHalfSpan{60, 0};  // the two fingers start this far either side of the press
constexpr Vec2 kPanSpan{120, 0};       // the second finger of a pan, beside the pointer

struct SdlState {
  Gesture gesture = Gesture::None;
  Vec2 press;
  // SDL's (device, finger) pairs and the small finger ids they were given.
  struct Finger {
    SDL_TouchID device;
    SDL_FingerID finger;
    int id;
  };
  std::vector<Finger> fingers;
};

SdlState& Sdl() {
  static SdlState state;
  return state;
}

// Window coordinates (top-left origin, window units) to screen pixels (bottom-left origin).
Vec2 WindowToScreen(float x, float y, Uint32 window_id) {
  float sx = 1, sy = 1;
  // An unknown or zero window id leaves the scale at 1, so the coordinates are taken as pixels.
  if (SDL_Window* window = window_id ? SDL_GetWindowFromID(window_id) : nullptr) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w > 0 && h > 0) {
      sx = static_cast<float>(Screen::width) / static_cast<float>(w);
      sy = static_cast<float>(Screen::height) / static_cast<float>(h);
    }
  }
  // y is flipped about the last row: with a 720-pixel screen and a 360-unit window the scale is 2,
  // so y = 0 gives 719 and y = 100 gives 519.
  return {x * sx, static_cast<float>(Screen::height) - 1.0f - y * sy};
}

bool ControlHeld() { return Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl); }
bool ShiftHeld() { return Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift); }

void PlaceGestureFingers(Vec2 pointer, TouchPhase phase) {
  auto& s = Sdl();
  switch (s.gesture) {
    case Gesture::None: break;
    case Gesture::OneFinger: InputFeedTouch(0, phase, pointer); break;
    case Gesture::Pinch: {
      // Finger 1 is finger 0 mirrored about the press: press at (400, 300) and pointer at (420,
      // 300) give r = (80, 0) and fingers at x = 480 and 320.
      Vec2 r = kPinchHalfSpan + (pointer - s.press);
      InputFeedTouch(0, phase, s.press + r);
      InputFeedTouch(1, phase, s.press - r);
      break;
    }
    case Gesture::Pan:
      InputFeedTouch(0, phase, pointer);
      InputFeedTouch(1, phase, pointer + kPanSpan);
      break;
  }
}

void EmulatedPress(Vec2 pointer) {
  auto& s = Sdl();
  if (s.gesture != Gesture::None) return;
  // The modifiers are read only here, so letting go of Ctrl or Shift in mid-drag does not change
  // the gesture; Ctrl wins if both are held.
  s.gesture = ControlHeld() ? Gesture::Pinch : ShiftHeld() ? Gesture::Pan : Gesture::OneFinger;
  s.press = pointer;
  PlaceGestureFingers(pointer, TouchPhase::Began);
}

void EmulatedRelease(Vec2 pointer) {
  // The fingers have to be lifted while the gesture is still set, as it decides which ones there
  // are. With no gesture this feeds nothing.
  PlaceGestureFingers(pointer, TouchPhase::Ended);
  Sdl().gesture = Gesture::None;
}

int FingerId(SDL_TouchID device, SDL_FingerID finger, bool create) {
  auto& fingers = Sdl().fingers;
  for (const auto& f : fingers)
    if (f.device == device && f.finger == finger) return f.id;
  if (!create) return -1;
  // The lowest id no finger (real or emulated) is using.
  int id = Sdl().gesture == Gesture::None ? 0 : 2;
  // Ids 0 and 1 stay reserved for a gesture in progress. Input::touches() is checked too, because
  // a finger lifted this frame is still listed there after its table entry is gone. With ids 0 and
  // 1 taken, the scan settles on 2.
  for (bool taken = true; taken;) {
    taken = false;
    for (const auto& f : fingers) taken = taken || f.id == id;
    for (const Touch& t : Input::touches()) taken = taken || t.finger_id == id;
    if (taken) ++id;
  }
  fingers.push_back({device, finger, id});
  return id;
}

void ForgetFinger(SDL_TouchID device, SDL_FingerID finger) {
  std::erase_if(Sdl().fingers, [&](const SdlState::Finger& f) { return f.device == device && f.finger == finger; });
}

void OnTouchFinger(const SDL_TouchFingerEvent& e) {
  if (e.touchId == SDL_MOUSE_TOUCHID) return;  // SDL's own copy of the mouse
  // SDL gives finger positions as fractions of the window, so 0.5 down a 720-pixel screen is y =
  // 359.
  Vec2 p{e.x * static_cast<float>(Screen::width),
         static_cast<float>(Screen::height) - 1.0f - e.y * static_cast<float>(Screen::height)};
  if (e.type == SDL_FINGERDOWN) {
    InputFeedTouch(FingerId(e.touchId, e.fingerId, true), TouchPhase::Began, p);
    return;
  }
  int id = FingerId(e.touchId, e.fingerId, false);
  // A motion or lift with no known press, for example after a reset, is dropped.
  if (id < 0) return;
  if (e.type == SDL_FINGERMOTION) {
    InputFeedTouch(id, TouchPhase::Moved, p);
  } else {
    InputFeedTouch(id, TouchPhase::Ended, p);
    ForgetFinger(e.touchId, e.fingerId);
  }
}

void OnMouseButton(const SDL_MouseButtonEvent& e) {
  if (e.which == SDL_TOUCH_MOUSEID) return;  // touches are not mouse events
  int button = input_internal::MouseButtonFromSdl(e.button);
  if (button < 0) return;
  bool down = e.type == SDL_MOUSEBUTTONDOWN;
  Vec2 p = WindowToScreen(static_cast<float>(e.x), static_cast<float>(e.y), e.windowID);
  InputFeedMouseMove(p);
  if (button == 0 && Input::touch_emulation()) {
    if (down) EmulatedPress(p);
    else EmulatedRelease(p);
    return;
  }
  InputFeedMouseButton(button, down);
}

void OnMouseMotion(const SDL_MouseMotionEvent& e) {
  if (e.which == SDL_TOUCH_MOUSEID) return;
  Vec2 p = WindowToScreen(static_cast<float>(e.x), static_cast<float>(e.y), e.windowID);
  InputFeedMouseMove(p);
  if (Input::touch_emulation()) PlaceGestureFingers(p, TouchPhase::Moved);
}

void OnMouseWheel(const SDL_MouseWheelEvent& e) {
  if (e.which == SDL_TOUCH_MOUSEID) return;
  Vec2 notches{e.preciseX, e.preciseY};
  // Flipped means the system has reversed the sign of the scroll; this turns it back.
  if (e.direction == SDL_MOUSEWHEEL_FLIPPED) notches = notches * -1.0f;
  InputFeedMouseWheel(notches);
}

void OnKey(const SDL_KeyboardEvent& e) {
  bool down = e.type == SDL_KEYDOWN;
  KeyCode key = input_internal::KeyCodeFromSdl(e.keysym.sym, e.keysym.scancode);
  // Text fields read backspace and return from the typed text, key repeats included.
  if (down && key == KeyCode::Backspace) InputFeedText("\b");
  if (down && (key == KeyCode::Return || key == KeyCode::KeypadEnter)) InputFeedText("\n");
  // Repeats stop here, so holding a key feeds a single press; the text above has already taken the
  // repeat.
  if (key == KeyCode::None || e.repeat) return;
  InputFeedKey(key, down);
}

}  // namespace

namespace input_internal {
void ResetEmulation() {
  auto& s = Sdl();
  // No Ended is fed for fingers still down; only this translation's own record of them is dropped.
  s.gesture = Gesture::None;
  s.fingers.clear();
}
}  // namespace input_internal

void InputFeedSdlEvent(const void* sdl_event) {
  if (!sdl_event) return;
  const SDL_Event& e = *static_cast<const SDL_Event*>(sdl_event);
  switch (e.type) {
    case SDL_MOUSEMOTION: OnMouseMotion(e.motion); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: OnMouseButton(e.button); break;
    case SDL_MOUSEWHEEL: OnMouseWheel(e.wheel); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: OnKey(e.key); break;
    case SDL_TEXTINPUT: InputFeedText(e.text.text); break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: OnTouchFinger(e.tfinger); break;
    default: break;
  }
}

void InputApplyLaunchOptions(const LaunchOptions& options) {
  Input::SetTouchEmulation(options.touch || !Input::pc_input());
}

}  // namespace bm
