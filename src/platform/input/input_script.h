#pragma once
// A scripted input timeline for tests: touches, mouse, wheel, keys, text and recorded SDL events, each
// at a frame of the script. Attached to an app, it becomes the app's input polling, so the game reads it
// through Input exactly as it reads a player.
//
//   InputScript script;
//   script.Tap(2, {640, 360}).KeyPress(5, KeyCode::Space);
//   script.Attach(app);
//   app.RunFrames(10, 0.02f);

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/input/input.h"

namespace bm {

class App;

class InputScript {
 public:
  InputScript();

  /// Frame 0 is the first frame polled after Attach() (or the first Poll()).
  // Touches (finger ids are the game's, 0 upwards).
  InputScript& TouchBegin(int frame, int finger_id, Vec2 position);
  InputScript& TouchMove(int frame, int finger_id, Vec2 position);
  InputScript& TouchEnd(int frame, int finger_id, Vec2 position);
  InputScript& TouchCancel(int frame, int finger_id, Vec2 position);
  /// A finger down at `frame` and up at `frame + 1` without moving.
  InputScript& Tap(int frame, Vec2 position, int finger_id = 0);
  /// A finger down at `frame` at `from`, moved in equal steps over `frames` frames to `to`, lifted on
  /// the frame after.
  InputScript& Drag(int frame, int finger_id, Vec2 from, Vec2 to, int frames);

  // Mouse (buttons 0 left, 1 right, 2 middle, 3..6).
  InputScript& MouseMove(int frame, Vec2 position);
  InputScript& MouseDown(int frame, int button);
  InputScript& MouseUp(int frame, int button);
  /// Pointer to `position` and button down at `frame`, up at `frame + 1`.
  InputScript& Click(int frame, Vec2 position, int button = 0);
  InputScript& Wheel(int frame, float notches);

  // Keyboard.
  InputScript& KeyDown(int frame, KeyCode key);
  InputScript& KeyUp(int frame, KeyCode key);
  /// Down at `frame`, up at `frame + 1`.
  InputScript& KeyPress(int frame, KeyCode key);
  InputScript& Text(int frame, std::string_view utf8);

  /// A recorded SDL event (`const SDL_Event*`, copied) fed through InputFeedSdlEvent at `frame`.
  InputScript& Sdl(int frame, const void* sdl_event);
  /// Anything else at `frame`, run after the input of that frame is fed.
  InputScript& Call(int frame, std::function<void()> fn);

  /// Makes this script the app's input polling (replacing what was there). The script's steps are
  /// shared with the app, so steps added afterwards still play.
  void Attach(App& app);
  /// One frame of input by hand: begins an input frame and feeds the steps of the next frame.
  void Poll();

  /// Frames polled so far.
  int frame() const;
  /// The last frame that has a step (-1 when empty).
  int last_frame() const;
  bool done() const { return frame() > last_frame(); }

 private:
  struct Timeline;
  InputScript& Add(int frame, std::function<void()> step);
  std::shared_ptr<Timeline> timeline_;
};

}  // namespace bm
