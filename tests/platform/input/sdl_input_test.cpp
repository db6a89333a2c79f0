/*
 * Checks the path from SDL events to the polled input state: keys, typed text, mouse, fingers,
 * fingers emulated with the mouse, replayed scripts and events from a real SDL queue. A helper
 * builds an event, Feed hands it over, and the test reads the result through Input's static calls.
 * That state is global and counted in frames, so presses, releases and deltas hold only until the
 * next InputBeginFrame. Expected positions rest on an 800 by 600 screen with its origin at the
 * bottom left, while SDL counts from the top.
 */
#include "platform/input/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/app/launcher.h"
#include "platform/app/screen.h"
#include "platform/input/input.h"
#include "platform/input/input_feed.h"
#include "platform/input/input_script.h"

namespace bm {
namespace {

// Recorded SDL events, built as SDL delivers them (window 0: no window to scale by).
SDL_Event KeyEvent(bool down, SDL_Keycode sym, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN, bool repeat = false) {
  // Zeroing the union matters in each of these builders: fields left unset, such as the window id,
  // would otherwise hold stray values.
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scancode;
  return e;
}

SDL_Event ButtonEvent(bool down, Uint8 button, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.which = which;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event MotionEvent(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// Finger positions are fractions of the window with y growing downwards, so x 0.25 is pixel 200 on
// the 800 pixel wide test screen. Passing SDL_MOUSE_TOUCHID as the device makes a touch that SDL
// derived from the mouse.
SDL_Event FingerEvent(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID device = 1) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = device;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

void Feed(const SDL_Event& e) { InputFeedSdlEvent(&e); }

class SdlInputTest : public ::testing::Test {
 protected:
  // The screen size is global, so it is kept for TearDown to put back. Emulation starts off
  // because a test may turn it on, and a left press would then become a touch.
  void SetUp() override {
    saved_w_ = Screen::width;
    saved_h_ = Screen::height;
    Screen::Set(800, 600);
    InputReset();
    Input::SetTouchEmulation(false);
  }
  void TearDown() override {
    Screen::Set(saved_w_, saved_h_);
    InputReset();
  }
  int saved_w_ = 0, saved_h_ = 0;
};

struct KeyCase {
  SDL_Keycode sym;
  SDL_Scancode scancode;
  KeyCode expected;
};

TEST_F(SdlInputTest, SdlKeysMapToTheKeyCodeTable) {
  const KeyCase cases[] = {
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KeyCode::Escape},
      {SDLK_a, SDL_SCANCODE_A, KeyCode::A},
      {SDLK_z, SDL_SCANCODE_Z, KeyCode::Z},
      {SDLK_0, SDL_SCANCODE_0, KeyCode::Alpha0},
      {SDLK_F1, SDL_SCANCODE_F1, KeyCode::F1},
      {SDLK_F15, SDL_SCANCODE_F15, KeyCode::F15},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, KeyCode::Keypad0},
      {SDLK_KP_9, SDL_SCANCODE_KP_9, KeyCode::Keypad9},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KeyCode::KeypadEnter},
      {SDLK_KP_EQUALS, SDL_SCANCODE_KP_EQUALS, KeyCode::KeypadEquals},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KeyCode::LeftShift},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, KeyCode::RightControl},
      {SDLK_LALT, SDL_SCANCODE_LALT, KeyCode::LeftAlt},
      {SDLK_LGUI, SDL_SCANCODE_LGUI, KeyCode::LeftMeta},
      {SDLK_MODE, SDL_SCANCODE_MODE, KeyCode::AltGr},
      {SDLK_UP, SDL_SCANCODE_UP, KeyCode::UpArrow},
      {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KeyCode::PageDown},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, KeyCode::Return},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, KeyCode::Delete},
      {SDLK_CLEAR, SDL_SCANCODE_CLEAR, KeyCode::Clear},
      {SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, KeyCode::Print},
      {SDLK_APPLICATION, SDL_SCANCODE_APPLICATION, KeyCode::Menu},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, KeyCode::Space},
      {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, KeyCode::LeftBracket},
      // A letter of another layout is taken by its place on the keyboard.
      {0xE9 /* é */, SDL_SCANCODE_2, KeyCode::Alpha2},
      {0x444 /* ф */, SDL_SCANCODE_A, KeyCode::A},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(KeyCodeName(c.expected));
    // GetKeyDown and GetKeyUp report changes within the current frame, so the press and the
    // release each get a frame of their own.
    InputBeginFrame();
    Feed(KeyEvent(true, c.sym, c.scancode));
    EXPECT_TRUE(Input::GetKeyDown(c.expected));
    EXPECT_TRUE(Input::GetKey(c.expected));
    InputBeginFrame();
    Feed(KeyEvent(false, c.sym, c.scancode));
    EXPECT_TRUE(Input::GetKeyUp(c.expected));
    // Nothing may stay held: the next row starts from this state, and a stuck key would keep
    // any_key true.
    EXPECT_FALSE(Input::any_key());
  }
  // Keys outside the table change nothing.
  InputBeginFrame();
  Feed(KeyEvent(true, SDLK_F20, SDL_SCANCODE_F20));
  Feed(KeyEvent(true, SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP));
  EXPECT_FALSE(Input::any_key_down());
}

