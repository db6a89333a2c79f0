/*
 * Collects keyboard, mouse and touch events into one shared state that the game reads through
 * Input. InputBeginFrame has to run before a frame's events are fed: it wipes what lasts one
 * frame, such as presses, releases, deltas and text, and moves each touch to its next phase. The
 * feed functions then add events to the state. Mouse buttons are stored as key slots, and the
 * first finger can drive the mouse as well, so one event may show up in several readings.
 */
#include "platform/input/input.h"

#include <algorithm>

#include "platform/app/app.h"
#include "platform/app/clock.h"
#include "platform/app/launcher.h"
#include "platform/app/window.h"
#include "platform/input/input_feed.h"
#include "platform/input/internal/input_state.h"
#include "platform/input/sdl_input.h"
#include "platform/scene/registry.h"

namespace bm {

using input_internal::FingerState;
using input_internal::GetState;
using input_internal::kKeySlots;
using input_internal::kMouseButtons;

namespace input_internal {
State& GetState() {
  static State state;
  return state;
}
}  // namespace input_internal

namespace {

constexpr int kMouse0 = static_cast<int>(KeyCode::Mouse0);

// Slot 0 is refused, so a key code of 0 never reads as pressed and is never stored.
bool ValidKeySlot(int code) { return code > 0 && code < kKeySlots; }
bool ValidButton(int button) { return button >= 0 && button < kMouseButtons; }

// `touches` is the copy that readers see. It must be rebuilt after each change to `fingers`, or
// GetTouch returns old phases.
void RebuildTouches() {
  auto& s = GetState();
  s.touches.clear();
  for (const FingerState& f : s.fingers) s.touches.push_back(f.touch);
}

FingerState* FindFinger(int finger_id) {
  for (FingerState& f : GetState().fingers)
    if (f.touch.finger_id == finger_id) return &f;
  return nullptr;
}

// Fingers stay in the order they landed. A lifted finger keeps its place until the next frame
// begins, so its own release still counts as the first finger's.
bool IsFirstFinger(int finger_id) {
  const auto& fingers = GetState().fingers;
  return !fingers.empty() && fingers.front().touch.finger_id == finger_id;
}

double Now() { return Time().unscaled_time; }

// Several moves in one frame add up: 10 to 13 to 20 gives a delta of 10. A touch that began this
// frame takes the new position but stays Began with no delta, so its start is not lost to a
// reader.
void MoveFinger(FingerState& f, Vec2 position) {
  Touch& t = f.touch;
  if (position == t.position) return;
  if (t.phase != TouchPhase::Began) {
    t.delta_position += position - t.position;
    t.phase = TouchPhase::Moved;
    double now = Now();
    t.delta_time = static_cast<float>(now - f.last_change);
    f.last_change = now;
  }
  t.position = position;
}

// A finger that ends in the frame it began still shows as began for that frame, so a quick tap is
// seen as began and then ended.
void LiftFinger(FingerState& f, TouchPhase phase, Vec2 position) {
  MoveFinger(f, position);
  // The phase stays Began for now; InputBeginFrame puts `end_phase` in its place.
  if (f.touch.phase == TouchPhase::Began) {
    f.end_pending = true;
    f.end_phase = phase;
  } else {
    f.touch.phase = phase;
  }
}

// Keeps at most one waiting touch per finger. Began creates the entry, later events update its
// position, and a lift is stored to be replayed. Moves and lifts of a finger with no entry are
// dropped.
void DeferTouch(int finger_id, TouchPhase phase, Vec2 position) {
  auto& deferred = GetState().deferred;
  auto it = std::find_if(deferred.begin(), deferred.end(),
                         [&](const input_internal::DeferredTouch& d) { return d.finger_id == finger_id; });
  if (phase == TouchPhase::Began && it == deferred.end()) {
    deferred.push_back({finger_id, position, false, TouchPhase::Ended});
  } else if (it != deferred.end()) {
    it->position = position;
    if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) {
      it->lifted = true;
      it->end_phase = phase;
    }
  }
}

}  // namespace

