#pragma once
// Draws a large scene object in a few calls: on its first frame every mesh below it (its own included)
// that shares a material is merged into one mesh per material, on a child "CombMesh" at the object's
// pose, and the source renderers are switched off (their colliders keep working). Anchors and the
// stretching coil of a spring keep their own meshes.

#include <memory>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace bm {

class Material;
class MeshRenderer;

/// One merge group: a shared material and the objects whose meshes go into it, in the order found.
struct CombineMeshConteiner {
  std::shared_ptr<Material> material;
  std::vector<Object*> objs;
};

class combine_childs : public Component {
 public:
  void Start() override { MeshCombineNew(); }
  void MeshCombineNew();

  /// The renderers in `arr` whose objects carry no anchor.
  static std::vector<MeshRenderer*> GetFiltersWithoutAnchors(const std::vector<MeshRenderer*>& arr);
  /// True when `g` carries no spring (its coil stretches, so it keeps its own mesh).
  static bool TestCanCombine(const Object& g);
};

}  // namespace bm