TEST_F(SdlInputTest, KeyRepeatIsNotAPressButTypesBackspaceAgain) {
  Feed(KeyEvent(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Backspace));
  EXPECT_EQ(Input::input_string(), "\b");
  InputBeginFrame();
  // A repeat arrives as another key-down with the repeat flag set. It must not count as a fresh
  // press, yet it must type again, so that holding Backspace goes on deleting. The string starts
  // afresh each frame, so this single "\b" comes from the repeat alone.
  Feed(KeyEvent(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, true));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Backspace));
  EXPECT_TRUE(Input::GetKey(KeyCode::Backspace));
  EXPECT_EQ(Input::input_string(), "\b");

  InputBeginFrame();
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  SDL_strlcpy(text.text.text, "Ж!", sizeof(text.text.text));
  Feed(text);
  // Printable text comes from the text event, while Return adds its newline through the key event;
  // the string keeps the order in which they were fed.
  Feed(KeyEvent(true, SDLK_RETURN, SDL_SCANCODE_RETURN));
  EXPECT_EQ(Input::input_string(), "Ж!\n");
}

TEST_F(SdlInputTest, MouseEventsGiveButtonsAndABottomLeftPointer) {
  Feed(MotionEvent(100, 50));
  EXPECT_EQ(Input::mouse_position().x, 100);
  // The flip counts pixel rows: row 50 from the top of 600 is row 549 from the bottom, and SDL's
  // last row, 599, becomes 0.
  EXPECT_EQ(Input::mouse_position().y, 600 - 1 - 50);
  InputBeginFrame();
  Feed(MotionEvent(110, 40));  // right and up
  EXPECT_GT(Input::GetAxis("Mouse X"), 0);
  EXPECT_GT(Input::GetAxis("Mouse Y"), 0);

  // SDL numbers the middle button 2 and the right one 3, while here right is 1 and middle is 2, so
  // a plain shift by one would swap them. From X1 on it is SDL's number less one: 7 gives 6, the
  // last mouse key.
  const struct {
    Uint8 sdl;
    int button;
    KeyCode key;
  } buttons[] = {{SDL_BUTTON_LEFT, 0, KeyCode::Mouse0},   {SDL_BUTTON_RIGHT, 1, KeyCode::Mouse1},
                 {SDL_BUTTON_MIDDLE, 2, KeyCode::Mouse2}, {SDL_BUTTON_X1, 3, KeyCode::Mouse3},
                 {SDL_BUTTON_X2, 4, KeyCode::Mouse4},     {7, 6, KeyCode::Mouse6}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.button);
    InputBeginFrame();
    // No motion event comes first, so the press itself must move the pointer; y becomes 599 - 200
    // = 399.
    Feed(ButtonEvent(true, b.sdl, 300, 200));
    EXPECT_TRUE(Input::GetMouseButtonDown(b.button));
    EXPECT_TRUE(Input::GetKeyDown(b.key));
    EXPECT_EQ(Input::mouse_position().x, 300);
    EXPECT_EQ(Input::mouse_position().y, 399);
    InputBeginFrame();
    Feed(ButtonEvent(false, b.sdl, 300, 200));
    EXPECT_TRUE(Input::GetMouseButtonUp(b.button));
  }

  InputBeginFrame();
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 1;
  wheel.wheel.preciseY = 1;
  // A flipped wheel reports its values with the sign reversed, so the feed has to turn 1 into -1.
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  Feed(wheel);
  EXPECT_EQ(Input::mouse_scroll_delta().y, -1);
}