// ---- reading ----

int Input::touch_count() { return static_cast<int>(GetState().touches.size()); }

Touch Input::GetTouch(int index) {
  // An index out of range gives a default Touch instead of failing, so a stale count does no harm.
  const auto& t = GetState().touches;
  return index >= 0 && index < static_cast<int>(t.size()) ? t[index] : Touch{};
}

const std::vector<Touch>& Input::touches() { return GetState().touches; }

bool Input::GetMouseButtonDown(int b) { return ValidButton(b) && GetState().key_down[kMouse0 + b]; }
bool Input::GetMouseButton(int b) { return ValidButton(b) && GetState().key_held[kMouse0 + b]; }
bool Input::GetMouseButtonUp(int b) { return ValidButton(b) && GetState().key_up[kMouse0 + b]; }

Vec3 Input::mouse_position() {
  Vec2 p = GetState().mouse_position;
  return {p.x, p.y, 0};
}

Vec2 Input::mouse_scroll_delta() { return GetState().wheel; }

// Names other than these three read as 0. Two wheel notches give 0.2, and the axis scale applies
// only to mouse movement.
float Input::GetAxis(std::string_view name) {
  const auto& s = GetState();
  if (name == "Mouse X") return s.mouse_delta.x * s.axis_scale;
  if (name == "Mouse Y") return s.mouse_delta.y * s.axis_scale;
  if (name == "Mouse ScrollWheel") return s.wheel.y * 0.1f;
  return 0;
}

float Input::mouse_axis_scale() { return GetState().axis_scale; }
void Input::set_mouse_axis_scale(float scale) { GetState().axis_scale = scale; }

bool Input::GetKeyDown(KeyCode key) {
  int c = static_cast<int>(key);
  return ValidKeySlot(c) && GetState().key_down[c];
}
bool Input::GetKey(KeyCode key) {
  int c = static_cast<int>(key);
  return ValidKeySlot(c) && GetState().key_held[c];
}
bool Input::GetKeyUp(KeyCode key) {
  int c = static_cast<int>(key);
  return ValidKeySlot(c) && GetState().key_up[c];
}
// Mouse buttons count too, since they share the key slots.
bool Input::any_key_down() { return GetState().key_down.any(); }
bool Input::any_key() { return GetState().key_held.any(); }

const std::string& Input::input_string() { return GetState().text; }

bool Input::simulate_mouse_with_touches() { return GetState().simulate_mouse; }
void Input::set_simulate_mouse_with_touches(bool on) { GetState().simulate_mouse = on; }

bool Input::touch_emulation() { return GetState().touch_emulation; }
// Setting the same value again returns early, which leaves emulation under way undisturbed.
void Input::SetTouchEmulation(bool on) {
  auto& s = GetState();
  if (s.touch_emulation == on) return;
  s.touch_emulation = on;
  input_internal::ResetEmulation();
}

// ---- feeding ----

void InputReset() {
  auto& s = GetState();
  float scale = s.axis_scale;
  s = input_internal::State{};
  s.axis_scale = scale;
  input_internal::ResetEmulation();
}

void InputBeginFrame() {
  auto& s = GetState();
  // Held keys are not touched here, only the marks that last one frame. This comes before the
  // deferred touches are replayed, because their simulated mouse press would otherwise be wiped.
  s.key_down.reset();
  s.key_up.reset();
  s.mouse_delta = {};
  s.wheel = {};
  s.text.clear();
  // Ended touches go before pending ends are applied below. In the other order a quick tap would
  // be removed before anyone saw it end.
  std::erase_if(s.fingers, [](const FingerState& f) {
    return f.touch.phase == TouchPhase::Ended || f.touch.phase == TouchPhase::Canceled;
  });
  for (FingerState& f : s.fingers) {
    f.touch.delta_position = {};
    if (f.end_pending) {
      f.touch.phase = f.end_phase;
      f.end_pending = false;
    } else {
      f.touch.phase = TouchPhase::Stationary;
    }
  }
  // The list is moved out first because the replay can defer again. Suppose a finger taps and
  // lands again in frame 1: frame 2 shows the tap as ended, so the new touch waits once more, and
  // it begins in frame 3.
  std::vector<input_internal::DeferredTouch> deferred = std::move(s.deferred);
  s.deferred.clear();
  for (const auto& d : deferred) {
    InputFeedTouch(d.finger_id, TouchPhase::Began, d.position);
    if (d.lifted) InputFeedTouch(d.finger_id, d.end_phase, d.position);
  }
  // Covers the frames in which no touch is replayed, when the phases changed above would not reach
  // the readers.
  RebuildTouches();
}

