#include "platform/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/app/clock.h"
#include "platform/io/image.h"
#include "platform/io/log.h"
#include "platform/render/camera.h"
#include "platform/render/draw2d.h"
#include "platform/render/graphics_context.h"
#include "platform/render/internal/gl_program.h"
#include "platform/render/internal/gpu_cache.h"
#include "platform/render/internal/live_lists.h"
#include "platform/render/internal/shaders.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/point_light.h"
#include "platform/render/render_settings.h"
#include "platform/scene/object.h"

namespace bm {

using namespace render_internal;

namespace {

// Texture units of the surface shader.
constexpr int kUnitBase = 0, kUnitMetallic = 1, kUnitNormal = 2, kUnitShadow = 3, kUnitInterface = 0;

/// Six planes (xyz normal inwards, w offset) of a view-projection matrix.
struct Frustum {
  Vec4 planes[6];
  explicit Frustum(const Mat4& vp) {
    auto row = [&](int i) { return Vec4{vp.m[0][i], vp.m[1][i], vp.m[2][i], vp.m[3][i]}; };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto add = [](Vec4 a, Vec4 b, float s) { return Vec4{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w}; };
    planes[0] = add(r3, r0, 1);
    planes[1] = add(r3, r0, -1);
    planes[2] = add(r3, r1, 1);
    planes[3] = add(r3, r1, -1);
    planes[4] = add(r3, r2, 1);
    planes[5] = add(r3, r2, -1);
  }
  /// Whether box `b` reaches the near plane (or behind it), where the clipping may open it up.
  bool CutByNear(const MeshBounds& b) const {
    const Vec4& p = planes[4];
    float r = b.extents.x * std::fabs(p.x) + b.extents.y * std::fabs(p.y) + b.extents.z * std::fabs(p.z);
    return p.x * b.center.x + p.y * b.center.y + p.z * b.center.z + p.w <= r;
  }
  bool Visible(const MeshBounds& b) const {
    for (const Vec4& p : planes) {
      // The box's extent projected on the plane normal.
      float r = b.extents.x * std::fabs(p.x) + b.extents.y * std::fabs(p.y) + b.extents.z * std::fabs(p.z);
      if (p.x * b.center.x + p.y * b.center.y + p.z * b.center.z + p.w < -r) return false;
    }
    return true;
  }
};

bool InMask(unsigned mask, int layer) { return layer >= 0 && layer < 32 && ((mask >> unsigned(layer)) & 1u); }

/// One renderer queued for drawing this pass.
struct Item {
  MeshRenderer* renderer;
  Mesh* mesh;
  Material* material;
  float distance;     // from the camera, squared (transparent sorting)
  bool huge = false;  // the ground and the like: drawn after everything that may stand in front of it
  MeshBounds bounds;  // in the world
};

/// Bounds this big (half-diagonal, world units) mark a mesh as ground-sized.
constexpr float kHugeExtent = 40;

Vec3 Rgb(const Color& c, float scale = 1) { return {c.r * scale, c.g * scale, c.b * scale}; }

/// The block-sized solid boxes among a pass's opaque items, found through the unit cells their bounds
/// touch: what the pieces hidden inside a build are tested against.
class SolidBoxes {
 public:
  explicit SolidBoxes(const std::vector<Item>& solids) {
    constexpr float kBlockSized = 4;  // half extents; bigger boxes (walls, floors) are rare and large
    // A box goes in the cells of its bounds shrunk this much: a block of a build, centred on whole
    // coordinates like the cells, is in one cell only. A point closer than this to a box's face may be
    // missed, and the box is then only not taken for a cover there.
    constexpr float kInset = 0.001f;
    for (const Item& s : solids) {
      if (s.huge || s.mesh->name != "box" || s.bounds.extents.x > kBlockSized || s.bounds.extents.y > kBlockSized ||
          s.bounds.extents.z > kBlockSized)
        continue;
      const Vec3 lo = s.bounds.min() + Vec3{kInset, kInset, kInset}, hi = s.bounds.max() - Vec3{kInset, kInset, kInset};
      for (int x = Cell(lo.x); x <= Cell(hi.x); ++x)
        for (int y = Cell(lo.y); y <= Cell(hi.y); ++y)
          for (int z = Cell(lo.z); z <= Cell(hi.z); ++z) cells_.push_back({Key(x, y, z), uint32_t(boxes_.size())});
      boxes_.push_back({&s, s.renderer->object()->world_to_local()});
    }
    std::sort(cells_.begin(), cells_.end());
  }
  bool empty() const { return cells_.empty(); }
  size_t size() const { return boxes_.size(); }
  const Item& item(size_t i) const { return *boxes_[i].item; }

  /// Calls `f(box index)` for the boxes whose cells hold `p`, until it returns true; true if one did.
  template <class F>
  bool AnyNear(Vec3 p, F&& f) const {
    const uint64_t key = Key(Cell(p.x), Cell(p.y), Cell(p.z));
    auto it = std::lower_bound(cells_.begin(), cells_.end(), std::pair<uint64_t, uint32_t>{key, 0});
    for (; it != cells_.end() && it->first == key; ++it)
      if (f(size_t(it->second))) return true;
    return false;
  }
  /// Whether world point `p` lies inside box `i` (its mesh bounds grown by `tolerance`).
  bool Inside(size_t i, Vec3 p, float tolerance) const {
    const Box& b = boxes_[i];
    const MeshBounds& m = b.item->mesh->bounds();
    Vec3 local = b.to_local.MultiplyPoint(p) - m.center;
    return std::fabs(local.x) <= m.extents.x + tolerance && std::fabs(local.y) <= m.extents.y + tolerance &&
           std::fabs(local.z) <= m.extents.z + tolerance;
  }
  /// Whether box `i` belongs to `o` or to one of its parents (a piece's own block).
  bool Owns(size_t i, Object* o) const {
    Object* solid = boxes_[i].item->renderer->object();
    return o == solid || o->IsChildOf(solid);
  }