TEST_F(SdlInputTest, FingersBecomeTouchesAndAreNotMouseEvents) {
  Feed(FingerEvent(SDL_FINGERDOWN, 1001, 0.25f, 0.0f));
  // What SDL makes of the same finger for programs that want a mouse.
  Feed(ButtonEvent(true, SDL_BUTTON_LEFT, 200, 0, SDL_TOUCH_MOUSEID));
  // Taken as mouse input, this would put the pointer at x 200. The pointer staying at 0 and button
  // 0 staying up show that both mouse copies were dropped.
  Feed(MotionEvent(200, 0, SDL_TOUCH_MOUSEID));
  ASSERT_EQ(Input::touch_count(), 1);
  Touch t = Input::GetTouch(0);
  EXPECT_EQ(t.finger_id, 0);  // small ids from 0, whatever SDL calls the finger
  EXPECT_EQ(t.phase, TouchPhase::Began);
  EXPECT_FLOAT_EQ(t.position.x, 200);
  EXPECT_FLOAT_EQ(t.position.y, 599);  // top of the screen
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mouse_position().x, 0);

  InputBeginFrame();
  Feed(FingerEvent(SDL_FINGERDOWN, 77, 0.5f, 0.5f));
  Feed(FingerEvent(SDL_FINGERMOTION, 1001, 0.30f, 0.1f));
  ASSERT_EQ(Input::touch_count(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  // The finger went from 0.25 to 0.30 of 800 pixels, 40 to the right, and from 0 to 0.1 of 600, 60
  // down and so -60 with y pointing up.
  EXPECT_NEAR(Input::GetTouch(0).delta_position.x, 40, 1e-3);
  EXPECT_NEAR(Input::GetTouch(0).delta_position.y, -60, 1e-3);
  EXPECT_EQ(Input::GetTouch(1).finger_id, 1);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);

  InputBeginFrame();
  Feed(FingerEvent(SDL_FINGERUP, 1001, 0.30f, 0.1f));
  // An ended touch stays readable for the frame of its release and is gone after the next
  // InputBeginFrame.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  InputBeginFrame();
  // The lifted finger's id is free again.
  Feed(FingerEvent(SDL_FINGERDOWN, 5, 0.1f, 0.1f));
  ASSERT_EQ(Input::touch_count(), 2);
  // Finger 77 is still down with id 1 and now sits at index 0, so the new finger is at index 1 but
  // takes id 0. An index is a place in the list, not an identity.
  EXPECT_EQ(Input::GetTouch(1).finger_id, 0);

  // SDL's touches made from the mouse are ignored.
  InputBeginFrame();
  Feed(FingerEvent(SDL_FINGERDOWN, 9, 0.1f, 0.1f, SDL_MOUSE_TOUCHID));
  EXPECT_EQ(Input::touch_count(), 2);
}

TEST_F(SdlInputTest, TouchEmulationMakesTheLeftButtonAFinger) {
  Input::SetTouchEmulation(true);
  Feed(ButtonEvent(true, SDL_BUTTON_LEFT, 100, 100));
  EXPECT_FALSE(Input::GetMouseButtonDown(0));  // the press is a touch, not a click
  ASSERT_EQ(Input::touch_count(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(100, 499));
  InputBeginFrame();
  Feed(MotionEvent(120, 100));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).delta_position, Vec2(20, 0));
  InputBeginFrame();
  Feed(ButtonEvent(false, SDL_BUTTON_LEFT, 120, 100));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  InputBeginFrame();
  Feed(MotionEvent(300, 300));  // hovering is no touch
  EXPECT_EQ(Input::touch_count(), 0);
  // The other buttons stay mouse buttons.
  Feed(ButtonEvent(true, SDL_BUTTON_RIGHT, 300, 300));
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
}

