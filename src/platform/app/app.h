#pragma once
// The game's frame loop and its scenes. One game thread; each frame: input, fixed physics steps
// (FixedUpdate, the physics step, its callbacks), Update, due tasks, LateUpdate, end-of-frame tasks,
// deferred destruction, a pending scene load, render.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/clock.h"
#include "platform/app/scheduler.h"
#include "platform/scene/scene.h"

namespace bm {

class App {
 public:
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  /// The running app (the most recently made one).
  static App* Current();

  Scene& scene() { return *scene_; }
  Scheduler& scheduler() { return scheduler_; }
  Clock& clock() { return clock_; }

  /// Loads assets/scenes/<name>.json now, replacing the current scene except its survivors.
  bool LoadSceneNow(std::string_view name, std::string& error);
  /// Loads a scene from a file now (tests, tools).
  bool LoadSceneFile(const std::string& path, std::string& error);
  /// Asks for a scene load at the end of this frame.
  void LoadScene(std::string name) { pending_scene_ = std::move(name); }
  /// Replaces the scene with an empty one (tests).
  Scene& ResetScene(std::string name = "scene");

  /// One frame of `real_dt` seconds.
  void Frame(float real_dt);
  void RunFrames(int frames, float frame_time);
  void RunSeconds(float seconds, float frame_time);

  void Quit() { quit_ = true; }
  /// Stops the game with an exit code (a start-up that cannot go on).
  void Fail(int exit_code) {
    exit_code_ = exit_code;
    quit_ = true;
  }
  bool quit_requested() const { return quit_; }
  int exit_code() const { return exit_code_; }

  // Hooks filled by the platform modules (input, physics, render) and by tests.
  std::function<void()> poll_input;
  std::function<void(Scene&, float)> physics_step;
  std::function<void(Scene&)> render;
  std::function<void(Scene&)> scene_loaded;
  /// Per-frame hooks of the platform modules, run in the order added: `after_input` right after input is
  /// polled (the interface routes pointer events there, before any Update), `before_render` after the
  /// deferred destruction and a scene load, just before rendering (the interface fills its draw list).
  std::vector<std::function<void(Scene&)>> after_input;
  std::vector<std::function<void(Scene&)>> before_render;

  /// Installers that modules add at registration time (BM_REGISTER); each new App runs them all so
  /// that the physics step, input polling and rendering are wired without the app knowing them.
  static std::vector<std::function<void(App&)>>& InstallHooks();

 private:
  void SwapScene(std::unique_ptr<Scene> next);

  Clock clock_;
  Scheduler scheduler_;
  std::unique_ptr<Scene> scene_;
  std::string pending_scene_;
  double fixed_accumulator_ = 0;
  bool quit_ = false;
  int exit_code_ = 0;
  App* previous_ = nullptr;
};

}  // namespace bm
