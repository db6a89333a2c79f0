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

void Walk(Object& o, TreeParts& out) {
  if (!o.active_in_hierarchy()) return;
  bool is_anchor = false;
  for (auto& c : o.components()) {
    Component* comp = c.get();
    if (auto* j = ComponentCast<joint>(comp)) {
      if (j->IsActiveAndEnabled()) out.joints.emplace_back(j);
    } else if (ComponentCast<anhor>(comp)) {
      is_anchor = true;
    }
  }
  if (is_anchor) {
    out.anchors.push_back(&o);
    for (auto& c : o.components())
      if (auto* col = ComponentCast<Collider>(c.get())) out.anchor_colliders.push_back(col);
  }
  for (size_t i = 0; i < o.children().size(); ++i) Walk(*o.children()[i], out);
}

/// A body moves unless one of the joints on its object keeps it fixed in space.
bool WakesUp(const Object& o) {
  std::vector<joint*> joints = o.GetComponents<joint>();
  if (joints.empty()) return false;
  for (joint* j : joints)
    if (j->is_static) return false;
  return true;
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
  Walk(self, parts);
  // Anchors go at the end of the frame and no query looks for them: their colliders leave the physics
  // now, before the blocks move under their bodies.
  for (Collider* c : parts.anchor_colliders) c->set_enabled(false);
  world.SyncTransforms();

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
  // Anchors go at the end of the frame.
  for (Object* a : parts.anchors) s.Destroy(a);

  // Registered steps that need the bodies still kinematic.
  RunAssemblySteps(*this, INT32_MIN, kAssemblyBodiesWake);

  // Bodies become dynamic once every physics joint exists; a static root group stays put.
  // Every body of the creation, those that steps above made included.
  for (RigidBody* b : self.GetComponentsInChildren<RigidBody>())
    if (WakesUp(*b->object())) b->is_kinematic = false;

  // Registered steps that need the bodies awake.
  RunAssemblySteps(*this, kAssemblyBodiesWake, INT32_MAX);

  // From now on removed blocks no longer change the record.
  inited = true;
}

}  // namespace bm