 private:
  static int Cell(float v) { return int(std::floor(v + 0.5f)); }  // cell n spans n − ½ to n + ½
  static uint64_t Key(int x, int y, int z) {
    return (uint64_t(uint32_t(x) & 0x1FFFFFu) << 42) | (uint64_t(uint32_t(y) & 0x1FFFFFu) << 21) |
           uint64_t(uint32_t(z) & 0x1FFFFFu);
  }
  struct Box {
    const Item* item;
    Mat4 to_local;  // world to the solid's mesh frame, made once per pass
  };
  std::vector<Box> boxes_;
  std::vector<std::pair<uint64_t, uint32_t>> cells_;  // (cell, box), sorted
};

/// See-through pieces whose centre lies inside a solid block-sized box of another object can never be
/// seen (the anchor marks between two blocks of a creation: five in six of them in a solid build), so
/// they are dropped before drawing.
void DropCoveredSeeThrough(const SolidBoxes& boxes, std::vector<Item>& see_through) {
  if (see_through.empty() || boxes.empty()) return;
  constexpr float kTolerance = 0.03f;  // marks lie on or just outside the face they show
  std::erase_if(see_through, [&](const Item& t) {
    Object* o = t.renderer->object();
    return boxes.AnyNear(t.bounds.center,
                         [&](size_t i) { return boxes.Inside(i, t.bounds.center, kTolerance) && !boxes.Owns(i, o); });
  });
}

/// Whether a camera's near plane may cut into a box (world bounds) and show what lies inside it: the
/// box comes as close to its eye as the near plane's corners.
struct NearEye {
  Vec3 eye;
  float reach;
  bool operator()(const MeshBounds& b) const {
    const Vec3 d = eye - b.center;
    return std::fabs(d.x) <= b.extents.x + reach && std::fabs(d.y) <= b.extents.y + reach &&
           std::fabs(d.z) <= b.extents.z + reach;
  }
};

/// Solid boxes walled in on all six sides, each side lying wholly inside one other solid box, can never
/// be seen from outside their neighbours, nor throw a shadow of their own: the inside of a solid build
/// (512 of the 1,000 blocks of a 10 × 10 × 10 cube). None of the boxes involved may be one the view's
/// near plane can cut open (`opened`), or the one in the middle could show. `boxes` are those of `solids`.
template <class Opened>
void DropEnclosedBoxes(const SolidBoxes& boxes, std::vector<Item>& solids, const Opened& opened) {
  if (boxes.size() < 7) return;
  // Face corners are pushed this far (the box's own units) out of it and must lie inside the neighbour
  // with this much give: blocks on one grid meet to float rounding, far below either.
  constexpr float kOut = 0.01f, kGive = 0.001f;
  std::vector<char> enclosed(boxes.size(), 0);
  bool any = false;
  for (size_t b = 0; b < boxes.size(); ++b) {
    const Item& it = boxes.item(b);
    Object* own = it.renderer->object();
    const Mat4& to_world = own->local_to_world();
    const MeshBounds& m = it.mesh->bounds();
    if (opened(it.bounds)) continue;
    bool walled = true;
    for (int axis = 0; axis < 3 && walled; ++axis)
      for (float side : {-1.0f, 1.0f}) {
        // The face's four corners, just outside it, in the world.
        Vec3 corners[4];
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (int k = 0; k < 4; ++k) {
          Vec3 local = m.center;
          float* l = &local.x;
          const float* e = &m.extents.x;
          l[axis] += side * (e[axis] + kOut);
          l[u] += (k & 1 ? 1.0f : -1.0f) * e[u];
          l[v] += (k & 2 ? 1.0f : -1.0f) * e[v];
          corners[k] = to_world.MultiplyPoint(local);
        }
        // One neighbour holds the whole face (a box is convex: its four corners are enough).
        Vec3 mid = (corners[0] + corners[3]) * 0.5f;
        bool covered = boxes.AnyNear(mid, [&](size_t n) {
          if (n == b) return false;
          for (const Vec3& c : corners)
            if (!boxes.Inside(n, c, kGive)) return false;
          return !boxes.Owns(n, own) && !opened(boxes.item(n).bounds);
        });
        if (!covered) {
          walled = false;
          break;
        }
      }
    if (walled) enclosed[b] = 1, any = true;
  }
  if (!any) return;
  // The boxes point into `solids` until this point.
  std::vector<char> drop(solids.size(), 0);
  for (size_t b = 0; b < boxes.size(); ++b)
    if (enclosed[b]) drop[size_t(&boxes.item(b) - solids.data())] = 1;
  size_t kept = 0;
  for (size_t i = 0; i < solids.size(); ++i)
    if (!drop[i]) solids[kept++] = solids[i];
  solids.resize(kept);
}

/// Orders see-through items for drawing: groups of equal mesh and material, the group whose farthest
/// member is farthest first, and inside a group far to near.
void SortTransparent(std::vector<Item>& list) {
  std::sort(list.begin(), list.end(), [](const Item& a, const Item& b) {
    if (a.material != b.material) return a.material < b.material;
    if (a.mesh != b.mesh) return a.mesh->id() < b.mesh->id();
    return a.distance > b.distance;
  });
  // The first item of each group is its farthest: carry that distance to the group's members.
  std::vector<float> group_far(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    bool starts = i == 0 || list[i].mesh != list[i - 1].mesh || list[i].material != list[i - 1].material;
    group_far[i] = starts ? list[i].distance : group_far[i - 1];
  }
  std::vector<size_t> order(list.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return group_far[a] > group_far[b]; });
  std::vector<Item> sorted;
  sorted.reserve(list.size());
  for (size_t i : order) sorted.push_back(list[i]);
  list = std::move(sorted);
}

}  // namespace

