#pragma once
// The game window's events. Once a frame the windowed loop pumps the window's event queue: a request
// to close stops the app, a new size goes to Screen, focus changes become WindowEvents that game code
// listens to, and every event is handed to the sinks that the input module registers. Nothing else
// reads the window's queue. Headless apps have no window: no pump runs and the game counts as focused.
//
//   Window::Listen([](WindowEvent e) { if (e == WindowEvent::FocusGained) ... });

#include <functional>
#include <vector>

namespace bm {

class App;

enum class WindowEvent { FocusGained, FocusLost };

class Window {
 public:
  /// Whether the game's window has the keyboard focus (true until the window says otherwise).
  static bool focused();
  /// Called with each focus change, in the order listened, during the pump.
  static void Listen(std::function<void(WindowEvent)> listener);

  /// Run at the start of every pump, before its events (input starts its frame there).
  static std::vector<std::function<void()>>& FrameStarts();
  /// Given every event of the queue, untyped (`const SDL_Event*`), so that SDL stays in the platform.
  static std::vector<std::function<void(const void*)>>& EventSinks();

  /// Takes every pending event of the window's queue. Call once a frame from the windowed loop.
  static void Pump(App& app);
  /// Handles one event as the pump does (the pump calls it; tests feed events through it).
  static void Handle(App& app, const void* sdl_event);
};

}  // namespace bm
