/*
 * Gathers the anchors below a block, converts the meshes of their marks into the first anchor's
 * frame and builds one renderer from them. MeshCombine makes its checks and collects the pieces
 * before it changes anything, so an early return leaves the marks drawn as they were. The source
 * renderers are switched off last, once the merged mesh is in place.
 */
#include "runtime/combine_anchors.h"

#include <vector>

#include "model/object_nebrhods.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/layers.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

namespace {

// Depth-first with a parent listed before its children, so the front of the list is the first
// anchor met. The starting object itself is not tested.
void CollectAnchors(Object& o, std::vector<Object*>& out) {
  for (auto& child : o.children()) {
    if (child->GetComponent<anhor>()) out.push_back(child.get());
    CollectAnchors(*child, out);
  }
}

}  // namespace

// Child anchors are left out because CollectAnchors lists them in their own right; taking them
// here too would merge their marks twice.
std::vector<MeshRenderer*> combine_anchors::MarksOf(Object& anchor) {
  std::vector<MeshRenderer*> marks;
  if (auto* r = anchor.GetComponent<MeshRenderer>()) marks.push_back(r);
  for (auto& child : anchor.children())
    if (!child->GetComponent<anhor>())
      if (auto* r = child->GetComponent<MeshRenderer>()) marks.push_back(r);
  return marks;
}

void combine_anchors::MeshCombine() {
  std::vector<Object*> anchors;
  CollectAnchors(*object(), anchors);
  // The "combined" child doubles as the done flag, so a repeated call stops here.
  if (anchors.size() < 2 || anchors.front()->Find("combined")) return;
  Object* first = anchors.front();
  // Every mark in the first anchor's frame.
  const Mat4 to_first = first->world_to_local();
  std::vector<MeshPiece> pieces;
  std::shared_ptr<Material> material;
  std::vector<MeshRenderer*> merged;
  for (Object* a : anchors)
    for (MeshRenderer* r : MarksOf(*a)) {
      if (!r->mesh || !r->enabled()) continue;
      // The merged mesh has a single material, that of the first usable mark.
      if (!material) material = r->shared_material;
      // Read right to left: from the mark's frame to the world, then into the first anchor's
      // frame.
      pieces.push_back({r->mesh, to_first * r->object()->local_to_world()});
      merged.push_back(r);
    }
  if (pieces.size() < 2) return;
  Object* combined = object()->scene()->CreateObject("combined", first);
  combined->SetLocalPosition({});
  combined->SetLocalRotation(Quat::Identity());
  int joints = LayerFromName("joints");
  // A negative result means the layer name was not found; the first anchor's layer is used
  // instead.
  combined->set_layer(joints >= 0 ? joints : first->layer());
  auto* r = combined->AddComponent<MeshRenderer>();
  r->mesh = MergeMeshes(pieces);
  r->mesh->name = "anchor marks";
  r->shared_material = material;
  r->cast_shadows = false;
  for (MeshRenderer* m : merged) m->set_enabled(false);
}

BM_REGISTER(runtime_combine_anchors) { RegisterComponent<combine_anchors>("combine_anchors"); }

}  // namespace bm