class Renderer::Impl {
 public:
  bool gles = false;
  std::string error;
  RenderStats stats;

  GlProgram lit, depth, sky, effect, ui;
  MeshCache meshes;
  TextureCache textures;
  GLuint white = 0, flat_normal = 0;
  GLuint instance_buffer = 0;
  size_t instance_capacity = 0;
  GLuint empty_vao = 0;
  GLuint effect_vao = 0, effect_vbo = 0;
  GLuint ui_vao = 0, ui_vbo = 0;
  // Shadow map of the sun.
  GLuint shadow_fbo = 0, shadow_tex = 0;
  int shadow_size = 0;
  // Off-screen target.
  GLuint target_fbo = 0, target_color = 0, target_depth = 0;
  int target_w = 0, target_h = 0;
  int frames = 0;

  // Per-camera state.
  std::vector<Item> items, overlay_items, transparent_items, casters, depth_first;
  std::vector<Mat4> matrices;

  bool Init(bool es);
  void Release();
  void EnsureShadowMap(int size);
  bool EnsureTarget(int w, int h);

  void Render(Scene& scene, Camera* only, int width, int height, bool draw_interface, GLuint fbo);
  void DrawCamera(Scene& scene, Camera& cam, int width, int height, GLuint fbo);
  bool ShadowPass(Scene& scene, Camera& cam, const Light& sun, const RenderSettings& rs, Mat4& light_vp);
  /// Fills the depth of the opaque pieces that may hide each other, so the lit pass shades each pixel once.
  void DepthPrepass(const Mat4& vp);
  void SetSurfaceUniforms(const Material& m);
  /// The point lights nearest the camera into the lit program's arrays.
  void SetPointLights(Scene& scene, const Camera& cam);
  /// Draws `list` (sorted by mesh and material when `batch`) with the bound program; returns draw calls.
  int DrawItems(std::vector<Item>& list, bool batch, bool shadow_pass, bool set_materials);
  void UploadMatrices();
  void DrawSky(const Camera& cam, const Mat4& vp, const RenderSettings& rs, Vec3 to_sun, Vec4 fog);
  void DrawEffects(Scene& scene, const Camera& cam, const Mat4& vp, Vec4 fog);
  void DrawInterface(Scene& scene, int width, int height);
};

bool Renderer::Impl::Init(bool es) {
  gles = es;
  const char* version = ShaderVersionLine(es);
  if (!lit.Build("lit", version, kLitVertex, kLitFragment, error) ||
      !depth.Build("depth", version, kDepthVertex, kDepthFragment, error) ||
      !sky.Build("sky", version, kSkyVertex, kSkyFragment, error) ||
      !effect.Build("effect", version, kEffectVertex, kEffectFragment, error) ||
      !ui.Build("interface", version, kInterfaceVertex, kInterfaceFragment, error))
    return false;

  auto solid = [](const uint8_t rgba[4]) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return t;
  };
  const uint8_t white_px[4] = {255, 255, 255, 255}, normal_px[4] = {128, 128, 255, 255};
  white = solid(white_px);
  flat_normal = solid(normal_px);

  glGenBuffers(1, &instance_buffer);
  glGenVertexArrays(1, &empty_vao);

  glGenVertexArrays(1, &effect_vao);
  glGenBuffers(1, &effect_vbo);
  glBindVertexArray(effect_vao);
  glBindBuffer(GL_ARRAY_BUFFER, effect_vbo);
  const GLsizei effect_stride = 9 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, effect_stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, effect_stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, effect_stride, reinterpret_cast<void*>(7 * sizeof(float)));

  glGenVertexArrays(1, &ui_vao);
  glGenBuffers(1, &ui_vbo);
  glBindVertexArray(ui_vao);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
  const GLsizei ui_stride = 14 * sizeof(float);
  const int sizes[5] = {2, 2, 4, 2, 4};
  size_t offset = 0;
  for (GLuint i = 0; i < 5; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, ui_stride, reinterpret_cast<void*>(offset * sizeof(float)));
    offset += size_t(sizes[i]);
  }
  glBindVertexArray(0);

  lit.Use();
  lit.Set("u_base_map", kUnitBase);
  lit.Set("u_metallic_map", kUnitMetallic);
  lit.Set("u_normal_map", kUnitNormal);
  lit.Set("u_shadow_map", kUnitShadow);
  ui.Use();
  ui.Set("u_texture", kUnitInterface);
  EnsureShadowMap(1);  // a valid depth texture for the shadow sampler even when nothing casts
  GLenum e = glGetError();
  if (e != GL_NO_ERROR) Logf("renderer: GL error 0x%x while starting", e);
  return true;
}

void Renderer::Impl::Release() {
  GLuint textures_to_free[] = {white, flat_normal, shadow_tex, target_color};
  glDeleteTextures(4, textures_to_free);
  GLuint buffers[] = {instance_buffer, effect_vbo, ui_vbo};
  glDeleteBuffers(3, buffers);
  GLuint vaos[] = {empty_vao, effect_vao, ui_vao};
  glDeleteVertexArrays(3, vaos);
  GLuint fbos[] = {shadow_fbo, target_fbo};
  glDeleteFramebuffers(2, fbos);
  if (target_depth) glDeleteRenderbuffers(1, &target_depth);
}

