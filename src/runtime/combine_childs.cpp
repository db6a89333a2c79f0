/*
 * Groups the enabled renderers below an object by material and replaces each group with one merged
 * mesh. MeshCombineNew filters the renderers, sorts their objects into groups, then expresses
 * every mesh in this object's frame and switches its renderer off. The two static helpers decide
 * what stays out of the merge.
 */
#include "runtime/combine_childs.h"

#include <algorithm>
#include <typeindex>

#include "model/object_nebrhods.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

// Renderers without a mesh are dropped as well, so the merge can use the mesh without testing it
// again.
std::vector<MeshRenderer*> combine_childs::GetFiltersWithoutAnchors(const std::vector<MeshRenderer*>& arr) {
  std::vector<MeshRenderer*> out;
  for (MeshRenderer* r : arr)
    if (r->mesh && !r->GetComponent<anhor>()) out.push_back(r);
  return out;
}

bool combine_childs::TestCanCombine(const Object& g) {
  // The spring is a block component of its own subsystem: known here by its registered name.
  for (auto& c : g.components()) {
    // typeid on the dereferenced pointer gives the component's real class, not the base. A class
    // that is not registered does not block merging.
    const TypeInfo* t = Registry::Get().Find(std::type_index(typeid(*c)));
    if (t && t->name == "spring") return false;
  }
  return true;
}

void combine_childs::MeshCombineNew() {
  Object& self = *object();
  std::vector<MeshRenderer*> holders;
  // Already merged sources are disabled and the results are skipped by name, so neither is merged
  // again by a second call.
  for (MeshRenderer* r : GetFiltersWithoutAnchors(self.GetComponentsInChildren<MeshRenderer>()))
    if (r->enabled() && r->object()->name() != "CombMesh") holders.push_back(r);
  // The distinct materials, in order of first appearance.
  std::vector<CombineMeshConteiner> groups;
  for (MeshRenderer* r : holders) {
    // Materials are compared by identity: two separate materials with equal settings form two
    // groups.
    auto same = [&](const CombineMeshConteiner& g) { return g.material == r->shared_material; };
    auto it = std::find_if(groups.begin(), groups.end(), same);
    if (it == groups.end()) it = groups.insert(groups.end(), {r->shared_material, {}});
    // A spring's object stays out of the list, so its renderer is never switched off below.
    if (TestCanCombine(*r->object())) it->objs.push_back(r->object());
  }
  const Quat inverse_rotation = self.rotation().Inverse();
  for (const CombineMeshConteiner& g : groups) {
    std::vector<MeshPiece> pieces;
    for (Object* o : g.objs) {
      auto* r = o->GetComponent<MeshRenderer>();
      // Places the mesh relative to this object: its own mesh needs no change, while others have
      // this object's position and rotation taken out. A part with the same world rotation as this
      // object gets the identity rotation.
      Mat4 m = o == &self ? Mat4::Identity()
                          : Mat4::TRS(self.InverseTransformPoint(o->position()), inverse_rotation * o->rotation(),
                                      o->local_scale());
      pieces.push_back({r->mesh, m});
      r->set_enabled(false);
    }
    Object* comb = self.scene()->CreateObject("CombMesh", &self);
    comb->SetLocalPosition({});
    comb->SetLocalRotation(Quat::Identity());
    comb->set_layer(self.layer());
    auto* r = comb->AddComponent<MeshRenderer>();
    r->mesh = MergeMeshes(pieces);
    r->shared_material = g.material;
  }
}

BM_REGISTER(runtime_combine_childs) { RegisterComponent<combine_childs>("combine_childs"); }

}  // namespace bm
