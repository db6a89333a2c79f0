// The game in a browser: the page's canvas is the window, the browser's animation frames pace the loop,
// and the data folder lives on IndexedDB (web_fs.cpp), loaded before the first frame.
#ifdef __EMSCRIPTEN__
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/app/app.h"
#include "platform/app/launcher.h"
#include "platform/app/screen.h"
#include "platform/input/sdl_input.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/io/settings.h"
#include "platform/render/graphics_context.h"
#include "platform/render/renderer.h"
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
};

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

void Frame(void* arg) {
  auto& game = *static_cast<WebGame*>(arg);
  double now = emscripten_get_now();
  float dt = game.last_ms > 0 ? float((now - game.last_ms) / 1000.0) : game.options.frame_time;
  game.last_ms = now;
  game.app->Frame(std::clamp(dt, 1e-4f, 0.25f));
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
  emscripten_set_main_loop_arg(&Frame, &game, 0, 0);
}

}  // namespace
}  // namespace bm

int main(int argc, char** argv) {
  auto* game = new bm::WebGame();  // lives as long as the page
  std::string error;
  if (!bm::ParseLaunchOptions(argc, argv, game->options, error)) {
    bm::Log("brickmoor: " + error);
    return 2;
  }
  bm::io::SetDataFolder(bm::web::kDataFolder);
  bm::SetLogFile(bm::io::DataFolder() / "brickmoor.log");
  bm::Log("Brickmoor starting in the browser; data folder " + bm::io::DataFolder().string());
  bm::web::KeepDataFolder();
  bm::web::UsePageServices();
  bm::Start(*game);
  return 0;
}
#endif
