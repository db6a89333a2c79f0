#pragma once
// The renderer: draws a scene's cameras (lit, shadowed surfaces in instanced batches, sky, fog, lines,
// particles, the overlay layers) and then the interface's draw list, into the window or an off-screen
// target that is read back as an image. It needs a current GL context (see graphics_context.h).

#include <memory>

namespace bm {

class Camera;
class Scene;
struct Image;

/// Counts of the last rendered frame.
struct RenderStats {
  int draw_calls = 0;          ///< every draw call, all passes
  int surface_draw_calls = 0;  ///< batches of meshes in the camera passes
  int shadow_draw_calls = 0;   ///< batches of the shadow map
  int depth_draw_calls = 0;    ///< batches of the camera's depth pre-pass
  int renderers = 0;           ///< mesh renderers drawn in the camera passes (after culling)
  int triangles = 0;           ///< triangles drawn in the camera passes
  int cameras = 0;
  int point_lights = 0;  ///< point lights used by the last camera
};

class Renderer {
 public:
  /// Needs a current GL 3.3 core or GLES 3.0 context; false from ok() if the shaders do not build.
  explicit Renderer(bool gles);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  bool ok() const;
  const char* error() const;

  /// The renderer of the current graphics context, or nullptr.
  static Renderer* Current();

  /// Every enabled camera of `scene` by depth, then (if asked) the scene's interface draw list, into the
  /// window's framebuffer of width × height pixels.
  void RenderFrame(Scene& scene, int width, int height, bool draw_interface = true);
  /// The same into an off-screen target of width × height (24-bit depth), read back into `out` as 8-bit
  /// RGB rows from the top. With `camera` set only that camera draws (enabled or not).
  bool RenderToImage(Scene& scene, Camera* camera, int width, int height, bool draw_interface, Image& out);

  const RenderStats& stats() const;
  /// Waits until the GPU has finished (benchmarks).
  void Finish();

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

/// Renders `camera` alone into an image of width × height (RGB, rows from the top), without the
/// interface: the screenshot of saved constructions. Works without a window: with no current graphics
/// context a hidden off-screen one is made on first use. False (and a log line) if GL is unavailable.
bool CaptureCamera(Camera& camera, int width, int height, Image& out);

}  // namespace bm
