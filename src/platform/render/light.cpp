/*
 * Keeps enabled lights in the shared live list, which the sun lookup scans for the first active
 * one belonging to the given scene.
 */
#include "platform/render/light.h"

#include "platform/render/internal/live_lists.h"
#include "platform/scene/object.h"

namespace bm {

void Light::OnEnable() { render_internal::AddLive(this); }
void Light::OnDisable() { render_internal::RemoveLive(this); }

Vec3 Light::direction() const { return object()->forward().Normalized(); }

Light* Light::SunOf(const Scene& scene) {
  for (Light* l : render_internal::Live<Light>())
    if (l->scene() == &scene && l->IsActiveAndEnabled()) return l;
  return nullptr;
}

}  // namespace bm