void Renderer::Impl::EnsureShadowMap(int size) {
  if (size == shadow_size && shadow_tex) return;
  if (!shadow_tex) glGenTextures(1, &shadow_tex);
  if (!shadow_fbo) glGenFramebuffers(1, &shadow_fbo);
  glBindTexture(GL_TEXTURE_2D, shadow_tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex, 0);
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  shadow_size = size;
}

bool Renderer::Impl::EnsureTarget(int w, int h) {
  if (target_fbo && w == target_w && h == target_h) return true;
  if (!target_fbo) {
    glGenFramebuffers(1, &target_fbo);
    glGenTextures(1, &target_color);
    glGenRenderbuffers(1, &target_depth);
  }
  glBindTexture(GL_TEXTURE_2D, target_color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindRenderbuffer(GL_RENDERBUFFER, target_depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, target_fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target_depth);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Logf("renderer: off-screen target of %dx%d is incomplete (0x%x)", w, h, status);
    return false;
  }
  target_w = w;
  target_h = h;
  return true;
}

void Renderer::Impl::Render(Scene& scene, Camera* only, int width, int height, bool draw_interface, GLuint fbo) {
  stats = {};
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  std::vector<Camera*> cameras = only ? std::vector<Camera*>{only} : Camera::AllOf(scene);
  for (Camera* cam : cameras) {
    cam->SetTargetSize(width, height);
    DrawCamera(scene, *cam, width, height, fbo);
    cam->SetTargetSize(0, 0);
    ++stats.cameras;
  }
  if (draw_interface) DrawInterface(scene, width, height);
  glBindVertexArray(0);
  if (++frames % 120 == 0) {
    meshes.Sweep();
    textures.Sweep();
  }
}

void Renderer::Impl::UploadMatrices() {
  glBindBuffer(GL_ARRAY_BUFFER, instance_buffer);
  size_t bytes = matrices.size() * sizeof(Mat4);
  if (bytes > instance_capacity) {
    instance_capacity = std::max(bytes, instance_capacity * 2);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instance_capacity), nullptr, GL_STREAM_DRAW);
  } else {
    // Orphan the old storage so this frame does not wait for the last one's draws.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instance_capacity), nullptr, GL_STREAM_DRAW);
  }
  if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), matrices.data());
}

void Renderer::Impl::SetSurfaceUniforms(const Material& m) {
  lit.Set("u_color", m.color);
  lit.Set("u_metallic", m.metallic);
  lit.Set("u_smoothness", m.smoothness);
  lit.Set("u_normal_strength", m.normal_strength);
  lit.SetRgb("u_emission", m.emission);
  lit.Set("u_surface", int(m.shader));
  lit.Set("u_has_normal_map", m.normal_map ? 1 : 0);
  lit.Set("u_uv_transform", Vec4{m.tiling.x, m.tiling.y, m.offset.x, m.offset.y});
  glActiveTexture(GL_TEXTURE0 + kUnitBase);
  glBindTexture(GL_TEXTURE_2D, textures.Get(m.base_map, white));
  glActiveTexture(GL_TEXTURE0 + kUnitMetallic);
  glBindTexture(GL_TEXTURE_2D, textures.Get(m.metallic_map, white));
  glActiveTexture(GL_TEXTURE0 + kUnitNormal);
  glBindTexture(GL_TEXTURE_2D, textures.Get(m.normal_map, flat_normal));
  if (m.double_sided) glDisable(GL_CULL_FACE);
  else glEnable(GL_CULL_FACE);
}

void Renderer::Impl::SetPointLights(Scene& scene, const Camera& cam) {
  std::vector<const point_light*> lights =
      NearestPointLights(scene, cam.object()->position(), std::max(cam.far_clip, 1.0f));
  Vec4 pos[kMaxPointLights];
  Vec3 colour[kMaxPointLights];
  for (size_t i = 0; i < lights.size(); ++i) {
    Vec3 p = lights[i]->object()->position();
    pos[i] = {p.x, p.y, p.z, lights[i]->range};
    colour[i] = Rgb(lights[i]->color, lights[i]->intensity);
  }
  lit.Set("u_point_count", int(lights.size()));
  if (lights.empty()) return;
  lit.SetArray("u_point_pos", pos, int(lights.size()));
  lit.SetArray("u_point_color", colour, int(lights.size()));
  stats.point_lights = int(lights.size());
}

int Renderer::Impl::DrawItems(std::vector<Item>& list, bool batch, bool shadow_pass, bool set_materials) {
  if (list.empty()) return 0;
  if (batch)
    // Near to far inside each batch and ground-sized meshes last: what is in front fills the depth
    // first, so hidden pixels are rejected before they are shaded (a block hidden behind nine others
    // costs nothing; on a software rasteriser shading is most of the frame).
    std::sort(list.begin(), list.end(), [](const Item& a, const Item& b) {
      if (a.huge != b.huge) return b.huge;
      if (a.material != b.material) return a.material < b.material;
      if (a.mesh != b.mesh) return a.mesh->id() < b.mesh->id();
      return a.distance < b.distance;
    });
  matrices.clear();
  matrices.reserve(list.size());
  for (const Item& it : list) matrices.push_back(it.renderer->object()->local_to_world());
  UploadMatrices();

  int calls = 0;
  const Material* bound = nullptr;
  for (size_t i = 0; i < list.size();) {
    size_t j = i + 1;
    // Neighbours of the same mesh and material draw in one call (a sorted list puts them together).
    while (j < list.size() && list[j].mesh == list[i].mesh && list[j].material == list[i].material) ++j;
    const Item& first = list[i];
    // The mesh is shared by pointer; find it again through its renderer for the cache's ownership.
    GpuMesh* g = meshes.Get(first.renderer->mesh);
    if (g) {
      if (set_materials && first.material != bound) {
        SetSurfaceUniforms(*first.material);
        bound = first.material;
      }
      glBindVertexArray(g->vao);
      BindInstanceMatrices(instance_buffer, i * sizeof(Mat4));
      glDrawElementsInstanced(GL_TRIANGLES, g->index_count, GL_UNSIGNED_INT, nullptr, GLsizei(j - i));
      ++calls;
      if (!shadow_pass) stats.triangles += int((j - i) * size_t(g->index_count / 3));
    }
    i = j;
  }
  stats.draw_calls += calls;
  return calls;
}

