#pragma once
// Draws a mesh with a material at its object's pose. Templates name the mesh by primitive
// ("mesh": "box", or {"primitive": "cylinder", "radius": 0.25, "height": 2}) and the material by its name
// in the material library ("material": "metal") or inline ({"base": "metal", "color": [1, 0, 0]}).

#include <cstdint>
#include <memory>

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/scene/component.h"

namespace bm {

namespace render_internal {
template <class T>
void AddLiveSlotted(T* c);
template <class T>
void RemoveLiveSlotted(T* c);
}  // namespace render_internal

class MeshRenderer : public Component {
 public:
  std::shared_ptr<Mesh> mesh;
  /// The material drawn with; shared with every renderer that holds the same one.
  std::shared_ptr<Material> shared_material;
  bool cast_shadows = true;
  bool receive_shadows = true;

  /// This renderer's own material: on first use a copy of the shared one (or of "default") that
  /// replaces it here only; later calls return the same copy until `shared_material` is set again.
  Material& material();
  bool has_own_material() const { return own_material_ && own_material_ == shared_material; }

  /// Bounds of the mesh in the world (an axis-aligned box around the transformed mesh bounds).
  MeshBounds world_bounds() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  template <class T>
  friend void render_internal::AddLiveSlotted(T*);
  template <class T>
  friend void render_internal::RemoveLiveSlotted(T*);
  std::shared_ptr<Material> own_material_;
  size_t live_slot = SIZE_MAX;  // place in the renderers' live list
};

}  // namespace bm
