#include "platform/app/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/app/screen.h"

namespace bm {
namespace {

SDL_Event WindowEventOf(Uint8 kind, int data1 = 0, int data2 = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = kind;
  e.window.windowID = 12345;  // no such window: sizes come from the event itself
  e.window.data1 = data1;
  e.window.data2 = data2;
  return e;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // Each test starts focused, whatever the one before left.
    SDL_Event gained = WindowEventOf(SDL_WINDOWEVENT_FOCUS_GAINED);
    Window::Handle(app, &gained);
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
  void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  App app;
};

// Focus changes become window events, once per change, in order, as the pump takes them; the game
// reads the current focus at any time.
TEST_F(WindowTest, FocusChangesArePlatformEventsThatGameCodeReads) {
  static std::vector<std::string>* log = nullptr;
  std::vector<std::string> seen;
  log = &seen;
  static bool listening = false;
  if (!listening) {
    Window::Listen([](WindowEvent e) {
      if (log) log->push_back(e == WindowEvent::FocusGained ? "gained" : "lost");
    });
    listening = true;
  }
  struct Case {
    Uint8 kind;
    bool focused_after;
  };
  const Case steps[] = {{SDL_WINDOWEVENT_FOCUS_LOST, false},
                        {SDL_WINDOWEVENT_FOCUS_LOST, false},
                        {SDL_WINDOWEVENT_FOCUS_GAINED, true},
                        {SDL_WINDOWEVENT_MOVED, true},
                        {SDL_WINDOWEVENT_FOCUS_LOST, false}};
  for (const Case& c : steps) {
    Push(WindowEventOf(c.kind));
    Window::Pump(app);
    EXPECT_EQ(Window::focused(), c.focused_after) << "after event " << int(c.kind);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"lost", "gained", "lost"}));
  log = nullptr;
}

// The pump takes every pending event: a close request stops the app, a new size reaches the screen,
// and each event, the window's own included, goes to the sinks (input) after a frame start.
TEST_F(WindowTest, PumpHandsEveryEventOnAndActsOnCloseAndResize) {
  static std::vector<Uint32>* got = nullptr;
  static int* starts = nullptr;
  std::vector<Uint32> types;
  int frame_starts = 0;
  got = &types;
  starts = &frame_starts;
  Window::EventSinks().push_back([](const void* e) {
    if (got) got->push_back(static_cast<const SDL_Event*>(e)->type);
  });
  Window::FrameStarts().push_back([] {
    if (starts) ++*starts;
  });
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_a;
  Push(key);
  Push(WindowEventOf(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 360));
  Window::Pump(app);
  EXPECT_EQ(frame_starts, 1);
  EXPECT_EQ(types, (std::vector<Uint32>{SDL_KEYDOWN, SDL_WINDOWEVENT}));
  EXPECT_EQ(Screen::width, 640);
  EXPECT_EQ(Screen::height, 360);
  EXPECT_FALSE(app.quit_requested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  Window::Pump(app);
  EXPECT_TRUE(app.quit_requested());
  EXPECT_EQ(frame_starts, 2);
  got = nullptr;
  starts = nullptr;
}

}  // namespace
}  // namespace bm
