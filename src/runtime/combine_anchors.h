#pragma once
// Draws a block's anchor marks as one mesh: when the block is made, the marks of every anchor below it
// are merged into a mesh on a new object "combined" under the first anchor, on the "joints" layer (so
// painting the block leaves it alone), and the marks' own renderers are switched off. The anchors
// themselves stay where they are with their colliders, so attaching and assembly still find each one;
// removing the first anchor (assembly removes them all) removes "combined" with it.

#include <vector>

#include "platform/scene/component.h"

namespace bm {

class MeshRenderer;

class combine_anchors : public Component {
 public:
  void Awake() override { MeshCombine(); }
  /// Merges the marks; with fewer than two anchors, or once done, does nothing.
  void MeshCombine();

  /// The renderers that show an anchor: its own and those of its children that are no anchors.
  static std::vector<MeshRenderer*> MarksOf(Object& anchor);
};

}  // namespace bm
