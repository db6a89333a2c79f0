/*
 * Plays a list of input steps frame by frame in place of a live player. The builder calls only
 * store closures keyed by frame number; nothing reaches the input feed until a poll, which begins
 * a new input frame, runs the closures of the current frame and moves the count on. The composite
 * gestures are built from the single-step calls. A step added for a frame already polled does not
 * run, because the count only goes up.
 */
#include "platform/input/input_script.h"

#include <SDL.h>

#include <map>
#include <vector>

#include "platform/app/app.h"
#include "platform/input/input_feed.h"
#include "platform/input/sdl_input.h"

namespace bm {

struct InputScript::Timeline {
  std::multimap<int, std::function<void()>> steps;  // in the order added within a frame
  int frame = 0;

  void Poll() {
    // Has to come before the steps: it clears last frame's down/up flags and movement, and would
    // wipe what the steps feed.
    InputBeginFrame();
    auto [begin, end] = steps.equal_range(frame);
    for (auto it = begin; it != end; ++it) it->second();
    // Goes up after the steps, so a step that reads frame() sees the frame it plays in.
    ++frame;
  }
};

InputScript::InputScript() : timeline_(std::make_shared<Timeline>()) {}

InputScript& InputScript::Add(int frame, std::function<void()> step) {
  timeline_->steps.emplace(frame, std::move(step));
  return *this;
}

InputScript& InputScript::TouchBegin(int frame, int finger_id, Vec2 p) {
  return Add(frame, [=] { InputFeedTouch(finger_id, TouchPhase::Began, p); });
}
InputScript& InputScript::TouchMove(int frame, int finger_id, Vec2 p) {
  return Add(frame, [=] { InputFeedTouch(finger_id, TouchPhase::Moved, p); });
}
InputScript& InputScript::TouchEnd(int frame, int finger_id, Vec2 p) {
  return Add(frame, [=] { InputFeedTouch(finger_id, TouchPhase::Ended, p); });
}
InputScript& InputScript::TouchCancel(int frame, int finger_id, Vec2 p) {
  return Add(frame, [=] { InputFeedTouch(finger_id, TouchPhase::Canceled, p); });
}

InputScript& InputScript::Tap(int frame, Vec2 p, int finger_id) {
  return TouchBegin(frame, finger_id, p).TouchEnd(frame + 1, finger_id, p);
}

InputScript& InputScript::Drag(int frame, int finger_id, Vec2 from, Vec2 to, int frames) {
  TouchBegin(frame, finger_id, from);
  // From x = 0 to x = 100 in 4 frames, starting at frame 10: moves to 25, 50, 75 and 100 at frames
  // 11 to 14, lift at 15. With frames of 0 or less there is no move and the lift comes at frame +
  // 1.
  for (int i = 1; i <= frames; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(frames);
    TouchMove(frame + i, finger_id, from + (to - from) * t);
  }
  return TouchEnd(frame + std::max(frames, 0) + 1, finger_id, to);
}

InputScript& InputScript::MouseMove(int frame, Vec2 p) {
  return Add(frame, [=] { InputFeedMouseMove(p); });
}
InputScript& InputScript::MouseDown(int frame, int button) {
  return Add(frame, [=] { InputFeedMouseButton(button, true); });
}
InputScript& InputScript::MouseUp(int frame, int button) {
  return Add(frame, [=] { InputFeedMouseButton(button, false); });
}
InputScript& InputScript::Click(int frame, Vec2 p, int button) {
  return MouseMove(frame, p).MouseDown(frame, button).MouseUp(frame + 1, button);
}
InputScript& InputScript::Wheel(int frame, float notches) {
  return Add(frame, [=] { InputFeedMouseWheel({0, notches}); });
}

InputScript& InputScript::KeyDown(int frame, KeyCode key) {
  return Add(frame, [=] { InputFeedKey(key, true); });
}
InputScript& InputScript::KeyUp(int frame, KeyCode key) {
  return Add(frame, [=] { InputFeedKey(key, false); });
}
InputScript& InputScript::KeyPress(int frame, KeyCode key) { return KeyDown(frame, key).KeyUp(frame + 1, key); }
InputScript& InputScript::Text(int frame, std::string_view utf8) {
  // Owns a copy of the text, as the caller's view may be gone by the time the frame is polled.
  return Add(frame, [text = std::string(utf8)] { InputFeedText(text); });
}

InputScript& InputScript::Sdl(int frame, const void* sdl_event) {
  SDL_Event copy = *static_cast<const SDL_Event*>(sdl_event);
  return Add(frame, [copy] { InputFeedSdlEvent(&copy); });
}

InputScript& InputScript::Call(int frame, std::function<void()> fn) { return Add(frame, std::move(fn)); }

void InputScript::Attach(App& app) {
  app.poll_input = [timeline = timeline_] { timeline->Poll(); };
}

void InputScript::Poll() { timeline_->Poll(); }

int InputScript::frame() const { return timeline_->frame; }

// The -1 of an empty script makes done() true at once, since the count starts at 0.
int InputScript::last_frame() const { return timeline_->steps.empty() ? -1 : timeline_->steps.rbegin()->first; }

}  // namespace bm
