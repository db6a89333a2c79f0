#pragma once

#include <btBulletCollisionCommon.h>

#include <vector>

namespace bm::physics {

/// Keeps the tree of resting colliders in Bullet's broadphase shallow. Bullet files each collider
/// that has come to rest into that tree by walking down to the nearer child at every level, which for
/// a creation built block by block, layer on layer, makes a tree over a hundred levels deep at 2,000
/// blocks (14,000 colliders with the anchors): every query and every new collider then visits hundreds
/// of nodes. After each step the leaves that came into the tree since the last check are looked at;
/// one deeper than a weight-balanced tree can be has ancestors with more than three quarters of their
/// leaves on one side, and the highest of them has its subtree built again, balanced, from its own
/// nodes (as a scapegoat tree does: the cost is the subtree's size, and rebuilt subtrees take many
/// leaves before they are out of balance again).
class FixedTreeKeeper {
 public:
  void AfterStep(btDbvtBroadphase& broadphase);

  /// The deepest a leaf may sit in a tree of `leaves` leaves before its subtree is rebuilt.
  static int DepthBound(int leaves);
  /// How many levels below the root `node` is.
  static int Depth(const btDbvtNode* node);
  /// Rebuilds the subtree of the highest ancestor of `leaf` that is out of balance, if there is one;
  /// true if one was rebuilt.
  bool Rebalance(btDbvt& tree, btDbvtNode* leaf);
  /// The subtree under `node` built again, split at the median of the longest axis at every level,
  /// from the same nodes: every leaf keeps its node (the proxies point at them).
  void Rebuild(btDbvt& tree, btDbvtNode* node);

 private:
  btDbvtNode* Build(btDbvtNode** begin, btDbvtNode** end, btDbvtNode* parent);

  int known_leaves_ = 0;
  std::vector<btDbvtNode*> leaves_, spare_, stack_;
};

}  // namespace bm::physics
