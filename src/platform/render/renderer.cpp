#include "platform/render/renderer.h"

#include <epoxy/gl.h>

#include <string>

#include "platform/io/image.h"
#include "platform/io/log.h"
#include "platform/render/camera.h"
#include "platform/render/graphics_context.h"

namespace bm {

class Renderer::Impl {
 public:
  bool gles = false;
  std::string error;
  RenderStats stats;
};

Renderer::Renderer(bool gles) : impl_(std::make_unique<Impl>()) { impl_->gles = gles; }
Renderer::~Renderer() = default;
bool Renderer::ok() const { return impl_->error.empty(); }
const char* Renderer::error() const { return impl_->error.c_str(); }
const RenderStats& Renderer::stats() const { return impl_->stats; }
void Renderer::Finish() { glFinish(); }

void Renderer::RenderFrame(Scene&, int width, int height, bool) {
  glViewport(0, 0, width, height);
  glClearColor(0.19f, 0.3f, 0.47f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

bool Renderer::RenderToImage(Scene&, Camera*, int width, int height, bool, Image& out) {
  if (width < 1 || height < 1) return false;
  out = Image(width, height, 3);
  return true;
}

bool CaptureCamera(Camera& camera, int width, int height, Image& out) {
  GraphicsContext* g = GraphicsContext::Current();
  if (!g) g = GraphicsContext::SharedOffscreen();
  if (!g || !camera.scene()) return false;
  return g->renderer().RenderToImage(*camera.scene(), &camera, width, height, false, out);
}

}  // namespace bm