TEST_F(SdlInputTest, EmulatedTwoFingerGestures) {
  Input::SetTouchEmulation(true);
  auto dot = [](Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; };
  auto distance = [] { return (Input::GetTouch(0).position - Input::GetTouch(1).position).Length(); };

  // Ctrl+drag: two fingers mirrored about the press, moving apart.
  Feed(KeyEvent(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL));
  // Ctrl is already held when the button goes down, which is what gives two touches instead of
  // one.
  Feed(ButtonEvent(true, SDL_BUTTON_LEFT, 400, 300));
  ASSERT_EQ(Input::touch_count(), 2);
  float start = distance();
  EXPECT_GT(start, 0);  // never on top of each other
  InputBeginFrame();
  Feed(MotionEvent(430, 300));
  ASSERT_EQ(Input::touch_count(), 2);
  EXPECT_LT(dot(Input::GetTouch(0).delta_position, Input::GetTouch(1).delta_position), 0);
  // A drag of 30 pixels moves each finger by 30 in opposite directions, so the gap grows by 60.
  EXPECT_NEAR(distance(), start + 60, 1e-3);
  InputBeginFrame();
  Feed(ButtonEvent(false, SDL_BUTTON_LEFT, 430, 300));
  Feed(KeyEvent(false, SDLK_LCTRL, SDL_SCANCODE_LCTRL));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);
  InputBeginFrame();
  // Both touches must be gone here, or the Shift drag would start with fingers left from this
  // gesture.
  EXPECT_EQ(Input::touch_count(), 0);

  // Shift+drag: two fingers moving together.
  Feed(KeyEvent(true, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT));
  Feed(ButtonEvent(true, SDL_BUTTON_LEFT, 400, 300));
  InputBeginFrame();
  Feed(MotionEvent(400, 250));
  ASSERT_EQ(Input::touch_count(), 2);
  Vec2 a = Input::GetTouch(0).delta_position, b = Input::GetTouch(1).delta_position;
  // The drag goes from SDL's y 300 to 250, which is upwards, so both fingers move by +50.
  EXPECT_EQ(a, Vec2(0, 50));
  EXPECT_EQ(b, Vec2(0, 50));
}

TEST_F(SdlInputTest, ScriptsReplayRecordedSdlEvents) {
  InputScript script;
  SDL_Event down = FingerEvent(SDL_FINGERDOWN, 42, 0.5f, 0.5f);
  SDL_Event up = FingerEvent(SDL_FINGERUP, 42, 0.5f, 0.5f);
  // The number is the frame in which the event is fed, counted in calls to Poll from 0, so the
  // release comes with the third call. Poll starts the frames itself, which is why the test does
  // not call InputBeginFrame.
  script.Sdl(0, &down).Sdl(2, &up);
  down.tfinger.x = 0.9f;  // the script keeps its own copy
  script.Poll();
  ASSERT_EQ(Input::touch_count(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  // 0.5 * 800 = 400; a script that kept only the pointer would give 720 after the change to 0.9.
  EXPECT_FLOAT_EQ(Input::GetTouch(0).position.x, 400);
  script.Poll();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  script.Poll();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(script.done());
}

TEST_F(SdlInputTest, LaunchOptionsTurnOnTouchEmulation) {
  LaunchOptions options;
  options.touch = true;
  InputApplyLaunchOptions(options);
  EXPECT_TRUE(Input::touch_emulation());
  options.touch = false;
  InputApplyLaunchOptions(options);
  // Without the option, emulation follows the platform: off where there is PC input, on where
  // there is none.
  EXPECT_EQ(Input::touch_emulation(), !Input::pc_input());
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

// Events through SDL's own queue from a real (off-screen) window, as the windowed loop gets them. The
// window is half the screen's pixel size, as on a high-density display, so positions must scale.
TEST(SdlWindowInput, EventsFromTheQueueScaleFromWindowToScreenPixels) {
  // SDL reads the hint when the video subsystem starts, so it has to be set first.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("input test", 0, 0, 400, 300, SDL_WINDOW_HIDDEN);
  ASSERT_TRUE(window) << SDL_GetError();
  int saved_w = Screen::width, saved_h = Screen::height;
  Screen::Set(800, 600);
  InputReset();
  Input::SetTouchEmulation(false);

  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  // The window id lets the feed find the window's size: 400 by 300 against a screen of 800 by 600
  // doubles 100, 50 to 200, 100, and the flip then gives y 499.
  e.button.windowID = SDL_GetWindowID(window);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.x = 100;
  e.button.y = 50;
  SDL_PushEvent(&e);
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.windowID = e.button.windowID;
  k.key.keysym.sym = SDLK_F1;
  k.key.keysym.scancode = SDL_SCANCODE_F1;
  k.key.state = SDL_PRESSED;
  SDL_PushEvent(&k);

  InputBeginFrame();
  // SDL_PushEvent copied both events into the queue. Whatever else SDL has queued is fed as well,
  // and must not disturb the result.
  for (SDL_Event got; SDL_PollEvent(&got);) InputFeedSdlEvent(&got);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mouse_position().x, 200);
  EXPECT_EQ(Input::mouse_position().y, 600 - 1 - 100);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::F1));

  // This test has no fixture, so it puts back the global screen size and input state itself.
  Screen::Set(saved_w, saved_h);
  InputReset();
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace bm
