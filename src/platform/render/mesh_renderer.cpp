/*
 * Tracks enabled renderers in a slotted live list, gives a renderer its private material on demand
 * and computes the world box around its transformed mesh.
 */
#include "platform/render/mesh_renderer.h"

#include <cmath>

#include "platform/render/internal/live_lists.h"
#include "platform/scene/object.h"

namespace bm {

void MeshRenderer::OnEnable() { render_internal::AddLiveSlotted(this); }
void MeshRenderer::OnDisable() { render_internal::RemoveLiveSlotted(this); }

Material& MeshRenderer::material() {
  if (!has_own_material()) {
    own_material_ = shared_material ? shared_material->Clone() : FindMaterial("default")->Clone();
    // Both pointers name the copy, so has_own_material stays true until shared_material is set to
    // something else.
    shared_material = own_material_;
  }
  return *own_material_;
}

MeshBounds MeshRenderer::world_bounds() const {
  if (!mesh) return {object()->position(), {}};
  const Mat4& m = object()->local_to_world();
  const MeshBounds& b = mesh->bounds();
  Vec3 c = m.MultiplyPoint(b.center);
  // Extents of a transformed box: the absolute matrix applied to the local extents.
  Vec3 e;
  // A 90 degree turn about Y takes extents (2, 1, 1) to (1, 1, 2).
  for (int row = 0; row < 3; ++row)
    e[row] = std::fabs(m.m[0][row]) * b.extents.x + std::fabs(m.m[1][row]) * b.extents.y +
             std::fabs(m.m[2][row]) * b.extents.z;
  return {c, e};
}

}  // namespace bm
