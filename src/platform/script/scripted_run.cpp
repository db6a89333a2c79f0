/*
 * Reads small text scripts, one step a line, and plays them against a running app with simulated
 * pointer input. ParseScript turns the text into steps; ScriptedRun takes them in order, and each
 * call of Advance tells the caller what to do next: run a frame, write a picture, start or end a
 * measure, or stop. RunScriptHeadless is the loop that does these things and turns the outcome
 * into an exit code. While a run lasts it holds the app's poll_input, which it gives back when it
 * ends or is destroyed.
 */
#include "platform/script/scripted_run.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include "platform/app/app.h"
#include "platform/app/launcher.h"
#include "platform/app/screen.h"
#include "platform/io/files.h"
#include "platform/io/image.h"
#include "platform/io/log.h"
#include "platform/render/camera.h"
#include "platform/render/graphics_context.h"
#include "platform/render/renderer.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace bm {

namespace {

constexpr int kUntilFrames = 600;
constexpr int kMostFrames = 100000;
// A click as the smoke test's pointer gives one: the pointer arrives, two frames, the button goes
// down, two frames, up, four frames for what the click opens.
constexpr int kClickDown = 2, kClickUp = 4, kClickFrames = 8;

struct StepWord {
  std::string_view word;
  ScriptStep::Kind kind;
};
// A new step needs a word here, a case in ParseStep for its arguments and one in ScriptedRun::Step
// for what it does.
constexpr StepWord kWords[] = {
    {"frames", ScriptStep::Kind::Frames},   {"until", ScriptStep::Kind::Until},
    {"press", ScriptStep::Kind::Press},     {"click-world", ScriptStep::Kind::ClickWorld},
    {"picture", ScriptStep::Kind::Picture}, {"measure", ScriptStep::Kind::Measure},
};

// The whole word must be a number from 1 to 100000: "12x", "+5" and "0" are refused. Zero must not
// get through, as a measure divides its frames by the time they took.
bool Count(const std::string& word, int& out) {
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && end == word.data() + word.size() && out > 0 && out <= kMostFrames;
}

// The end pointer must reach the end of the word, so "-0.5" is taken and "1.5m" is not.
bool Number(const std::string& word, float& out) {
  char* end = nullptr;
  out = std::strtof(word.c_str(), &end);
  return !word.empty() && end == word.c_str() + word.size();
}

// One line's words as a step; "" or why not.
std::string ParseStep(const std::vector<std::string>& w, ScriptStep& s) {
  const StepWord* found = nullptr;
  for (const auto& k : kWords)
    if (w[0] == k.word) found = &k;
  if (!found) return "unknown step \"" + w[0] + "\"";
  s.kind = found->kind;
  const std::string usage = "expected: " + w[0];
  switch (s.kind) {
    case ScriptStep::Kind::Frames:
      if (w.size() != 2 || !Count(w[1], s.count)) return usage + " COUNT (1 to 100000)";
      return "";
    case ScriptStep::Kind::Until:
      // The default goes in first and the optional third word overwrites it: "until /menu" waits
      // up to 600 frames, "until /menu 30" up to 30.
      s.count = kUntilFrames;
      if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && !Count(w[2], s.count))) return usage + " PATH [FRAMES]";
      s.path = w[1];
      return "";
    case ScriptStep::Kind::Press:
      if (w.size() != 2) return usage + " PATH";
      s.path = w[1];
      return "";
    case ScriptStep::Kind::ClickWorld:
      if (w.size() != 5 || !Number(w[2], s.offset.x) || !Number(w[3], s.offset.y) || !Number(w[4], s.offset.z))
        return usage + " PATH DX DY DZ";
      s.path = w[1];
      return "";
    case ScriptStep::Kind::Picture:
      if (w.size() != 2 || !IsScriptName(w[1])) return usage + " NAME (letters, digits, - and _)";
      s.path = w[1];
      return "";
    case ScriptStep::Kind::Measure:
      if (w.size() != 3 || !IsScriptName(w[1]) || !Count(w[2], s.count)) return usage + " NAME FRAMES";
      s.path = w[1];
      return "";
  }
  return "unknown step";
}

}  // namespace

// Names become part of file paths, so without slashes and dots they stay one plain file name.
bool IsScriptName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
  return true;
}

// Words are split at white space, so a path cannot contain a space. A script without steps is
// valid and ends at once. On an error no steps are left, not even the good ones before it.
bool ParseScript(std::string_view text, std::vector<ScriptStep>& steps, std::string& error) {
  steps.clear();
  std::istringstream in{std::string(text)};
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    // The comment is cut before the split, and n counts skipped lines too, so messages give the
    // line as an editor shows it.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    ScriptStep s;
    s.line = n;
    if (std::string why = ParseStep(w, s); !why.empty()) {
      error = "line " + std::to_string(n) + ": " + why;
      steps.clear();
      return false;
    }
    steps.push_back(std::move(s));
  }
  return true;
}

