/*
 * Gives its object a flat water mesh on waking, then answers height and containment queries from
 * the object's transform.
 */
#include "platform/render/water_surface.h"

#include <cmath>

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"

namespace bm {

void water_surface::Awake() {
  auto* r = GetComponent<MeshRenderer>();
  if (!r) r = object()->AddComponent<MeshRenderer>();
  // Zero or negative sides become 0.01; the mesh takes its size only here, while IsBelow reads it
  // live.
  r->mesh = SharedPrimitive("plane", {.size = {std::max(size.x, 0.01f), 1, std::max(size.y, 0.01f)}});
  if (!r->shared_material) r->shared_material = FindMaterial("water");
  if (wave_strength != 1) r->material().normal_strength = wave_strength;
  r->cast_shadows = false;
}

float water_surface::level() const { return object()->position().y; }

bool water_surface::IsBelow(Vec3 p) const {
  // Local space, so the rectangle turns with its object: size.x 400 spans -200 to 200, edges
  // included.
  Vec3 local = object()->InverseTransformPoint(p);
  return local.y < 0 && std::fabs(local.x) <= size.x * 0.5f && std::fabs(local.z) <= size.y * 0.5f;
}

BM_REGISTER(render_water_surface) {
  RegisterComponent<water_surface>("water_surface")
      .Field("size", &water_surface::size)
      .Field("wave_strength", &water_surface::wave_strength);
}

}  // namespace bm
