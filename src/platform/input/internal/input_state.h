#pragma once
// The input module's state, shared by the raw feed and the SDL translation.

#include <bitset>
#include <string>
#include <vector>

#include "platform/input/input.h"

namespace bm::input_internal {

constexpr int kMouseButtons = 7;
constexpr int kKeySlots = 512;

struct FingerState {
  Touch touch;
  double last_change = 0;    // unscaled time of the last began/moved
  bool end_pending = false;  // lifted in the frame it began: reported as ended next frame
  TouchPhase end_phase = TouchPhase::Ended;
};

// A touch of a finger id that was lifted earlier in the same frame, started next frame.
struct DeferredTouch {
  int finger_id = 0;
  Vec2 position;
  bool lifted = false;
  TouchPhase end_phase = TouchPhase::Ended;
};

struct State {
  std::vector<FingerState> fingers;
  std::vector<DeferredTouch> deferred;
  std::vector<Touch> touches;  // the snapshot Input::touches() returns, rebuilt on change
  std::bitset<kKeySlots> key_held, key_down, key_up;
  Vec2 mouse_position;
  Vec2 mouse_delta;
  Vec2 wheel;
  std::string text;
  float axis_scale = 0.1f;
  bool simulate_mouse = false;
  bool touch_emulation = !Input::pc_input();
};

State& GetState();
/// Forgets the desktop touch-emulation gesture in progress (sdl_input.cpp).
void ResetEmulation();

}  // namespace bm::input_internal