bool Renderer::Impl::ShadowPass(Scene& scene, Camera& cam, const Light& sun, const RenderSettings& rs, Mat4& light_vp) {
  // A box around the part of the view within the shadow distance, seen from the sun.
  float near_d = std::max(cam.near_clip, 0.01f);
  float far_d = std::clamp(rs.shadow_distance, near_d + 0.1f, std::max(cam.far_clip, near_d + 0.1f));
  float t = std::tan(Clamp(cam.fov, 1, 179) * kDeg2Rad * 0.5f);
  float a = cam.aspect();
  // The bounding sphere of the frustum slice: its centre on the view axis.
  float far_half_diag = far_d * t * std::sqrt(1 + a * a);
  float near_half_diag = near_d * t * std::sqrt(1 + a * a);
  float z = std::clamp(0.5f * (far_d + near_d) +
                           0.5f * (far_half_diag * far_half_diag - near_half_diag * near_half_diag) / (far_d - near_d),
                       near_d, far_d);
  float radius = std::sqrt((far_d - z) * (far_d - z) + far_half_diag * far_half_diag);
  radius = std::ceil(radius);  // steady size while the camera turns: no shimmering edges
  Vec3 centre = cam.object()->position() + cam.object()->forward() * z;

  Vec3 dir = sun.direction();
  Quat rot = LookRotation(dir, std::fabs(dir.y) > 0.99f ? Vec3::Forward() : Vec3::Up());
  int size = std::clamp(rs.shadow_resolution, 256, 4096);
  // Snap the centre to whole shadow texels across the light's view.
  float texel = 2 * radius / float(size);
  Vec3 lc = rot.Inverse() * centre;
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  centre = rot * lc;
  const float behind = 150;  // casters this far up-sun of the box still throw their shadow into it
  Vec3 eye = centre - dir * (radius + behind);
  light_vp = Mat4::Orthographic(-radius, radius, -radius, radius, 0, 2 * radius + behind) * Mat4::View(eye, rot);

  Frustum box(light_vp);
  casters.clear();
  const std::vector<MeshRenderer*>& live = Live<MeshRenderer>();
  for (size_t i = 0, n = live.size(); i < n; ++i) {
    PrefetchAhead(live, i);
    MeshRenderer* r = live[i];
    // The renderer's and its material's own flags first: they turn away the many see-through marks
    // without a look at their objects.
    if (!r->mesh || !r->cast_shadows) continue;
    Material* m = r->shared_material ? r->shared_material.get() : nullptr;
    if (m && (!m->cast_shadows || m->transparent)) continue;
    if (r->scene() != &scene || !r->IsActiveAndEnabled()) continue;
    if (!InMask(unsigned(cam.culling_mask), r->object()->layer())) continue;
    MeshBounds b = r->world_bounds();
    if (!box.Visible(b)) continue;
    // Depth only: the material does not matter, so every caster of one mesh goes in one batch.
    casters.push_back({r, r->mesh.get(), nullptr, 0, false, b});
  }
  DropEnclosedBoxes(SolidBoxes(casters), casters, [&](const MeshBounds& b) { return box.CutByNear(b); });
  if (casters.empty()) return false;

  EnsureShadowMap(size);
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
  glViewport(0, 0, size, size);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  // Both faces cast: open meshes (planes) and thin walls still shadow; the normal offset keeps acne away.
  glDisable(GL_CULL_FACE);
  depth.Use();
  depth.Set("u_view_proj", light_vp);
  stats.shadow_draw_calls += DrawItems(casters, true, true, false);
  return true;
}