bool LoadScript(std::string_view name, std::vector<ScriptStep>& steps, std::string& error) {
  if (!IsScriptName(name)) {
    error = "\"" + std::string(name) + "\" is not a script name (letters, digits, - and _)";
    return false;
  }
  const auto file = io::AssetsFolder() / "scripts" / (std::string(name) + ".txt");
  std::optional<std::string> text = io::ReadFile(file);
  if (!text) {
    error = "no script " + file.string();
    return false;
  }
  if (!ParseScript(*text, steps, error)) {
    error = file.string() + ": " + error;
    return false;
  }
  return true;
}

// The path is tried on the scene first and then below each root, so a script may leave out the
// root's name. The first root with a match wins.
Object* FindInScene(Scene& scene, std::string_view path) {
  if (Object* o = scene.Find(path)) return o;
  for (const auto& root : scene.roots())
    if (Object* o = root->Find(path)) return o;
  return nullptr;
}

bool UiScreenPoint(Object* element, Vec2& point) {
  Rect r;
  const ui::Canvas* canvas = nullptr;
  if (!element || !element->active_in_hierarchy() || !ui::ComputeRectOf(element, r, &canvas)) return false;
  float scale = canvas ? canvas->scale_factor() : 1.0f;
  // The centre of the rectangle, taken from canvas units to screen pixels: x 100 and width 50 at
  // scale 2 give (100 + 25) * 2 = 250.
  point = {(r.x + r.width * 0.5f) * scale, (r.y + r.height * 0.5f) * scale};
  return true;
}

ScriptedRun::ScriptedRun(App& app, std::vector<ScriptStep> steps) : app_(app), steps_(std::move(steps)) {
  // Taken before input_ is attached to the app, so that the caller's own function is what gets put
  // back at the end.
  previous_poll_ = std::move(app_.poll_input);
  input_.Attach(app_);
}

ScriptedRun::~ScriptedRun() {
  // Skipped after Finish, which has already moved the function back; a second move would leave the
  // app with an empty one.
  if (!over_) app_.poll_input = std::move(previous_poll_);
}

ScriptedRun::Next ScriptedRun::Finish(Next how) {
  if (!over_) app_.poll_input = std::move(previous_poll_);
  over_ = true;
  return how;
}

ScriptedRun::Next ScriptedRun::Fail(const ScriptStep& step, const std::string& why) {
  // A non-empty error_ is also how later calls of Advance know that the run failed.
  error_ = "script line " + std::to_string(step.line) + ": " + why;
  return Finish(Next::Failed);
}

// Finds the point and queues the whole click ahead of time; Step then lets the frames pass. False
// means there is nothing to click, and no input has been queued.
bool ScriptedRun::Click(const ScriptStep& step) {
  Vec2 at;
  Object* o = FindInScene(app_.scene(), step.path);
  if (step.kind == ScriptStep::Kind::Press) {
    if (!UiScreenPoint(o, at)) return false;
  } else {
    Camera* cam = Camera::main();
    if (!o || !cam) return false;
    Vec3 s = cam->WorldToScreenPoint(o->position() + step.offset);
    // A point without positive depth does not lie before the camera, and its x and y would be no
    // use as a place to click.
    if (s.z <= 0) return false;
    at = {s.x, s.y};
  }
  int f = input_.frame();
  // With frame() at 10 the pointer moves at 10, the button goes down at 12 and comes up at 14.
  input_.MouseMove(f, at).MouseDown(f + kClickDown, 0).MouseUp(f + kClickUp, 0);
  return true;
}

// The current step: a frame to run, a picture or measure to tell, or nothing (Next::Done: go on).
ScriptedRun::Next ScriptedRun::Step(const ScriptStep& s) {
  using K = ScriptStep::Kind;
  // left_ is -1 until the step has begun and then counts the frames still to run. "frames 2"
  // returns Frame twice, taking left_ from 2 to 0, and the third call finds 0 and returns Done.
  const bool begins = left_ < 0;
  switch (s.kind) {
    case K::Frames:
      if (begins) left_ = s.count;
      break;
    case K::Until:
      // Looked at before any frame is counted, so an object already shown costs no frame, and one
      // that appears in the very last frame still counts.
      if (Object* o = FindInScene(app_.scene(), s.path); o && o->active_in_hierarchy()) return Next::Done;
      if (begins) left_ = s.count;
      if (left_ == 0) return Fail(s, s.path + " was not shown within " + std::to_string(s.count) + " frames");
      break;
    case K::Press:
    case K::ClickWorld:
      if (begins) {
        if (!Click(s)) return Fail(s, s.path + " is not on the screen");
        left_ = kClickFrames;
      }
      break;
    case K::Picture: name_ = s.path; return Next::Picture;
    case K::Measure:
      if (begins) {
        name_ = s.path;
        left_ = s.count;
        measuring_ = true;
        // Returned before the first measured frame, so the caller can start its clock. The next
        // call finds left_ above 0 and goes on to the frames.
        return Next::MeasureStart;
      }
      break;
  }
  if (left_ == 0) {
    if (measuring_) {
      measuring_ = false;
      measured_frames_ = s.count;
      name_ = s.path;
      return Next::MeasureEnd;
    }
    return Next::Done;
  }
  --left_;
  ++frames_;
  return Next::Frame;
}

