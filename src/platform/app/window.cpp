/*
 * Drains the SDL event queue once per pump and turns it into app state: quit requests, screen size
 * and focus changes. Window::Handle applies an event first and passes it to the sinks afterwards,
 * so a sink that sees a resize finds Screen already updated.
 */
#include "platform/app/window.h"

#include <SDL.h>

#include "platform/app/app.h"
#include "platform/app/screen.h"

namespace bm {

namespace {

struct State {
  bool focused = true;
  std::vector<std::function<void(WindowEvent)>> listeners;
};

State& TheState() {
  static State state;
  return state;
}

void Tell(WindowEvent e) {
  State& s = TheState();
  bool focused = e == WindowEvent::FocusGained;
  // The state starts as focused, so a first FocusGained is dropped and the first change told is a
  // loss.
  if (s.focused == focused) return;  // the window repeats itself: one change, one event
  // Set before the listeners are called, so Window::focused() agrees with the event they receive.
  s.focused = focused;
  // A listener may listen in turn: walk a copy.
  auto listeners = s.listeners;
  for (auto& l : listeners) l(e);
}

void Resized(const SDL_WindowEvent& e) {
  // These are window units, kept only if the window is not found; on a high-density display 1280
  // may stand for 2560 pixels.
  int w = e.data1, h = e.data2;
  // The drawable size, in pixels, is what the renderer and the interface use.
  if (SDL_Window* window = SDL_GetWindowFromID(e.windowID)) SDL_GL_GetDrawableSize(window, &w, &h);
  // An empty size is ignored and the last usable one stays.
  if (w > 0 && h > 0) Screen::Set(w, h);
}

}  // namespace

bool Window::focused() { return TheState().focused; }

void Window::Listen(std::function<void(WindowEvent)> listener) { TheState().listeners.push_back(std::move(listener)); }

std::vector<std::function<void()>>& Window::FrameStarts() {
  static std::vector<std::function<void()>> starts;
  return starts;
}

std::vector<std::function<void(const void*)>>& Window::EventSinks() {
  static std::vector<std::function<void(const void*)>> sinks;
  return sinks;
}

void Window::Handle(App& app, const void* sdl_event) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(sdl_event);
  if (e.type == SDL_QUIT) app.Quit();
  if (e.type == SDL_WINDOWEVENT) {
    switch (e.window.event) {
      // SDL can send both events for one resize; handling it twice just sets the same size again.
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESIZED: Resized(e.window); break;
      case SDL_WINDOWEVENT_FOCUS_GAINED: Tell(WindowEvent::FocusGained); break;
      case SDL_WINDOWEVENT_FOCUS_LOST: Tell(WindowEvent::FocusLost); break;
      default: break;
    }
  }
  for (auto& sink : EventSinks()) sink(&e);
}

void Window::Pump(App& app) {
  for (auto& start : FrameStarts()) start();
  SDL_Event e;
  while (SDL_PollEvent(&e)) Handle(app, &e);
}

}  // namespace bm
