/*
 * Registers enabled lines in the live list and yields their points in world space, copied
 * unchanged or passed one by one through the object's transform.
 */
#include "platform/render/line_renderer.h"

#include "platform/render/internal/live_lists.h"
#include "platform/scene/object.h"

namespace bm {

void LineRenderer::OnEnable() { render_internal::AddLive(this); }
void LineRenderer::OnDisable() { render_internal::RemoveLive(this); }

std::vector<Vec3> LineRenderer::WorldPositions() const {
  if (use_world_space) return positions;
  std::vector<Vec3> out;
  out.reserve(positions.size());
  for (const Vec3& p : positions) out.push_back(object()->TransformPoint(p));
  return out;
}

}  // namespace bm
