#pragma once
// Anchors (the points where blocks attach) and a placed block's list of neighbours, found at the end of
// the frame in which the block is made.

#include <functional>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace bm {

class creation;
class joint;

/// Marks an attachment point; its object has a small collider on the anchors layer, and its pose is the
/// pose that a block attached there takes.
class anhor : public Component {};

class object_nebrhods : public Component {
 public:
  std::vector<Handle<Object>> nebrhoods;
  Handle<joint> parent;  ///< the joint whose body this block joins (assembly)
  bool scan_self = false;
  float mass = 1;
  bool can_attach = true;

  void Start() override;
  void OnDestroy() override;

  /// The end-of-frame scan of the colliders touching this block's anchors.
  void GetNebrhoods();
  void CheckColleder(Component& collider, creation* myc);
  void AddNewNebrhood(Object* g, creation* my, creation* other);
  void RemoveNebrhood(Object* g);
  bool Has(const Object* g) const;

  /// Tells whether an anchor's object lies on the moving part of a joint block other than `self`
  /// (such anchors belong to that part, not to the block). Set by the runtime, which knows joints.
  static std::function<bool(Object& anchor_object, Object& self)> on_moving_part;
};

}  // namespace bm
