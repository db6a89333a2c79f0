/*
 * Maps SDL keys and mouse buttons to the game's own numbers. An ASCII symbol is settled by its
 * code alone; any other symbol is looked up among the named special keys and, failing that, by its
 * physical position on a US keyboard. A Latin letter therefore follows the player's layout, while
 * a letter of another alphabet counts as the key it sits on. Nothing is stored between calls, and
 * an unmapped input comes back as None or -1.
 */
#include "platform/input/internal/sdl_keys.h"

#include <SDL.h>

namespace bm::input_internal {

namespace {

KeyCode K(int code) { return static_cast<KeyCode>(code); }

// Keys SDL names by scancode: keypad, navigation, function keys, modifiers and the rest.
KeyCode SpecialKey(SDL_Keycode sym) {
  // SDL builds these symbols from the scancode with a high bit set, so they lie far above ASCII.
  // Backspace, Tab, Return, Escape and Delete have ASCII symbols and are settled in KeyCodeFromSdl
  // before this is called, which is why they have no case here.
  switch (sym) {
    case SDLK_KP_0: return KeyCode::Keypad0;
    case SDLK_KP_1: return KeyCode::Keypad1;
    case SDLK_KP_2: return KeyCode::Keypad2;
    case SDLK_KP_3: return KeyCode::Keypad3;
    case SDLK_KP_4: return KeyCode::Keypad4;
    case SDLK_KP_5: return KeyCode::Keypad5;
    case SDLK_KP_6: return KeyCode::Keypad6;
    case SDLK_KP_7: return KeyCode::Keypad7;
    case SDLK_KP_8: return KeyCode::Keypad8;
    case SDLK_KP_9: return KeyCode::Keypad9;
    case SDLK_KP_PERIOD: return KeyCode::KeypadPeriod;
    case SDLK_KP_DIVIDE: return KeyCode::KeypadDivide;
    case SDLK_KP_MULTIPLY: return KeyCode::KeypadMultiply;
    case SDLK_KP_MINUS: return KeyCode::KeypadMinus;
    case SDLK_KP_PLUS: return KeyCode::KeypadPlus;
    case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
    case SDLK_KP_EQUALS: return KeyCode::KeypadEquals;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_INSERT: return KeyCode::Insert;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_F1: return KeyCode::F1;
    case SDLK_F2: return KeyCode::F2;
    case SDLK_F3: return KeyCode::F3;
    case SDLK_F4: return KeyCode::F4;
    case SDLK_F5: return KeyCode::F5;
    case SDLK_F6: return KeyCode::F6;
    case SDLK_F7: return KeyCode::F7;
    case SDLK_F8: return KeyCode::F8;
    case SDLK_F9: return KeyCode::F9;
    case SDLK_F10: return KeyCode::F10;
    case SDLK_F11: return KeyCode::F11;
    case SDLK_F12: return KeyCode::F12;
    case SDLK_F13: return KeyCode::F13;
    case SDLK_F14: return KeyCode::F14;
    case SDLK_F15: return KeyCode::F15;
    case SDLK_NUMLOCKCLEAR: return KeyCode::Numlock;
    case SDLK_CAPSLOCK: return KeyCode::CapsLock;
    case SDLK_SCROLLLOCK: return KeyCode::ScrollLock;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RALT: return KeyCode::RightAlt;
    case SDLK_LALT: return KeyCode::LeftAlt;
    // The Meta codes also match the Command and Apple names, which share their numbers.
    // LeftWindows and RightWindows are separate codes that no case here returns.
    case SDLK_RGUI: return KeyCode::RightMeta;
    case SDLK_LGUI: return KeyCode::LeftMeta;
    case SDLK_MODE: return KeyCode::AltGr;
    case SDLK_HELP: return KeyCode::Help;
    case SDLK_PRINTSCREEN: return KeyCode::Print;
    case SDLK_SYSREQ: return KeyCode::SysReq;
    case SDLK_PAUSE: return KeyCode::Pause;
    case SDLK_MENU:
    case SDLK_APPLICATION: return KeyCode::Menu;
    case SDLK_CLEAR: return KeyCode::Clear;
    default: return KeyCode::None;
  }
}

// The key at a position of the US layout, for symbols outside the table (letters of other layouts).
KeyCode KeyAtScancode(SDL_Scancode sc) {
  // Relies on SDL's letter scancodes running in alphabetical order: Q is 16 after A, and 97 + 16 =
  // 113 is KeyCode::Q.
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return K('a' + (sc - SDL_SCANCODE_A));
  // SDL places 0 after 9, so this run covers 1 to 9 only and 0 has its own case below.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return K('1' + (sc - SDL_SCANCODE_1));
  switch (sc) {
    case SDL_SCANCODE_0: return KeyCode::Alpha0;
    case SDL_SCANCODE_MINUS: return KeyCode::Minus;
    case SDL_SCANCODE_EQUALS: return KeyCode::Equals;
    case SDL_SCANCODE_LEFTBRACKET: return KeyCode::LeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET: return KeyCode::RightBracket;
    case SDL_SCANCODE_BACKSLASH: return KeyCode::Backslash;
    case SDL_SCANCODE_SEMICOLON: return KeyCode::Semicolon;
    case SDL_SCANCODE_APOSTROPHE: return KeyCode::Quote;
    case SDL_SCANCODE_GRAVE: return KeyCode::BackQuote;
    case SDL_SCANCODE_COMMA: return KeyCode::Comma;
    case SDL_SCANCODE_PERIOD: return KeyCode::Period;
    case SDL_SCANCODE_SLASH: return KeyCode::Slash;
    default: return KeyCode::None;
  }
}

}  // namespace

KeyCode KeyCodeFromSdl(int sym, int scancode) {
  // Printable keys and the control characters of the table carry their ASCII code in both.
  if (sym > 0 && sym < 128) {
    // The table has no codes 65 to 90; a capital 'A' (65) becomes 97, KeyCode::A.
    if (sym >= 'A' && sym <= 'Z') sym += 'a' - 'A';
    // An ASCII symbol the table lacks ends here, without a try by position.
    return IsKeyCode(sym) ? K(sym) : KeyCode::None;
  }
  KeyCode special = SpecialKey(static_cast<SDL_Keycode>(sym));
  if (special != KeyCode::None) return special;
  // Cyrillic й on the Q key has symbol 1081, which is no special key, and scancode 20, so it
  // counts as Q.
  return KeyAtScancode(static_cast<SDL_Scancode>(scancode));
}

int MouseButtonFromSdl(int sdl_button) {
  // SDL numbers the middle button 2 and the right one 3, so these two swap places; the others are
  // one less than SDL's number.
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    case 6: return 5;
    case 7: return 6;
    default: return -1;
  }
}

}  // namespace bm::input_internal
