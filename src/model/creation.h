#pragma once
// A creation: one machine in the world. Its children are the blocks the player placed, beginning with
// its root block; while it is edited it keeps its construction record in step with them.

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "storage/records.h"

namespace bm {

class obj_info;

class creation : public Component {
 public:
  std::shared_ptr<ConstructionSave> creation_data = std::make_shared<ConstructionSave>();
  std::vector<Handle<Object>> creation_objects;
  std::string root_cube = "root_cube";  ///< prefab of the root block (given by the scene)
  Handle<Object> root_cube_inst;  ///< this creation's root block
  bool inited = false;

  void Awake() override;

  /// Appends the record of a block just placed (already in creation_objects).
  void AddCreationBlock(obj_info& info);
  /// A block of this creation is going: its record, its control targets, its neighbour links and its
  /// entry go with it. Does nothing once assembled, or for an object without an identity.
  void RemoveCreationBlock(Object& g);
  /// The moving part of a joint block is going: only neighbour links are dropped.
  void RemoveJointNebrhood(Object& g);
  /// Empties the record and removes every deletable block (last to first).
  void ClearBlocksAndButtons();
  /// Removes every block; with `cr`, a new root block is made. The record starts anew.
  void ClearCreation(bool cr);
  /// The assembly, once per play entry: groups the blocks into rigid bodies, joins them at the joint
  /// blocks, removes the anchors, wakes the bodies and marks the creation assembled (`inited`).
  /// Does nothing if it is already assembled.
  void InitCreation();
  /// The nearest creation at or above an object.
  static creation* Of(Object* o);
};

/// The record of a block as the creation keeps it: name, owner, identity, colour (alpha 1) and pose.
std::shared_ptr<ConstructionBlock> CaptureBlock(Object& block, const obj_info& info, const std::string& id);

}  // namespace bm
