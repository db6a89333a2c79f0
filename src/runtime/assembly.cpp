// The assembly of a creation: its still arrangement of blocks becomes rigid bodies joined at the joint
// blocks, once per play entry.

#include <cstdint>
#include <vector>

#include "model/creation.h"
#include "model/object_nebrhods.h"
#include "platform/io/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "runtime/assembly_steps.h"
#include "runtime/joint.h"

namespace bm {

namespace {

/// What assembly needs of the creation's tree, found in one walk: its active joints (depth-first)
/// and its anchors' colliders.
struct TreeParts {
  std::vector<Handle<joint>> joints;
  std::vector<Object*> anchors;
  std::vector<Collider*> anchor_colliders;
};

class PartsWalk {
 public:
  explicit PartsWalk(TreeParts& out) : out_(out) {}
  void Walk(Object& root) {
    // Depth-first with a stack of our own: a creation's tree is wide and shallow, and a loop keeps
    // the walk one frame in a profile.
    std::vector<Object*> stack{&root};
    while (!stack.empty()) {
      Object& o = *stack.back();
      stack.pop_back();
      if (!o.active_in_hierarchy()) continue;
      // An anchor's children are its own (its mark) and go with it: nothing below it is looked at.
      if (Visit(o)) continue;
      const auto& children = o.children();
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
    }
  }

 private:
  /// True when `o` is an anchor.
  bool Visit(Object& o) {
    // One look at each component, anchors' parts first: most objects walked are anchors. The
    // colliders are kept only when the object turns out to be one.
    bool is_anchor = false;
    const size_t colliders = out_.anchor_colliders.size();
    for (auto& c : o.components()) {
      Component* comp = c.get();
      if (scene_internal::CastWith<anhor>(comp, anchor_casts_)) {
        is_anchor = true;
      } else if (auto* col = scene_internal::CastWith<Collider>(comp, collider_casts_)) {
        out_.anchor_colliders.push_back(col);
      } else if (auto* j = scene_internal::CastWith<joint>(comp, joint_casts_)) {
        if (j->IsActiveAndEnabled()) out_.joints.emplace_back(j);
      }
    }
    if (!is_anchor) {
      out_.anchor_colliders.resize(colliders);
      return false;
    }
    out_.anchors.push_back(&o);
    return true;
  }

 private:
  TreeParts& out_;
  // The cast tables, looked up once for the walk rather than once for each component.
  std::vector<int32_t>& joint_casts_ = scene_internal::CastCache<joint>();
  std::vector<int32_t>& anchor_casts_ = scene_internal::CastCache<anhor>();
  std::vector<int32_t>& collider_casts_ = scene_internal::CastCache<Collider>();
};

/// A body moves unless one of the joints on its object keeps it fixed in space.
bool WakesUp(const Object& o) {
  bool any = false;
  for (const auto& c : o.components())
    if (auto* j = ComponentCast<joint>(c.get())) {
      if (j->is_static) return false;
      any = true;
    }
  return any;
}

/// Bodies become dynamic once every physics joint exists; a static root group stays put.
void WakeBodies(creation&, const std::vector<Component*>& bodies) {
  for (Component* c : bodies)
    if (WakesUp(*c->object())) ComponentCast<RigidBody>(c)->is_kinematic = false;
}

}  // namespace

void creation::InitCreation() {
  if (inited) {
    Log("creation " + object()->name() + ": already assembled");
    return;
  }
  Object& self = *object();
  Scene& s = *scene();
  PhysicsWorld& world = s.Service<PhysicsWorld>();

  // A static creation's root group is held by a static root joint.
  if (record().is_static && root_cube_inst) {
    auto* j = root_cube_inst->AddComponent<joint>();
    j->type = JointType::Root;
    j->is_static = true;
  }
  TreeParts parts;
  PartsWalk(parts).Walk(self);
  // Anchors go at the end of the frame and no query looks for them: their colliders leave the physics
  // now, before the blocks move under their bodies (their Bullet objects go with the blocks' own at
  // the sync that ends the assembly).
  // Thousands of them, scattered in memory: each is asked for a few ahead, and its object after it.
  const std::vector<Collider*>& leaving = parts.anchor_colliders;
  for (size_t i = 0, n = leaving.size(); i < n; ++i) {
    PrefetchAhead(leaving, i);
    leaving[i]->set_enabled(false);
  }

  // Every joint collects the blocks that move with it.
  std::vector<Handle<joint>>& joints = parts.joints;
  for (size_t i = 0, n = joints.size(); i < n; ++i)
    if (joint* j = joints[i].Get()) j->CollectChilds();
  // Each cluster of touching blocks that no joint reached becomes one body, rooted at its first block.
  for (size_t i = 0; i < creation_objects.size(); ++i) {
    Object* b = creation_objects[i].Get();
    auto* n = b ? b->GetComponent<object_nebrhods>() : nullptr;
    if (!n || n->parent) continue;
    auto* j = b->AddComponent<joint>();
    j->type = JointType::Root;
    j->CollectChilds();
    joints.emplace_back(j);
  }
  // Every joint finds what it is joined to before the first body is made: the queries see the
  // colliders where they are (re-parenting kept their places), and a body made before a query would
  // make it bring the whole world up to date first.
  for (const Handle<joint>& j : joints)
    if (j) j->FindConnected();
  // Bodies.
  for (const Handle<joint>& j : joints)
    if (j) j->CreateBodies();
  // Physics joints between the bodies (the root joints that bodies make for loose bases join nothing).
  for (const Handle<joint>& j : joints)
    if (j) j->CreateJoint();
  // Anchors go at the end of the frame, gathered first under one object of their own: out of the
  // blocks, the bodies' first step does not carry them along, and their destruction is one tree
  // rather than thousands, each looked for among its block's children.
  if (!parts.anchors.empty()) {
    Object* going = s.CreateObject(self.name() + " anchors");
    going->AdoptAll(parts.anchors);
    s.Destroy(going);
  }

  // The registered steps, the core's waking of the bodies among them.
  RunAssemblySteps(*this);

  // The bodies are built now, under the shade, rather than in the first step of play; the blocks'
  // static objects and the anchors' leave Bullet together.
  world.SyncTransforms();

  // From now on removed blocks no longer change the record.
  inited = true;
}

BM_REGISTER(runtime_assembly) {
  RegisterAssemblyStep(kAssemblyBodiesWake, "bodies wake", {&IsA<RigidBody>}, WakeBodies);
}

}  // namespace bm
