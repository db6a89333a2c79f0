/*
 * Turns the command line into LaunchOptions and carries out the run they ask for: scripted,
 * headless or in a window. RunGame reaches the window loop, the script player and the screenshot
 * writer through function slots that it tests before calling, so an empty slot means the feature
 * is absent and must be filled before that test. Runs that get past loading the first scene share
 * one ending, which settles the exit code and saves the settings.
 */
#include "platform/app/launcher.h"

#include <cstdlib>
#include <string_view>

#include "platform/app/app.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/io/settings.h"

namespace bm {

const char* LaunchUsage() {
  return "usage: brickmoor [--headless] [--frames N | --seconds S] [--frame-time S] [--data-dir DIR]\n"
         "                 [--scene NAME] [--screenshot FILE.jpg] [--touch] [--size WxH]\n"
         "                 [--workshop http://HOST:PORT] [--script NAME [--pictures DIR]]\n"
         "A scripted run (assets/scripts/NAME.txt, with --headless) plays at the frame time and stops at its end.\n";
}

// Stops at the first bad argument with error set; options read before it stay in o. A repeated
// option keeps its last value. The error string has to come in empty, since the --frame-time
// branch takes any text in it as a message already given.
bool ParseLaunchOptions(int argc, char** argv, LaunchOptions& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Moves i onto the value so that the loop does not read it again as an option. Whatever comes
    // next is taken, even text that starts with dashes.
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    auto number = [&](const char* name, double& out) {
      const char* v = value(name);
      if (!v) return false;
      char* end = nullptr;
      out = std::strtod(v, &end);
      // strtod stops at the first character it cannot use: for "10s" end points at the s, and the
      // value is refused.
      if (!end || *end) {
        error = std::string(name) + ": not a number: " + v;
        return false;
      }
      return true;
    };
    // An option whose value is kept as given.
    auto text = [&](const char* name, auto& out) {
      const char* v = value(name);
      if (!v) return false;
      out = v;
      return true;
    };
    double n = 0;
    if (a == "--headless") o.headless = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--touch") o.touch = true;
    else if (a == "--frames") {
      if (!number("--frames", n)) return false;
      // The cast drops the fraction, so 2.9 becomes 2.
      o.frames = static_cast<int>(n);
    } else if (a == "--seconds") {
      if (!number("--seconds", n)) return false;
      o.seconds = static_cast<float>(n);
    } else if (a == "--frame-time") {
      if (!number("--frame-time", n) || n <= 0) {
        // A missing or malformed value has already left its own message; only a real number such
        // as 0 gets this one.
        if (error.empty()) error = "--frame-time must be positive";
        return false;
      }
      o.frame_time = static_cast<float>(n);
    } else if (a == "--data-dir") {
      if (!text("--data-dir", o.data_dir)) return false;
    } else if (a == "--workshop") {
      if (!text("--workshop", o.workshop)) return false;
      // A search limited to position 0 can match only at the start, which makes this a prefix
      // test.
      if (o.workshop.rfind("http://", 0) != 0 && o.workshop.rfind("https://", 0) != 0) {
        error = "--workshop needs an http:// or https:// address";
        return false;
      }
    } else if (a == "--script") {
      if (!text("--script", o.script)) return false;
    } else if (a == "--pictures") {
      if (!text("--pictures", o.pictures)) return false;
    } else if (a == "--scene") {
      if (!text("--scene", o.scene)) return false;
    } else if (a == "--screenshot") {
      if (!text("--screenshot", o.screenshot)) return false;
    } else if (a == "--size") {
      const char* v = value("--size");
      if (!v) return false;
      // Both numbers have to convert: "800" yields one and is refused, although o.width already
      // holds 800 by then.
      if (std::sscanf(v, "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 || o.height <= 0) {
        error = std::string("--size: expected WxH, found ") + v;
        return false;
      }
    } else {
      error = "unknown option " + std::string(a);
      return false;
    }
  }
  return true;
}

// The static is built on the first call, so a module can install its runner during static
// initialisation whatever order the files are initialised in. Assigning through the returned
// reference fills the slot.
std::function<int(App&, const LaunchOptions&)>& WindowRunner() {
  static std::function<int(App&, const LaunchOptions&)> runner;
  return runner;
}

std::vector<std::function<void(const LaunchOptions&)>>& LaunchHooks() {
  static std::vector<std::function<void(const LaunchOptions&)>> hooks;
  return hooks;
}

std::function<int(App&, const LaunchOptions&)>& ScriptRunner() {
  static std::function<int(App&, const LaunchOptions&)> runner;
  return runner;
}

std::function<bool(App&, const LaunchOptions&)>& HeadlessScreenshot() {
  static std::function<bool(App&, const LaunchOptions&)> shot;
  return shot;
}

int RunGame(const LaunchOptions& options) {
  // Comes before the log file is set, because the log's path is built from the data folder.
  if (!options.data_dir.empty()) io::SetDataFolder(options.data_dir);
  SetLogFile(io::DataFolder() / "brickmoor.log");
  Log("Brickmoor starting; data folder " + io::DataFolder().string());

  App app;
  for (auto& hook : LaunchHooks()) hook(options);
  std::string error;
  if (!app.LoadSceneNow(options.scene, error)) {
    Log("cannot start: " + error);
    return 1;
  }

  int code = 0;
  if (!options.script.empty()) {
    // In a window the frame times are the window's: a scripted run would not draw the same frames.
    if (!options.headless) {
      Log("--script needs --headless");
      code = 2;
    } else if (ScriptRunner()) {
      code = ScriptRunner()(app, options);
    } else {
      Log("no scripted runs in this build");
      code = 1;
    }
  } else if (options.headless || !WindowRunner()) {
    // Reached without --headless only when no window runner is installed; the run then follows the
    // headless rules below.
    if (!options.headless) Log("no window support in this build; running headless");
    if (!options.screenshot.empty()) {
      // A screenshot run plays exactly this one frame; --frames and --seconds are not looked at.
      app.Frame(options.frame_time);
      if (!HeadlessScreenshot() || !HeadlessScreenshot()(app, options)) {
        Log("cannot write the screenshot " + options.screenshot);
        code = 1;
      }
    } else if (options.frames >= 0) {
      // Frames win over seconds when both are given. Zero counts as given; with both left at -1
      // the loop below runs until the app asks to quit.
      app.RunFrames(options.frames, options.frame_time);
    } else if (options.seconds >= 0) {
      app.RunSeconds(options.seconds, options.frame_time);
    } else {
      while (!app.quit_requested()) app.Frame(options.frame_time);
    }
  } else {
    code = WindowRunner()(app, options);
  }
  // A nonzero code from the app replaces the runner's, but zero does not hide a failure: code 1
  // stays 1.
  if (app.exit_code() != 0) code = app.exit_code();
  Settings::Get().Save();
  Log("Brickmoor stopped");
  return code;
}

}  // namespace bm
