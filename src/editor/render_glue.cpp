/*
 * Forwards the editor's camera, material and sky requests to the main camera, material library and
 * running app found at the moment of each call. Nothing is cached, so a change of camera takes
 * effect at once. A missing camera, material or app leaves outputs and scene as they were.
 */
#include "editor/render_glue.h"

#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#if __has_include("platform/render/render_settings.h")
#include "platform/render/render_settings.h"
#define BM_HAVE_RENDER_SETTINGS 1
#endif
#include "platform/app/app.h"

namespace bm {

bool WorldToScreenPoint(Vec3 world, Vec3& screen) {
  Camera* cam = Camera::main();
  if (!cam) return false;
  screen = cam->WorldToScreenPoint(world);
  return true;
}

bool ScreenPointToRay(Vec3 screen, Vec3& origin, Vec3& direction) {
  Camera* cam = Camera::main();
  if (!cam) return false;
  Camera::Ray r = cam->ScreenPointToRay(screen);
  origin = r.origin;
  direction = r.direction;
  return true;
}

void SetRendererMaterial(Object* o, const std::string& material_name) {
  if (!o) return;
  // Looked up before the loop, so an unknown name keeps the old material instead of clearing it.
  auto m = FindMaterial(material_name);
  if (!m) return;
  for (MeshRenderer* r : o->GetComponents<MeshRenderer>()) r->shared_material = m;
}

void SetSkyAndFog(bool night, Color fog_color, float fog_density) {
#ifndef BM_HAVE_RENDER_SETTINGS
  (void)night, (void)fog_color, (void)fog_density;
  return;
#else
  App* app = App::Current();
  if (!app) return;
  RenderSettings& rs = app->scene().Service<RenderSettings>();
  rs.SetNight(night);
  rs.fog_color = fog_color;
  rs.fog_density = fog_density;
  // Fog goes on with each call, whatever density is given.
  rs.fog = true;
#endif
}

}  // namespace bm
