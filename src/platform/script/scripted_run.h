#pragma once
// A scripted run of the game: a player's visit written as steps (assets/scripts/<name>.txt), played at a
// fixed frame time so that the native game and the browser build see the same frames and take the same
// pictures. The loop that runs the game asks the run what to do before every frame (Advance()); the run
// feeds its clicks through the game's input, as a player's.
//
//   # a comment
//   until lobby/main/play            frames until the element is shown (at most 600, or a count given)
//   press lobby/main/play            a click at the centre of an interface element shown now
//   click-world creation/root_cube 0 0.52 0
//                                    a click where the main camera sees the object plus a world offset
//   frames 120                       frames with no input
//   picture editor                   the picture of the frame drawn last, named
//   measure editor 180               frames timed as one figure (frames per second)
//
// Paths are from a root object ("lobby/main/play") or below any root ("creation/root_cube").

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input_script.h"
#include "platform/scene/math.h"

namespace bm {

class App;
class Object;
class Scene;
struct LaunchOptions;

struct ScriptStep {
  enum class Kind { Frames, Until, Press, ClickWorld, Picture, Measure };
  Kind kind = Kind::Frames;
  std::string path;  ///< Until, Press, ClickWorld: the object; Picture, Measure: the name
  int count = 0;     ///< Frames, Measure: frames; Until: the most frames waited
  Vec3 offset;       ///< ClickWorld: added to the object's world position
  int line = 0;
};

/// Reads a script; false and "line N: ..." in `error` for a line that is not a step.
bool ParseScript(std::string_view text, std::vector<ScriptStep>& steps, std::string& error);
/// Whether `name` may name a script or a picture: letters, digits, '-' and '_', at most 64.
bool IsScriptName(std::string_view name);
/// Reads assets/scripts/<name>.txt.
bool LoadScript(std::string_view name, std::vector<ScriptStep>& steps, std::string& error);

/// An object by path from a root object, or else below any root; nullptr when there is none.
Object* FindInScene(Scene& scene, std::string_view path);
/// The screen point (pixels, y up) at the centre of an interface element as laid out now.
bool UiScreenPoint(Object* element, Vec2& point);

class ScriptedRun {
 public:
  enum class Next {
    Frame,         ///< run one frame at the fixed frame time
    Picture,       ///< take the picture `name()` of the frame drawn last, then ask again
    MeasureStart,  ///< the frames from here to MeasureEnd are timed; ask again
    MeasureEnd,    ///< the timed frames (`measured_frames()`) of `name()` are over; ask again
    Done,
    Failed,  ///< `error()` says why; the run stops
  };

  /// Takes over the app's input polling until the run is over (then gives it back).
  ScriptedRun(App& app, std::vector<ScriptStep> steps);
  ~ScriptedRun();
  ScriptedRun(const ScriptedRun&) = delete;
  ScriptedRun& operator=(const ScriptedRun&) = delete;

  Next Advance();

  const std::string& name() const { return name_; }
  int measured_frames() const { return measured_frames_; }
  const std::string& error() const { return error_; }
  /// Frames run so far.
  int frames() const { return frames_; }

 private:
  Next Fail(const ScriptStep& step, const std::string& why);
  Next Finish(Next how);
  bool Click(const ScriptStep& step);
  Next Step(const ScriptStep& step);

  App& app_;
  std::vector<ScriptStep> steps_;
  size_t at_ = 0;
  int left_ = -1;  // frames left of the current step; -1 when it has not begun
  bool measuring_ = false;
  int frames_ = 0;
  int measured_frames_ = 0;
  bool over_ = false;
  std::string name_, error_;
  InputScript input_;
  std::function<void()> previous_poll_;
};

/// Plays the script of `options.script` headless: pictures go to `options.pictures` as <name>.jpg,
/// measured frames are drawn off-screen and their rate printed. Returns the exit code.
int RunScriptHeadless(App& app, const LaunchOptions& options);

}  // namespace bm
