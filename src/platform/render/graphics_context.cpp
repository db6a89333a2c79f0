/*
 * Creates OpenGL contexts through SDL, each with its own window and renderer, and tracks which one
 * is current. Both public ways of opening one lead to Create, which starts SDL video, tries
 * desktop GL and then GLES, and builds the renderer once the context is current. A process-wide
 * list of live contexts and a current pointer are shared by all instances; Create and the
 * destructor keep them up to date, without any locking.
 */
#include "platform/render/graphics_context.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/io/log.h"

namespace bm {

namespace {

std::vector<GraphicsContext*>& LiveContexts() {
  static auto* contexts = new std::vector<GraphicsContext*>();  // outlives every context, even at exit
  return *contexts;
}
// MakeCurrent compares against this pointer to skip needless switches, so code that switches
// contexts through SDL directly must update it too.
GraphicsContext*& CurrentContext() {
  static GraphicsContext* current = nullptr;
  return current;
}

bool StartVideo(bool offscreen, std::string& error) {
  // Without a display SDL would try (and noisily fail) every driver: headless runs ask for the
  // off-screen one unless the environment already chose.
  if (offscreen && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // SDL picks its driver when video starts, so the variable above has to be set before this point
  // and changes nothing if video is already running.
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("SDL video: ") + SDL_GetError();
    return false;
  }
  return true;
}

// SDL reads these attributes when it creates the window and the context, so this must run before
// both. The reset clears what the previous attempt asked for.
void RequestContext(bool gles) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
}

}  // namespace

std::unique_ptr<GraphicsContext> GraphicsContext::OpenWindow(const WindowOptions& options, std::string& error) {
  return Create(options, false, error);
}

// SDL needs a window to make a context, so a small hidden one stands in.
std::unique_ptr<GraphicsContext> GraphicsContext::CreateOffscreen(std::string& error) {
  WindowOptions o;
  o.width = 16;
  o.height = 16;
  o.hidden = true;
  o.resizable = false;
  o.vsync = false;
  return Create(o, true, error);
}

std::unique_ptr<GraphicsContext> GraphicsContext::Create(const WindowOptions& options, bool offscreen,
                                                         std::string& error) {
  if (!StartVideo(offscreen, error)) return nullptr;
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;

  std::unique_ptr<GraphicsContext> g(new GraphicsContext());
  // Desktop GL 3.3 core is tried first, then GLES 3.0. A failed attempt leaves its message in
  // error, which is cleared if the other succeeds; if both fail, the caller sees the last one.
  for (bool gles : {false, true}) {
    RequestContext(gles);
    SDL_Window* w = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     std::max(options.width, 1), std::max(options.height, 1), flags);
    if (!w) {
      error = std::string("SDL window: ") + SDL_GetError();
      continue;
    }
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (!c) {
      error = std::string(gles ? "GLES 3.0" : "GL 3.3 core") + " context: " + SDL_GetError();
      // The next attempt needs a window made with other attributes, so this one can't be reused.
      SDL_DestroyWindow(w);
      continue;
    }
    g->window_ = w;
    g->context_ = c;
    g->gles_ = gles;
    break;
  }
  if (!g->context_) return nullptr;
  error.clear();
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(g->window_), g->context_);
  // A refused vsync is only logged; the context is still usable.
  if (options.vsync && SDL_GL_SetSwapInterval(1) != 0) Log("no vsync: " + std::string(SDL_GetError()));
  if (!options.vsync) SDL_GL_SetSwapInterval(0);
  Logf("graphics: %s, %s", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
       reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  // Registered before the renderer is built, so that Current() already answers during its
  // construction and the destructor undoes both entries if it fails.
  LiveContexts().push_back(g.get());
  CurrentContext() = g.get();
  g->renderer_ = std::make_unique<Renderer>(g->gles_);
  if (!g->renderer_->ok()) {
    error = g->renderer_->error();
    return nullptr;  // the destructor releases the context
  }
  return g;
}

// The order matters: the renderer goes first with its context current, then the context, then the
// window it was made for.
GraphicsContext::~GraphicsContext() {
  if (context_) SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), context_);
  renderer_.reset();  // GL objects go while their context is current
  auto& live = LiveContexts();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  if (CurrentContext() == this) {
    CurrentContext() = nullptr;
    // This context has already left the list, so the most recently created survivor takes over.
    if (!live.empty()) live.back()->MakeCurrent();
  }
}

// The context is created on the first call only. A failure is remembered as well: later calls
// return null without trying again. On success each call also makes the shared context current,
// replacing whichever was.
GraphicsContext* GraphicsContext::SharedOffscreen() {
  // Kept for the whole run and never torn down: at exit the driver may already be going away.
  static GraphicsContext* shared = [] {
    std::string error;
    std::unique_ptr<GraphicsContext> g = CreateOffscreen(error);
    if (!g) Log("no off-screen rendering: " + error);
    return g.release();
  }();
  if (shared) shared->MakeCurrent();
  return shared;
}

GraphicsContext* GraphicsContext::Current() { return CurrentContext(); }

void GraphicsContext::MakeCurrent() {
  if (CurrentContext() == this) return;
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), context_);
  CurrentContext() = this;
}

void GraphicsContext::Present() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_)); }

void GraphicsContext::DrawableSize(int& width, int& height) const {
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &width, &height);
}

Renderer* Renderer::Current() {
  GraphicsContext* g = GraphicsContext::Current();
  return g ? &g->renderer() : nullptr;
}

}  // namespace bm