void Renderer::Impl::DepthPrepass(const Mat4& vp) {
  // Batches go by material, so without this a block behind others is often shaded before the ones in
  // front of it cover it (several times over, looking across a big build). Depth alone is cheap;
  // the lit pass then passes only the nearest surface at each pixel (its depths are the same, bit for
  // bit), so the picture does not change. Ground-sized meshes are drawn last anyway and left out, as are
  // double-sided surfaces, which would need their own culling here.
  depth_first.clear();
  for (const Item& it : items)
    if (!it.huge && !it.material->double_sided)
      depth_first.push_back({it.renderer, it.mesh, nullptr, it.distance, false, {}});
  if (depth_first.size() < 2) return;
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnable(GL_CULL_FACE);
  depth.Use();
  depth.Set("u_view_proj", vp);
  stats.depth_draw_calls += DrawItems(depth_first, true, true, false);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void Renderer::Impl::DrawCamera(Scene& scene, Camera& cam, int width, int height, GLuint fbo) {
  RenderSettings& rs = RenderSettings::Of(scene);
  textures.SetAnisotropy(rs.texture_anisotropy);
  Light* sun = Light::SunOf(scene);
  const Mat4 view = cam.view_matrix();
  const Mat4 vp = cam.projection_matrix() * view;
  const Vec3 eye = cam.object()->position();
  const Color& fog_color = rs.underwater() ? rs.underwater_fog_color : rs.fog_color;
  const float fog_density = rs.underwater() ? rs.underwater_fog_density : rs.fog ? rs.fog_density : 0.0f;
  const Vec4 fog = {fog_color.r, fog_color.g, fog_color.b, std::max(fog_density, 0.0f)};

  // Queue what this camera sees.
  items.clear();
  overlay_items.clear();
  transparent_items.clear();
  Frustum frustum(vp);
  const std::shared_ptr<Material> fallback = FindMaterial("default");
  const std::vector<MeshRenderer*>& live = Live<MeshRenderer>();
  for (size_t i = 0, n = live.size(); i < n; ++i) {
    PrefetchAhead(live, i);
    MeshRenderer* r = live[i];
    if (r->scene() != &scene || !r->mesh || !r->IsActiveAndEnabled()) continue;
    int layer = r->object()->layer();
    if (!InMask(unsigned(cam.culling_mask), layer)) continue;
    MeshBounds b = r->world_bounds();
    if (!frustum.Visible(b)) continue;
    Material* m = r->shared_material ? r->shared_material.get() : fallback.get();
    Item it{r, r->mesh.get(), m, (b.center - eye).SqrLength(), b.extents.SqrLength() > kHugeExtent * kHugeExtent, b};
    if (InMask(rs.overlay_layers, layer)) overlay_items.push_back(it);
    else if (m->transparent) transparent_items.push_back(it);
    else items.push_back(it);
  }
  {
    const SolidBoxes boxes(items);  // points into `items`: gone before anything is added or taken out
    DropCoveredSeeThrough(boxes, transparent_items);
    const float near_d = std::max(cam.near_clip, 0.01f);
    const float tan_half = std::tan(Clamp(cam.fov, 1, 179) * kDeg2Rad * 0.5f);
    const float near_corner = near_d * std::sqrt(1 + tan_half * tan_half * (1 + cam.aspect() * cam.aspect()));
    DropEnclosedBoxes(boxes, items, NearEye{eye, near_corner + 0.01f});
  }
  stats.renderers += int(items.size() + overlay_items.size() + transparent_items.size());

  // Sun and its shadow.
  Vec3 to_sun = sun ? -sun->direction() : Vec3{0.3f, 0.8f, -0.5f}.Normalized();
  float sun_strength = sun ? sun->intensity * rs.sky.light_scale : 0.0f;
  Mat4 light_vp;
  bool shadows = sun && sun->shadows && sun_strength > 0 && ShadowPass(scene, cam, *sun, rs, light_vp);

  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, width, height);
  glDepthMask(GL_TRUE);
  switch (cam.clear) {
    case CameraClear::Sky:
    case CameraClear::SolidColor: {
      Color c = cam.clear != CameraClear::Sky ? cam.background : rs.underwater() ? fog_color : rs.sky.horizon;
      glClearColor(c.r, c.g, c.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    }
    case CameraClear::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
    case CameraClear::Nothing: break;
  }

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glFrontFace(GL_CW);  // clockwise seen from the front in this left-handed world (see mesh.h)
  glCullFace(GL_BACK);

  lit.Use();
  lit.Set("u_view_proj", vp);
  lit.Set("u_camera_pos", eye);
  lit.Set("u_to_sun", to_sun);
  lit.Set("u_sun_color", sun ? Rgb(sun->color, sun_strength) : Vec3{});
  Vec3 sky_mid = (Rgb(rs.sky.top) + Rgb(rs.sky.horizon)) * 0.5f;
  lit.Set("u_ambient_up", sky_mid * rs.sky.ambient);
  lit.Set("u_ambient_down", (Rgb(rs.sky.ground) + Rgb(rs.sky.horizon)) * (0.5f * rs.sky.ambient));
  lit.Set("u_fog", fog);
  lit.Set("u_fog_end", rs.fog && !rs.underwater() ? std::max(rs.fog_end, 0.0f) : 0.0f);
  lit.Set("u_exposure", std::max(rs.sky.exposure, 0.0f));
  lit.Set("u_time", float(Time().unscaled_time));
  lit.SetRgb("u_sky_horizon", rs.sky.horizon);
  lit.SetRgb("u_sky_top", rs.sky.top);
  SetPointLights(scene, cam);
  lit.Set("u_shadows", shadows ? 1 : 0);
  lit.Set("u_light_vp", light_vp);
  lit.Set("u_shadow_texel", Vec2{1.0f / float(shadow_size), 1.0f / float(shadow_size)});
  lit.Set("u_shadow_strength", sun ? Clamp01(sun->shadow_strength) : 0.0f);
  lit.Set("u_shadow_bias", sun ? sun->shadow_bias : 0.0f);
  glActiveTexture(GL_TEXTURE0 + kUnitShadow);
  glBindTexture(GL_TEXTURE_2D, shadow_tex);

  DepthPrepass(vp);
  lit.Use();
  stats.surface_draw_calls += DrawItems(items, true, false, true);

  // Under water the murk hides the sky.
  if (cam.clear == CameraClear::Sky && !rs.underwater()) DrawSky(cam, vp, rs, to_sun, fog);

  // Transparent surfaces over the opaque ones, far to near by batch: each mesh-and-material pair is one
  // instanced draw (its members far to near inside it), the pairs ordered by their farthest member. Many
  // equal see-through pieces (the anchor marks of a big creation) cost one call, not one each.
  if (!transparent_items.empty()) {
    SortTransparent(transparent_items);
    lit.Use();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    stats.surface_draw_calls += DrawItems(transparent_items, false, false, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  DrawEffects(scene, cam, vp, fog);

  // The overlay layers over a cleared depth: they show through whatever is in front of them.
  if (!overlay_items.empty()) {
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    lit.Use();
    lit.Set("u_shadows", 0);
    stats.surface_draw_calls += DrawItems(overlay_items, true, false, true);
  }
  glEnable(GL_CULL_FACE);
}

void Renderer::Impl::DrawSky(const Camera& cam, const Mat4& vp, const RenderSettings& rs, Vec3 to_sun, Vec4 fog) {
  // Drawn after the opaque surfaces at the far plane: only the pixels nothing covered.
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_LEQUAL);
  sky.Use();
  // The view without its translation: the sky stays at infinity.
  Mat4 rot_only = cam.projection_matrix() * Mat4::View(Vec3{}, cam.object()->rotation());
  (void)vp;
  sky.Set("u_inv_view_proj", rot_only.Inverse());
  sky.Set("u_camera_pos", Vec3{});
  sky.SetRgb("u_top", rs.sky.top);
  sky.SetRgb("u_horizon", rs.sky.horizon);
  sky.SetRgb("u_ground", rs.sky.ground);
  sky.SetRgb("u_sun_color", rs.sky.sun_color);
  sky.Set("u_to_sun", to_sun);
  sky.Set("u_sun_cos", std::cos(Clamp(rs.sky.sun_size, 0.05f, 45) * kDeg2Rad));
  sky.Set("u_stars", rs.sky.stars);
  sky.Set("u_clouds", Vec4{rs.sky.clouds.r, rs.sky.clouds.g, rs.sky.clouds.b, Clamp01(rs.sky.clouds.a)});
  sky.Set("u_time", float(Time().unscaled_time));
  sky.Set("u_fog", fog);
  glBindVertexArray(empty_vao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.draw_calls;
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
}

void Renderer::Impl::DrawEffects(Scene& scene, const Camera& cam, const Mat4& vp, Vec4 fog) {
  std::vector<float> verts;
  struct Range {
    size_t first, count;
    bool soft, additive;
  };
  std::vector<Range> ranges;
  const Vec3 eye = cam.object()->position();
  const Quat cam_rot = cam.object()->rotation();
  const Vec3 right = cam_rot * Vec3::Right(), up = cam_rot * Vec3::Up();
  auto vertex = [&](Vec3 p, const Color& c, Vec2 uv) {
    verts.insert(verts.end(), {p.x, p.y, p.z, c.r, c.g, c.b, c.a, uv.x, uv.y});
  };
  auto vertex_count = [&] { return verts.size() / 9; };

  for (LineRenderer* line : Live<LineRenderer>()) {
    if (line->scene() != &scene || !line->IsActiveAndEnabled() || line->positions.size() < 2) continue;
    if (!InMask(unsigned(cam.culling_mask), line->object()->layer())) continue;
    std::vector<Vec3> pts = line->WorldPositions();
    if (line->loop && pts.size() > 2) pts.push_back(pts.front());
    size_t first = vertex_count();
    const size_t n = pts.size();
    for (size_t i = 0; i + 1 < n; ++i) {
      float t0 = float(i) / float(n - 1), t1 = float(i + 1) / float(n - 1);
      Vec3 a = pts[i], b = pts[i + 1];
      Vec3 d = b - a;
      if (d.SqrLength() < 1e-12f) continue;
      // A band across the segment, turned to face the camera.
      Vec3 to_eye = eye - (a + b) * 0.5f;
      Vec3 side = Cross(d, to_eye);
      if (side.SqrLength() < 1e-12f) side = Cross(d, up);
      side = side.Normalized();
      float w0 = Lerp(line->start_width, line->end_width, t0) * 0.5f;
      float w1 = Lerp(line->start_width, line->end_width, t1) * 0.5f;
      Color c0 = Lerp(line->start_color, line->end_color, t0), c1 = Lerp(line->start_color, line->end_color, t1);
      Vec3 p0 = a - side * w0, p1 = a + side * w0, p2 = b + side * w1, p3 = b - side * w1;
      for (auto [p, c] : {std::pair{p0, c0}, {p1, c0}, {p2, c1}, {p0, c0}, {p2, c1}, {p3, c1}}) vertex(p, c, {});
    }
    if (vertex_count() > first) ranges.push_back({first, vertex_count() - first, false, false});
  }

  for (ParticleSystem* ps : Live<ParticleSystem>()) {
    if (ps->scene() != &scene || !ps->IsActiveAndEnabled() || ps->particles().empty()) continue;
    if (!InMask(unsigned(cam.culling_mask), ps->object()->layer())) continue;
    size_t first = vertex_count();
    for (const Particle& p : ps->particles()) {
      Vec3 centre = ps->world_space ? p.position : ps->object()->TransformPoint(p.position);
      float h = ps->SizeOf(p) * 0.5f;
      Color c = ps->ColorOf(p);
      Vec3 r = right * h, u = up * h;
      Vec3 q0 = centre - r - u, q1 = centre + r - u, q2 = centre + r + u, q3 = centre - r + u;
      vertex(q0, c, {-1, -1});
      vertex(q1, c, {1, -1});
      vertex(q2, c, {1, 1});
      vertex(q0, c, {-1, -1});
      vertex(q2, c, {1, 1});
      vertex(q3, c, {-1, 1});
    }
    ranges.push_back({first, vertex_count() - first, true, ps->additive});
  }
  if (ranges.empty()) return;

  effect.Use();
  effect.Set("u_view_proj", vp);
  effect.Set("u_camera_pos", eye);
  effect.Set("u_fog", fog);
  glBindVertexArray(effect_vao);
  glBindBuffer(GL_ARRAY_BUFFER, effect_vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(float)), verts.data(), GL_STREAM_DRAW);
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  for (const Range& r : ranges) {
    effect.Set("u_soft", r.soft ? 1 : 0);
    if (r.additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, GLint(r.first), GLsizei(r.count));
    ++stats.draw_calls;
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
}

void Renderer::Impl::DrawInterface(Scene& scene, int width, int height) {
  DrawList2D* list = scene.FindService<DrawList2D>();
  if (!list || list->quads.empty()) return;
  std::vector<float> verts;
  verts.reserve(list->quads.size() * 6 * 14);
  struct Batch {
    size_t first, count;
    const Texture* texture;
    std::shared_ptr<Texture> keep;
    bool clipped;
    Rect clip;
  };
  std::vector<Batch> batches;
  for (const Quad2D& q : list->quads) {
    if (q.clipped && (q.clip.width <= 0 || q.clip.height <= 0)) continue;
    // Half sizes along the quad's own edges, for the rounded corners.
    float hw = (q.corners[1] - q.corners[0]).Length() * 0.5f;
    float hh = (q.corners[3] - q.corners[0]).Length() * 0.5f;
    float radius = std::min(q.corner_radius, std::min(hw, hh));
    const Vec2 uvs[4] = {q.uv_min, {q.uv_max.x, q.uv_min.y}, q.uv_max, {q.uv_min.x, q.uv_max.y}};
    const Vec2 local[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    size_t first = verts.size() / 14;
    for (int k : {0, 1, 2, 0, 2, 3}) {
      verts.insert(verts.end(), {q.corners[k].x, q.corners[k].y, uvs[k].x, uvs[k].y, q.color.r, q.color.g, q.color.b,
                                 q.color.a, local[k].x, local[k].y, hw, hh, radius, float(q.mode)});
    }
    const Texture* tex = q.texture.get();
    Batch* last = batches.empty() ? nullptr : &batches.back();
    bool same_clip = last && last->clipped == q.clipped &&
                     (!q.clipped || (last->clip.x == q.clip.x && last->clip.y == q.clip.y &&
                                     last->clip.width == q.clip.width && last->clip.height == q.clip.height));
    if (last && last->texture == tex && same_clip) {
      last->count += 6;
    } else {
      batches.push_back({first, 6, tex, q.texture, q.clipped, q.clip});
    }
  }
  if (batches.empty()) return;

  ui.Use();
  ui.Set("u_screen", Vec2{float(width), float(height)});
  glBindVertexArray(ui_vao);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(float)), verts.data(), GL_STREAM_DRAW);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glActiveTexture(GL_TEXTURE0 + kUnitInterface);
  for (const Batch& b : batches) {
    if (b.clipped) {
      glEnable(GL_SCISSOR_TEST);
      int x0 = int(std::floor(b.clip.x)), y0 = int(std::floor(b.clip.y));
      int x1 = int(std::ceil(b.clip.x_max())), y1 = int(std::ceil(b.clip.y_max()));
      glScissor(x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glBindTexture(GL_TEXTURE_2D, textures.Get(b.keep, white));
    glDrawArrays(GL_TRIANGLES, GLint(b.first), GLsizei(b.count));
    ++stats.draw_calls;
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

// ---- the public face ----

Renderer::Renderer(bool gles) : impl_(std::make_unique<Impl>()) { impl_->Init(gles); }

Renderer::~Renderer() { impl_->Release(); }

bool Renderer::ok() const { return impl_->error.empty(); }
const char* Renderer::error() const { return impl_->error.c_str(); }
const RenderStats& Renderer::stats() const { return impl_->stats; }
void Renderer::Finish() { glFinish(); }

void Renderer::RenderFrame(Scene& scene, int width, int height, bool draw_interface) {
  if (!ok() || width < 1 || height < 1) return;
  impl_->Render(scene, nullptr, width, height, draw_interface, 0);
}

bool Renderer::RenderToImage(Scene& scene, Camera* camera, int width, int height, bool draw_interface, Image& out) {
  if (!ok()) return false;
  if (width < 1 || height < 1 || int64_t(width) * height > kMaxImagePixels) {
    Logf("renderer: cannot render an image of %dx%d pixels", width, height);
    return false;
  }
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max_size);
  if (width > max_size || height > max_size) {
    Logf("renderer: %dx%d is larger than the GPU's largest target (%d)", width, height, max_size);
    return false;
  }
  if (!impl_->EnsureTarget(width, height)) return false;
  impl_->Render(scene, camera, width, height, draw_interface, impl_->target_fbo);

  std::vector<uint8_t> rgba(size_t(width) * height * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, impl_->target_fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // GL's rows start at the bottom; the image's at the top.
  Image img(width, height, 3);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = &rgba[size_t(height - 1 - y) * width * 4];
    uint8_t* dst = img.At(0, y);
    for (int x = 0; x < width; ++x) {
      dst[x * 3] = src[x * 4];
      dst[x * 3 + 1] = src[x * 4 + 1];
      dst[x * 3 + 2] = src[x * 4 + 2];
    }
  }
  out = std::move(img);
  GLenum e = glGetError();
  if (e != GL_NO_ERROR) Logf("renderer: GL error 0x%x in an off-screen frame", e);
  return true;
}

bool CaptureCamera(Camera& camera, int width, int height, Image& out) {
  GraphicsContext* g = GraphicsContext::Current();
  if (!g) g = GraphicsContext::SharedOffscreen();
  if (!g) {
    Log("screenshot: no graphics available");
    return false;
  }
  if (!camera.scene()) return false;
  g->MakeCurrent();
  return g->renderer().RenderToImage(*camera.scene(), &camera, width, height, false, out);
}

}  // namespace bm