// Steps that need nothing from the caller are passed over within one call. After the end, further
// calls repeat the same outcome.
ScriptedRun::Next ScriptedRun::Advance() {
  if (over_) return error_.empty() ? Next::Done : Next::Failed;
  while (at_ < steps_.size()) {
    Next n = Step(steps_[at_]);
    // Step has failed and ended the run, so at_ stays where it is.
    if (over_) return n;
    // These two leave the step current. A picture or the end of a measure is returned further
    // down, after at_ has moved on; otherwise the same step would be told again and again.
    if (n == Next::Frame || n == Next::MeasureStart) return n;
    // This step is over.
    ++at_;
    left_ = -1;
    if (n != Next::Done) return n;
  }
  return Finish(Next::Done);
}

namespace {

bool WritePicture(App& app, const LaunchOptions& o, const std::string& name) {
  // Without a folder the script still runs through, so this counts as success.
  if (o.pictures.empty()) {
    Log("script: picture " + name + " not kept (no --pictures folder)");
    return true;
  }
  LaunchOptions shot = o;
  std::error_code ec;
  std::filesystem::create_directories(o.pictures, ec);
  shot.screenshot = (std::filesystem::path(o.pictures) / (name + ".jpg")).string();
  return HeadlessScreenshot() && HeadlessScreenshot()(app, shot);
}

// A frame drawn whole, as a window draws it: the game frame and its picture off-screen.
void DrawnFrame(App& app, const LaunchOptions& o, Image& image) {
  app.Frame(o.frame_time);
  if (GraphicsContext* g = GraphicsContext::SharedOffscreen())
    g->renderer().RenderToImage(app.scene(), nullptr, o.width, o.height, true, image);
}

}  // namespace

// Returns 0 when the script is done, 1 when it cannot be loaded, a step fails or a picture cannot
// be written, and the app's own exit code when the app asks to quit midway.
int RunScriptHeadless(App& app, const LaunchOptions& o) {
  std::vector<ScriptStep> steps;
  std::string error;
  if (!LoadScript(o.script, steps, error)) {
    Log("script: " + error);
    return 1;
  }
  ScriptedRun run(app, std::move(steps));
  using clock = std::chrono::steady_clock;
  clock::time_point measure_start;
  bool measuring = false;
  Image image;
  for (;;) {
    switch (run.Advance()) {
      case ScriptedRun::Next::Frame:
        // Frames are drawn during a measure and merely simulated otherwise, which keeps the rest
        // of the script quick.
        if (measuring) DrawnFrame(app, o, image);
        else app.Frame(o.frame_time);
        if (app.quit_requested()) return app.exit_code();
        break;
      case ScriptedRun::Next::Picture:
        if (!WritePicture(app, o, run.name())) {
          Log("script: cannot write the picture " + run.name());
          return 1;
        }
        break;
      case ScriptedRun::Next::MeasureStart:
        measuring = true;
        measure_start = clock::now();
        break;
      case ScriptedRun::Next::MeasureEnd: {
        measuring = false;
        // The clock runs from MeasureStart to here, so it spans exactly the measured frames: 120
        // frames in 2 s print as 60.0 per second.
        double s = std::chrono::duration<double>(clock::now() - measure_start).count();
        std::printf("measure %s: %.1f frames per second (%d frames drawn at %dx%d in %.2f s)\n", run.name().c_str(),
                    run.measured_frames() / s, run.measured_frames(), o.width, o.height, s);
        // Output to a pipe is buffered; the flush brings the line out even if the run ends badly
        // later.
        std::fflush(stdout);
        break;
      }
      case ScriptedRun::Next::Done: Logf("script %s: done after %d frames", o.script.c_str(), run.frames()); return 0;
      case ScriptedRun::Next::Failed: Log("script " + o.script + ": " + run.error()); return 1;
    }
  }
}

}  // namespace bm

// The runner is a single pointer that a later assignment would replace, while launch hooks gather
// in a list beside those of others.
BM_REGISTER(script) {
  bm::ScriptRunner() = &bm::RunScriptHeadless;
  bm::LaunchHooks().push_back([](const bm::LaunchOptions& options) {
    // A scripted run lays the interface out for its pictures' size from the first frame.
    if (options.headless && !options.script.empty()) bm::Screen::Set(options.width, options.height);
  });
}
