#pragma once
// An OpenGL context with its renderer: the game's window, or a hidden off-screen context for headless
// screenshots and tests (SDL's "offscreen" video driver gives a real context with no display). Tries
// GL 3.3 core first, then GLES 3.0.

#include <memory>
#include <string>

#include "platform/render/renderer.h"

namespace bm {

struct WindowOptions {
  std::string title = "Brickmoor";
  int width = 1280;
  int height = 720;
  bool resizable = true;
  bool vsync = true;
  bool hidden = false;
};

class GraphicsContext {
 public:
  /// A window with a context. nullptr and `error` on failure.
  static std::unique_ptr<GraphicsContext> OpenWindow(const WindowOptions& options, std::string& error);
  /// A hidden context for rendering off-screen (no display needed).
  static std::unique_ptr<GraphicsContext> CreateOffscreen(std::string& error);
  /// The process's off-screen context, made on first use and kept until exit; nullptr if GL is unavailable.
  static GraphicsContext* SharedOffscreen();
  /// The context made current last (a window, a test's context, or the shared one), or nullptr.
  static GraphicsContext* Current();

  ~GraphicsContext();
  GraphicsContext(const GraphicsContext&) = delete;
  GraphicsContext& operator=(const GraphicsContext&) = delete;

  Renderer& renderer() { return *renderer_; }
  void MakeCurrent();
  /// Shows the frame drawn into the window.
  void Present();
  /// The window's drawable size in pixels.
  void DrawableSize(int& width, int& height) const;
  /// The SDL_Window (platform code only).
  void* native_window() const { return window_; }
  bool gles() const { return gles_; }

 private:
  GraphicsContext() = default;
  static std::unique_ptr<GraphicsContext> Create(const WindowOptions& options, bool offscreen, std::string& error);

  void* window_ = nullptr;   // SDL_Window*
  void* context_ = nullptr;  // SDL_GLContext
  bool gles_ = false;
  std::unique_ptr<Renderer> renderer_;
};

}  // namespace bm
