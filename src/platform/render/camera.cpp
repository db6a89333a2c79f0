/*
 * Picks a scene's cameras and converts points between the world and the screen. Enabled cameras
 * enter a shared live list, which the lookups filter by scene. The conversions combine the
 * object's pose with the pixel size, which is at least 1 and so can be divided by. The field of
 * view is clamped alike in the projection matrix and in ViewDirection; the two must stay in step
 * for the conversions to be inverses.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/app/app.h"
#include "platform/app/screen.h"
#include "platform/render/internal/live_lists.h"
#include "platform/scene/object.h"

namespace bm {

using render_internal::Live;

void Camera::OnEnable() { render_internal::AddLive(this); }
void Camera::OnDisable() { render_internal::RemoveLive(this); }

Camera* Camera::main() {
  App* app = App::Current();
  return app ? MainOf(app->scene()) : nullptr;
}

Camera* Camera::MainOf(const Scene& scene) {
  for (Camera* c : Live<Camera>())
    if (c->scene() == &scene && c->object()->CompareTag("MainCamera") && c->IsActiveAndEnabled()) return c;
  return nullptr;
}

std::vector<Camera*> Camera::AllOf(const Scene& scene) {
  std::vector<Camera*> out;
  for (Camera* c : Live<Camera>())
    if (c->scene() == &scene && c->IsActiveAndEnabled()) out.push_back(c);
  // Stable, so cameras of equal depth keep their order in the live list.
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return out;
}

int Camera::pixel_width() const { return target_width_ > 0 ? target_width_ : std::max(Screen::width, 1); }
int Camera::pixel_height() const { return target_height_ > 0 ? target_height_ : std::max(Screen::height, 1); }
float Camera::aspect() const { return float(pixel_width()) / float(pixel_height()); }

Mat4 Camera::view_matrix() const { return Mat4::View(object()->position(), object()->rotation()); }

Mat4 Camera::projection_matrix() const {
  float n = std::max(near_clip, 1e-4f);
  // Keeps far beyond near, so the depth range is never empty: near 0.3 with far 0.1 gives a far of
  // 0.3003.
  float f = std::max(far_clip, n * 1.001f);
  return Mat4::Perspective(Clamp(fov, 1, 179), aspect(), n, f);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  Vec3 view = view_matrix().MultiplyPoint(world);
  Vec4 clip = projection_matrix() * Vec4{view.x, view.y, view.z, 1};
  // Avoids dividing by zero for a point level with the camera.
  float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  float nx = clip.x / w, ny = clip.y / w;
  return {(nx * 0.5f + 0.5f) * pixel_width(), (ny * 0.5f + 0.5f) * pixel_height(), view.z};
}

namespace {
// The view-space direction through a screen point, scaled so that its z is 1.
Vec3 ViewDirection(const Camera& cam, Vec3 screen) {
  float t = std::tan(Clamp(cam.fov, 1, 179) * kDeg2Rad * 0.5f);
  // Undoes the mapping in WorldToScreenPoint: pixel 600 of 800 becomes 0.5.
  float nx = screen.x / cam.pixel_width() * 2 - 1;
  float ny = screen.y / cam.pixel_height() * 2 - 1;
  return {nx * t * cam.aspect(), ny * t, 1};
}
}  // namespace

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  // The direction has z 1, so scaling by screen.z gives a depth along the view axis, not a
  // straight-line distance.
  Vec3 v = ViewDirection(*this, screen) * screen.z;
  return object()->position() + object()->rotation() * v;
}

Camera::Ray Camera::ScreenPointToRay(Vec3 screen) const {
  Vec3 v = ViewDirection(*this, screen);
  Quat r = object()->rotation();
  return {object()->position() + r * (v * near_clip), (r * v).Normalized()};
}

}  // namespace bm
