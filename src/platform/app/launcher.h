#pragma once
// Command-line options of the game executable and the run that follows from them.

#include <functional>
#include <string>
#include <vector>

namespace bm {

class App;

struct LaunchOptions {
  bool headless = false;
  bool help = false;
  int frames = -1;     ///< headless: frames to run (-1: use seconds, or run until quit)
  float seconds = -1;  ///< headless: seconds of game time to run
  float frame_time = 1.0f / 60.0f;
  std::string data_dir;  ///< empty: the default per-user folder
  std::string scene = "start";
  std::string screenshot;  ///< render once into this file and stop
  bool touch = false;      ///< touch build on a desktop: the mouse acts as a finger
  int width = 1280, height = 720;
  std::string workshop;  ///< the workshop server's address (http:// or https://); empty: the setting
  std::string script;    ///< a scripted run: assets/scripts/<name>.txt, played at the fixed frame time
  std::string pictures;  ///< headless scripted run: the folder of its pictures
};

bool ParseLaunchOptions(int argc, char** argv, LaunchOptions& options, std::string& error);
const char* LaunchUsage();

/// Runs the game. The windowed loop is installed by the render module through WindowRunner().
int RunGame(const LaunchOptions& options);

/// The windowed main loop (set by the render module). Returns the exit code.
std::function<int(App&, const LaunchOptions&)>& WindowRunner();
/// Readers of the command line that modules add at registration time (BM_REGISTER), such as the input
/// module's touch emulation; RunGame calls each once, after the app is made and before the first frame.
std::vector<std::function<void(const LaunchOptions&)>>& LaunchHooks();
/// The headless player of scripted runs (set by the script module). Returns the exit code.
std::function<int(App&, const LaunchOptions&)>& ScriptRunner();
/// Headless extras (a screenshot) set by the render module.
std::function<bool(App&, const LaunchOptions&)>& HeadlessScreenshot();

}  // namespace bm
