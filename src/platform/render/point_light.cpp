/*
 * Keeps the enabled point lights in a live list and picks from it the few that matter to one view.
 * Lights enter the list in OnEnable and leave it in OnDisable. NearestPointLights walks that list,
 * which can hold lights of several scenes, so it filters by scene and reach first and orders what
 * is left by distance.
 */
#include "platform/render/point_light.h"

#include <algorithm>

#include "platform/render/internal/live_lists.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"

namespace bm {

void point_light::OnEnable() { render_internal::AddLive(this); }
void point_light::OnDisable() { render_internal::RemoveLiveUnordered(this); }

std::vector<const point_light*> NearestPointLights(const Scene& scene, Vec3 eye, float view_distance) {
  struct Near {
    const point_light* light;
    float distance;
  };
  std::vector<Near> found;
  for (point_light* l : render_internal::Live<point_light>()) {
    if (l->scene() != &scene || !l->IsActiveAndEnabled() || l->range <= 0 || l->intensity <= 0) continue;
    float d = (l->object()->position() - eye).Length();
    // A light counts while its reach touches the view distance: with view_distance 50 and range 8,
    // a light 57 away stays (49) and one 59 away is skipped (51).
    if (d - l->range > view_distance) continue;
    found.push_back({l, d});
  }
  size_t keep = std::min(found.size(), size_t(kMaxPointLights));
  std::partial_sort(found.begin(), found.begin() + long(keep), found.end(),
                    [](const Near& a, const Near& b) { return a.distance < b.distance; });
  std::vector<const point_light*> out;
  out.reserve(keep);
  for (size_t i = 0; i < keep; ++i) out.push_back(found[i].light);
  return out;
}

BM_REGISTER(render_point_light) {
  RegisterComponent<point_light>("point_light")
      .Field("color", &point_light::color)
      .Field("range", &point_light::range)
      .Field("intensity", &point_light::intensity);
}

}  // namespace bm