void InputFeedMouseMove(Vec2 position) {
  auto& s = GetState();
  s.mouse_delta += position - s.mouse_position;
  s.mouse_position = position;
}

void InputFeedMouseButton(int button, bool down) {
  // Without this check, a bad button number would land in some other key's slot.
  if (!ValidButton(button)) return;
  InputFeedKey(static_cast<KeyCode>(kMouse0 + button), down);
}

void InputFeedMouseWheel(Vec2 notches) { GetState().wheel += notches; }

// Presses and releases are marked only on a change, so auto-repeat events do not count as new
// presses. A key pressed and released within one frame reads as down and up, but not held.
void InputFeedKey(KeyCode key, bool down) {
  int c = static_cast<int>(key);
  if (!ValidKeySlot(c)) return;
  auto& s = GetState();
  if (down) {
    if (!s.key_held[c]) s.key_down[c] = true;
    s.key_held[c] = true;
  } else {
    if (s.key_held[c]) s.key_up[c] = true;
    s.key_held[c] = false;
  }
}

void InputFeedText(std::string_view utf8) { GetState().text += utf8; }

// Takes one event for one finger. The pointer `f` stays usable throughout, as a finger is added
// only when none was found.
void InputFeedTouch(int finger_id, TouchPhase phase, Vec2 position) {
  auto& s = GetState();
  FingerState* f = FindFinger(finger_id);
  // A finger id that was lifted this frame and touches again starts its new touch next frame.
  bool lifted = f && (f->end_pending || f->touch.phase == TouchPhase::Ended || f->touch.phase == TouchPhase::Canceled);
  if (lifted) {
    // Returning here also holds back the simulated mouse, which then presses when the waiting
    // touch really begins.
    DeferTouch(finger_id, phase, position);
    return;
  }
  switch (phase) {
    case TouchPhase::Began:
      if (f) {
        // A second Began for a finger already down is treated as a move, so a finger is never
        // listed twice.
        MoveFinger(*f, position);
      } else {
        FingerState n;
        n.touch.finger_id = finger_id;
        n.touch.position = position;
        n.touch.phase = TouchPhase::Began;
        n.last_change = Now();
        s.fingers.push_back(n);
      }
      break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
      if (f) MoveFinger(*f, position);
      break;
    case TouchPhase::Ended:
    case TouchPhase::Canceled:
      if (f) LiftFinger(*f, phase, position);
      break;
  }
  RebuildTouches();
  if (s.simulate_mouse && IsFirstFinger(finger_id)) {
    // The position goes first, so a simulated click happens where the finger is. A release from a
    // finger that never pressed is ignored by InputFeedKey.
    InputFeedMouseMove(position);
    if (phase == TouchPhase::Began) InputFeedMouseButton(0, true);
    if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) InputFeedMouseButton(0, false);
  }
}

}  // namespace bm

// Connects input to the app and its window: a reset when an app is installed, the launch options,
// the start of a frame, and the event stream.
BM_REGISTER(input) {
  // Every app starts with a clean input state: nothing held over from a previous game or test.
  bm::App::InstallHooks().push_back([](bm::App&) { bm::InputReset(); });
  bm::LaunchHooks().push_back([](const bm::LaunchOptions& options) { bm::InputApplyLaunchOptions(options); });
  // The game window's pump hands its events to input.
  bm::Window::FrameStarts().push_back(&bm::InputBeginFrame);
  bm::Window::EventSinks().push_back(&bm::InputFeedSdlEvent);
}
