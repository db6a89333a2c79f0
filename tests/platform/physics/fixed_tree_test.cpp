// The broadphase's tree of resting colliders kept shallow: a creation built layer on layer files its
// colliders into Bullet's fixed tree in an order that makes it deep; rebuilt parts must hold the same
// leaves (each proxy keeps pointing at its node), bound what they hold, and answer queries as before.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "platform/physics/internal/fixed_tree.h"

namespace bm::physics {
namespace {

int MaxDepth(const btDbvt& tree) { return tree.m_root ? btDbvt::maxdepth(tree.m_root) - 1 : 0; }

// Parents, children and volumes agree all through the tree; returns the leaves met.
std::set<const btDbvtNode*> CheckTree(const btDbvt& tree) {
  std::set<const btDbvtNode*> leaves;
  std::vector<const btDbvtNode*> stack;
  if (tree.m_root) {
    EXPECT_EQ(tree.m_root->parent, nullptr);
    stack.push_back(tree.m_root);
  }
  while (!stack.empty()) {
    const btDbvtNode* n = stack.back();
    stack.pop_back();
    if (n->isleaf()) {
      leaves.insert(n);
      continue;
    }
    for (const btDbvtNode* c : n->childs) {
      EXPECT_EQ(c->parent, n);
      EXPECT_TRUE(n->volume.Contain(c->volume));
      stack.push_back(c);
    }
  }
  return leaves;
}

// A creation's colliders the way the editor files them: rows of ten blocks, layer on layer, each
// block with six small anchor boxes on its faces.
std::vector<btDbvtVolume> LayeredCreation(int blocks) {
  std::vector<btDbvtVolume> v;
  for (int i = 0; i < blocks; ++i) {
    const btVector3 c(float(i % 10), 1.0f + float(i / 50), float((i % 50) / 10));
    v.push_back(btDbvtVolume::FromCE(c, btVector3(0.5f, 0.5f, 0.5f)));
    for (int a = 0; a < 6; ++a) {
      btVector3 o(0, 0, 0);
      o[a / 2] = a % 2 ? 0.5f : -0.5f;
      v.push_back(btDbvtVolume::FromCE(c + o, btVector3(0.1f, 0.1f, 0.1f)));
    }
  }
  return v;
}

struct Collect : btDbvt::ICollide {
  std::vector<const btDbvtNode*> hits;
  void Process(const btDbvtNode* leaf) override { hits.push_back(leaf); }
};

TEST(FixedTree, ARebuiltTreeKeepsItsLeavesAndAnswersQueriesAsBefore) {
  btDbvt tree;
  std::vector<btDbvtNode*> nodes;
  for (const btDbvtVolume& v : LayeredCreation(400)) nodes.push_back(tree.insert(v, nullptr));
  const int before = MaxDepth(tree);
  FixedTreeKeeper keeper;
  keeper.Rebuild(tree, tree.m_root);
  const std::set<const btDbvtNode*> leaves = CheckTree(tree);
  EXPECT_EQ(leaves, std::set<const btDbvtNode*>(nodes.begin(), nodes.end()));
  EXPECT_EQ(tree.m_leaves, int(nodes.size()));
  // 2,800 leaves split at the median: twelve levels.
  EXPECT_LE(MaxDepth(tree), 12) << "before: " << before;

  std::mt19937 rng(7);
  std::uniform_real_distribution<float> at(-1, 11);
  for (int q = 0; q < 300; ++q) {
    const btDbvtVolume box = btDbvtVolume::FromCE(btVector3(at(rng), at(rng) * 0.8f, at(rng) * 0.5f),
                                                  btVector3(0.3f, 0.3f, 0.3f) * float(1 + q % 4));
    Collect found;
    tree.collideTV(tree.m_root, box, found);
    std::vector<const btDbvtNode*> expected;
    for (const btDbvtNode* n : nodes)
      if (Intersect(n->volume, box)) expected.push_back(n);
    std::sort(found.hits.begin(), found.hits.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(found.hits, expected) << "query " << q;
  }
  // A subtree rebuilt in place leaves the rest of the tree as it was.
  btDbvtNode* inner = tree.m_root->childs[1]->childs[0];
  btDbvtNode* untouched = tree.m_root->childs[0];
  keeper.Rebuild(tree, inner);
  EXPECT_EQ(tree.m_root->childs[0], untouched);
  EXPECT_EQ(CheckTree(tree).size(), nodes.size());
}

// Colliders coming to rest through Bullet's broadphase, a few a step as blocks are placed.
TEST(FixedTree, CollidersSettlingLayerOnLayerStayWithinTheDepthBound) {
  for (bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept" : "as Bullet files them");
    btDbvtBroadphase bp;
    bp.m_fupdates = 0;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    FixedTreeKeeper keeper;
    const std::vector<btDbvtVolume> volumes = LayeredCreation(2000);
    std::vector<btBroadphaseProxy*> proxies;
    for (size_t i = 0; i < volumes.size(); ++i) {
      proxies.push_back(bp.createProxy(volumes[i].Mins(), volumes[i].Maxs(), 0, nullptr, 1, 1, &dispatcher));
      if (i % 7 == 6) {  // one block a step
        bp.calculateOverlappingPairs(&dispatcher);
        if (kept) keeper.AfterStep(bp);
      }
    }
    for (int s = 0; s < 4; ++s) {  // the last ones settle
      bp.calculateOverlappingPairs(&dispatcher);
      if (kept) keeper.AfterStep(bp);
    }
    const btDbvt& fixed = bp.m_sets[1];
    ASSERT_EQ(fixed.m_leaves, int(volumes.size()));
    EXPECT_EQ(CheckTree(fixed).size(), volumes.size());
    if (kept) EXPECT_LE(MaxDepth(fixed), FixedTreeKeeper::DepthBound(fixed.m_leaves));
    else EXPECT_GT(MaxDepth(fixed), FixedTreeKeeper::DepthBound(fixed.m_leaves));  // what the keeper is for
    for (btBroadphaseProxy* p : proxies) bp.destroyProxy(p, &dispatcher);
  }
}

}  // namespace
}  // namespace bm::physics
