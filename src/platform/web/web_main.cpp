// The game in a browser: the page's canvas is the window, the browser's animation frames pace the loop,
// and the data folder lives on IndexedDB (web_fs.cpp), loaded before the first frame. A scripted run
// (index.html?script=NAME) plays at the fixed frame time instead, in a data folder of its own in memory
// that is never written back, and tells the page of its pictures, figures and end.
#ifdef __EMSCRIPTEN__
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/app/launcher.h"
#include "platform/app/screen.h"
#include "platform/input/sdl_input.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/io/settings.h"
#include "platform/render/graphics_context.h"
#include "platform/render/renderer.h"
#include "platform/script/scripted_run.h"
#include "platform/web/web_fs.h"

namespace bm {
namespace {

// The loop's state lives on the heap: the browser's loop never returns to main, and unwinding main's
// frame must not take the app with it.
struct WebGame {
  LaunchOptions options;
  std::unique_ptr<GraphicsContext> window;
  std::unique_ptr<App> app;
  double last_ms = 0;
  bool first_frame_told = false;
  std::unique_ptr<ScriptedRun> script;
  bool held = false;  // at a picture, until the page has taken it
  double measure_start_ms = 0;
};

WebGame* the_game = nullptr;

// The scripted run's memory folder: a link naming a script never reaches the player's saves.
constexpr const char* kScriptedDataFolder = "/scripted";

void FollowCanvasSize(GraphicsContext& g) {
  int w = 0, h = 0;
  g.DrawableSize(w, h);
  if (w > 0 && h > 0) Screen::Set(w, h);
}

void PollInput(WebGame& game) {
  InputBeginFrame();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_WINDOWEVENT &&
        (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED))
      FollowCanvasSize(*game.window);
    InputFeedSdlEvent(&e);
  }
}

// While a script plays, the page's pointer and keys are not the player's; the canvas's size still is.
void DropPageInput(WebGame& game) {
  SDL_Event e;
  while (SDL_PollEvent(&e))
    if (e.type == SDL_WINDOWEVENT &&
        (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED))
      FollowCanvasSize(*game.window);
}

void ScriptEnded(WebGame& game, bool ok) {
  const std::string& error = game.script->error();
  Log(ok ? "script " + game.options.script + ": done after " + std::to_string(game.script->frames()) + " frames"
         : "script " + game.options.script + ": " + error);
  // clang-format off
  EM_ASM({ if (Module.onScriptDone) Module.onScriptDone($0, UTF8ToString($1)); }, ok, error.c_str());
  // clang-format on
  game.script.reset();
}

// One animation frame of a scripted run: steps until a frame to run, a picture to hold for, or the end.
void ScriptFrame(WebGame& game) {
  if (game.held) return;
  DropPageInput(game);
  for (;;) {
    ScriptedRun& run = *game.script;
    switch (run.Advance()) {
      case ScriptedRun::Next::Frame: game.app->Frame(game.options.frame_time); return;
      case ScriptedRun::Next::Picture:
        // The canvas keeps the frame drawn last while nothing is drawn.
        game.held = true;
        // clang-format off
        EM_ASM({ if (Module.onScriptPicture) Module.onScriptPicture(UTF8ToString($0)); }, run.name().c_str());
        // clang-format on
        return;
      case ScriptedRun::Next::MeasureStart: game.measure_start_ms = emscripten_get_now(); break;
      case ScriptedRun::Next::MeasureEnd: {
        double fps = run.measured_frames() * 1000.0 / (emscripten_get_now() - game.measure_start_ms);
        Log("measure " + run.name() + ": " + std::to_string(fps) + " frames per second");
        // clang-format off
        EM_ASM({ if (Module.onScriptMeasured) Module.onScriptMeasured(UTF8ToString($0), $1); }, run.name().c_str(), fps);
        // clang-format on
        break;
      }
      case ScriptedRun::Next::Done: ScriptEnded(game, true); return;
      case ScriptedRun::Next::Failed: ScriptEnded(game, false); return;
    }
  }
}

void Frame(void* arg) {
  auto& game = *static_cast<WebGame*>(arg);
  double now = emscripten_get_now();
  float dt = game.last_ms > 0 ? float((now - game.last_ms) / 1000.0) : game.options.frame_time;
  game.last_ms = now;
  if (game.script) ScriptFrame(game);
  else game.app->Frame(std::clamp(dt, 1e-4f, 0.25f));
  if (!game.first_frame_told) {
    game.first_frame_told = true;
    EM_ASM({
      if (Module.onFirstFrame) Module.onFirstFrame();
    });
  }
  if (game.app->quit_requested()) {
    Settings::Get().Save();
    emscripten_cancel_main_loop();
  }
}

// The page shows why instead of its loading bar.
void TellPageStartFailed(const std::string& error) {
  // clang-format off
  EM_ASM({ if (Module.onStartFailed) Module.onStartFailed(UTF8ToString($0)); }, error.c_str());
  // clang-format on
}

void Start(WebGame& game) {
  // The canvas first: the interface lays out for its size, and the catalogue's icons render in its
  // context (a page has one).
  WindowOptions wo;
  wo.width = game.options.width;
  wo.height = game.options.height;
  std::string error;
  game.window = GraphicsContext::OpenWindow(wo, error);
  if (!game.window) {
    Log("cannot open the game canvas: " + error);
    TellPageStartFailed(error);
    return;
  }
  FollowCanvasSize(*game.window);
  game.app = std::make_unique<App>();
  GraphicsContext* w = game.window.get();
  game.app->poll_input = [&game] { PollInput(game); };
  game.app->render = [w](Scene& scene) {
    w->MakeCurrent();
    int width = 0, height = 0;
    w->DrawableSize(width, height);
    w->renderer().RenderFrame(scene, width, height, true);
  };
  for (auto& hook : LaunchHooks()) hook(game.options);
  if (!game.app->LoadSceneNow(game.options.scene, error)) {
    Log("cannot start: " + error);
    TellPageStartFailed(error);
    return;
  }
  if (!game.options.script.empty()) {
    std::vector<ScriptStep> steps;
    if (!LoadScript(game.options.script, steps, error)) {
      Log("script: " + error);
      TellPageStartFailed(error);
      return;
    }
    game.script = std::make_unique<ScriptedRun>(*game.app, std::move(steps));
  }
  emscripten_set_main_loop_arg(&Frame, &game, 0, 0);
}

}  // namespace
}  // namespace bm

/// The page has taken the picture the scripted run holds at: the run goes on.
extern "C" EMSCRIPTEN_KEEPALIVE void brickmoor_script_resume() {
  if (bm::the_game) bm::the_game->held = false;
}

int main(int argc, char** argv) {
  auto* game = new bm::WebGame();  // lives as long as the page
  bm::the_game = game;
  std::string error;
  if (!bm::ParseLaunchOptions(argc, argv, game->options, error)) {
    bm::Log("brickmoor: " + error);
    return 2;
  }
  const bool scripted = !game->options.script.empty();
  bm::io::SetDataFolder(scripted ? bm::kScriptedDataFolder : bm::web::kDataFolder);
  bm::SetLogFile(bm::io::DataFolder() / "brickmoor.log");
  bm::Log("Brickmoor starting in the browser; data folder " + bm::io::DataFolder().string());
  if (!scripted) bm::web::KeepDataFolder();
  bm::web::UsePageServices();
  bm::Start(*game);
  return 0;
}
#endif
