/*
 * Drives the game frame by frame and owns the clock, scheduler and scene that each frame uses.
 * Apps nest: a new one becomes current and remembers its predecessor, which its destructor
 * restores, so Time() and the current scheduler follow the innermost app. Scene replacements all
 * go through SwapScene, and one requested with LoadScene waits until the frame's updates and
 * destruction are done.
 */
#include "platform/app/app.h"

#include <algorithm>
#include <vector>

#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/template.h"

namespace bm {

namespace {
App*& CurrentApp() {
  static App* app = nullptr;
  return app;
}
Clock& FallbackClock() {
  static Clock clock;
  return clock;
}
}  // namespace

Clock& Time() { return CurrentApp() ? CurrentApp()->clock() : FallbackClock(); }

std::vector<std::function<void(App&)>>& App::InstallHooks() {
  static std::vector<std::function<void(App&)>> hooks;
  return hooks;
}

App::App() : scene_(std::make_unique<Scene>()) {
  // Comes before the installer loop because modules add their hooks during registration.
  RegisterAllTypes();
  previous_ = CurrentApp();
  CurrentApp() = this;
  Scheduler::SetCurrent(&scheduler_);
  for (auto& install : InstallHooks()) install(*this);
}

App::~App() {
  // Tasks go first, then the scene, while this app is still current, so components being destroyed
  // still read its clock.
  scheduler_.Clear();
  scene_.reset();
  CurrentApp() = previous_;
  Scheduler::SetCurrent(previous_ ? &previous_->scheduler() : nullptr);
}

App* App::Current() { return CurrentApp(); }

Scene& App::ResetScene(std::string name) {
  SwapScene(std::make_unique<Scene>(std::move(name)));
  return *scene_;
}

void App::SwapScene(std::unique_ptr<Scene> next) {
  scheduler_.Clear();
  // Survivors must leave before the old scene is destroyed, or they would go with it.
  scene_->MoveSurvivorsTo(*next);
  std::unique_ptr<Scene> old = std::move(scene_);
  scene_ = std::move(next);
  old.reset();
}

bool App::LoadSceneFile(const std::string& path, std::string& error) {
  std::optional<std::string> text = io::ReadFile(path);
  if (!text) {
    error = path + ": cannot be read";
    return false;
  }
  std::vector<std::unique_ptr<Object>> roots;
  // Parsing finishes before the swap, so a bad file leaves the current scene and its tasks
  // untouched.
  if (!ParseSceneObjects(*text, path, roots, error)) return false;
  std::string name = std::filesystem::path(path).stem().string();
  auto next = std::make_unique<Scene>(name);
  SwapScene(std::move(next));
  // Survivors are already in; the new scene's own objects follow them.
  for (auto& r : roots) scene_->Adopt(std::move(r));
  if (scene_loaded) scene_loaded(*scene_);
  return true;
}

bool App::LoadSceneNow(std::string_view name, std::string& error) {
  return LoadSceneFile((io::AssetsFolder() / "scenes" / (std::string(name) + ".json")).string(), error);
}

void App::Frame(float real_dt) {
  Clock& c = clock_;
  c.unscaled_delta_time = real_dt;
  c.unscaled_time += real_dt;
  // The cap applies before scaling: a 0.5 s hitch with a 0.1 maximum and scale 0.5 gives 0.05 s of
  // game time.
  float dt = std::min(real_dt, c.maximum_delta_time) * c.time_scale;
  c.delta_time = dt;
  ++c.frame_count;
  c.time += dt;
  scheduler_.BeginFrame(c.time);

  if (poll_input) poll_input();
  for (auto& hook : after_input) hook(*scene_);

  // Fixed steps as game time requires, capped per frame.
  fixed_accumulator_ += dt;
  int steps = 0;
  // The small tolerance keeps rounding from delaying a due step. With 0.02 s steps, 0.05 s runs
  // two and carries 0.01 over; a zero step length would never end the loop, hence the second test.
  while (fixed_accumulator_ + 1e-7 >= c.fixed_delta_time && c.fixed_delta_time > 0) {
    if (steps == c.max_steps_per_frame) {
      fixed_accumulator_ = 0;  // too far behind: let go of the rest
      break;
    }
    fixed_accumulator_ -= c.fixed_delta_time;
    ++steps;
    c.in_fixed_step = true;
    float saved = c.delta_time;
    // Code run inside a step reads the step length as delta_time; the frame's value returns
    // afterwards.
    c.delta_time = c.fixed_delta_time;
    scene_->RunFixedUpdate(c.fixed_delta_time);
    if (physics_step) physics_step(*scene_, c.fixed_delta_time);
    c.fixed_time += c.fixed_delta_time;
    c.delta_time = saved;
    c.in_fixed_step = false;
  }

  scene_->RunUpdate(dt);
  scheduler_.RunDue(c.time);
  scene_->RunLateUpdate(dt);
  scheduler_.RunEndOfFrame();
  scene_->FlushDestroyed();

  if (!pending_scene_.empty()) {
    std::string name = std::move(pending_scene_);
    // Cleared before loading, so a request made during the load is kept for the next frame.
    pending_scene_.clear();
    std::string error;
    if (!LoadSceneNow(name, error)) Log("cannot load scene " + name + ": " + error);
  }

  for (auto& hook : before_render) hook(*scene_);
  if (render) render(*scene_);
}

void App::RunFrames(int frames, float frame_time) {
  for (int i = 0; i < frames && !quit_; ++i) Frame(frame_time);
}

void App::RunSeconds(float seconds, float frame_time) {
  // Rounds to the nearest whole frame: 1 s at 0.3 s per frame gives 3. frame_time must not be
  // zero.
  int frames = static_cast<int>(seconds / frame_time + 0.5f);
  RunFrames(frames, frame_time);
}

}  // namespace bm
