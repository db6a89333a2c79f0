#pragma once
// SDL's keys and mouse buttons in the game's key-code table.

#include "platform/input/input.h"

namespace bm::input_internal {

/// The key code of an SDL key (`SDL_Keycode` sym, with its `SDL_Scancode` for keys whose symbol is
/// outside the table, such as letters of other layouts); KeyCode::None for keys the table lacks.
KeyCode KeyCodeFromSdl(int sym, int scancode);
/// The mouse button index 0..6 (0 left, 1 right, 2 middle) of an SDL button number; -1 if none.
int MouseButtonFromSdl(int sdl_button);

}  // namespace bm::input_internal
