#pragma once
// Raw feed of the input state, below the SDL translation: what the SDL event feed and the scripted
// timeline both write. Positions are screen pixels, bottom-left origin. Game code reads Input only.

#include <string_view>

#include "platform/input/input.h"

namespace bm {

/// Forgets all input state: no fingers, buttons or keys held, pointer at (0, 0), emulation as the
/// build sets it (a fresh game, or a test).
void InputReset();

/// The pointer moved to `position`; adds to this frame's movement.
void InputFeedMouseMove(Vec2 position);
/// Mouse button 0..6 pressed or released (also reported as key Mouse0..Mouse6).
void InputFeedMouseButton(int button, bool down);
/// Wheel notches (y > 0 away from the player).
void InputFeedMouseWheel(Vec2 notches);
void InputFeedKey(KeyCode key, bool down);
/// Typed UTF-8 text, appended to this frame's input_string().
void InputFeedText(std::string_view utf8);
/// A finger event: Began puts the finger down (a finger id already down is moved instead), Moved moves
/// it, Ended and Canceled lift it (an unknown finger is ignored). Stationary is derived by the frame.
void InputFeedTouch(int finger_id, TouchPhase phase, Vec2 position);

}  // namespace bm
