// The tree of resting colliders kept shallow: see internal/fixed_tree.h.

#include "platform/physics/internal/fixed_tree.h"

#include <algorithm>
#include <cmath>

namespace bm::physics {

namespace {

// A tree whose every node has at most this share of its leaves on one side is at most
// log(n) / log(1 / share) deep.
constexpr int kShareNum = 3, kShareDen = 4;

// Calls `visit` with every node under `node` (itself included), `stack` lent for the walk.
template <class Visit>
void ForEachNode(btDbvtNode* node, std::vector<btDbvtNode*>& stack, Visit visit) {
  stack.clear();
  stack.push_back(node);
  while (!stack.empty()) {
    btDbvtNode* at = stack.back();
    stack.pop_back();
    visit(at);
    if (at->isinternal()) {
      stack.push_back(at->childs[0]);
      stack.push_back(at->childs[1]);
    }
  }
}

int CountLeaves(btDbvtNode* node, std::vector<btDbvtNode*>& stack) {
  int n = 0;
  ForEachNode(node, stack, [&n](btDbvtNode* at) { n += at->isleaf() ? 1 : 0; });
  return n;
}

}  // namespace

int FixedTreeKeeper::DepthBound(int leaves) {
  if (leaves < 2) return 1;
  return int(std::log(double(leaves)) / std::log(double(kShareDen) / kShareNum)) + 1;
}

int FixedTreeKeeper::Depth(const btDbvtNode* node) {
  int d = 0;
  for (; node->parent; node = node->parent) ++d;
  return d;
}

void FixedTreeKeeper::AfterStep(btDbvtBroadphase& broadphase) {
  btDbvt& tree = broadphase.m_sets[1];
  int fresh = tree.m_leaves - known_leaves_;
  known_leaves_ = tree.m_leaves;
  if (fresh <= 0) return;
  // Bullet puts each collider it moves into the fixed tree at the head of the fixed stage's list.
  const int bound = DepthBound(tree.m_leaves);
  for (btDbvtProxy* p = broadphase.m_stageRoots[btDbvtBroadphase::STAGECOUNT]; p && fresh > 0; p = p->links[1], --fresh)
    if (p->leaf && Depth(p->leaf) > bound) Rebalance(tree, p->leaf);
}

bool FixedTreeKeeper::Rebalance(btDbvt& tree, btDbvtNode* leaf) {
  btDbvtNode* child = leaf;
  btDbvtNode* worst = nullptr;
  int child_leaves = 1;
  for (btDbvtNode* at = leaf->parent; at; child = at, at = at->parent) {
    btDbvtNode* sibling = at->childs[0] == child ? at->childs[1] : at->childs[0];
    const int sibling_leaves = CountLeaves(sibling, stack_);
    const int leaves = child_leaves + sibling_leaves;
    if (std::max(child_leaves, sibling_leaves) * kShareDen > leaves * kShareNum) {
      worst = at;  // the highest such ancestor: one larger rebuild spares many small ones
    }
    child_leaves = leaves;
  }
  if (worst) Rebuild(tree, worst);
  return worst != nullptr;
}

void FixedTreeKeeper::Rebuild(btDbvt& tree, btDbvtNode* node) {
  if (node->isleaf()) return;
  leaves_.clear();
  spare_.clear();
  ForEachNode(node, stack_, [this](btDbvtNode* at) { (at->isleaf() ? leaves_ : spare_).push_back(at); });
  btDbvtNode* parent = node->parent;
  const int side = parent && parent->childs[1] == node ? 1 : 0;
  btDbvtNode* root = Build(leaves_.data(), leaves_.data() + leaves_.size(), parent);
  // The same leaves below it: the volumes above are as they were.
  if (parent) parent->childs[side] = root;
  else tree.m_root = root;
}

btDbvtNode* FixedTreeKeeper::Build(btDbvtNode** begin, btDbvtNode** end, btDbvtNode* parent) {
  const std::ptrdiff_t n = end - begin;
  if (n == 1) {
    (*begin)->parent = parent;
    return *begin;
  }
  btVector3 lo = (*begin)->volume.Center(), hi = lo;
  for (btDbvtNode** p = begin + 1; p != end; ++p) {
    const btVector3 c = (*p)->volume.Center();
    lo.setMin(c);
    hi.setMax(c);
  }
  const int axis = (hi - lo).maxAxis();
  btDbvtNode** mid = begin + n / 2;
  std::nth_element(begin, mid, end, [axis](const btDbvtNode* a, const btDbvtNode* b) {
    return a->volume.Center()[axis] < b->volume.Center()[axis];
  });
  btDbvtNode* node = spare_.back();
  spare_.pop_back();
  node->parent = parent;
  node->childs[0] = Build(begin, mid, node);
  node->childs[1] = Build(mid, end, node);
  Merge(node->childs[0]->volume, node->childs[1]->volume, node->volume);
  return node;
}

}  // namespace bm::physics
