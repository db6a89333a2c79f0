#pragma once
// A creation in an empty headless scene, built block by block from the game's templates as a player
// builds it: each block placed at an anchor's pose, given an identity and its record, and left to find
// its neighbours at the end of its frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/creation.h"
#include "model/obj_info.h"
#include "model/object_nebrhods.h"
#include "platform/app/app.h"
#include "platform/io/files.h"
#include "platform/physics/collider.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/scene.h"
#include "platform/scene/template.h"
#include "runtime/joint.h"
#include "runtime/object_control.h"

namespace bm::test {

class CreationTest : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(store.LoadFolder(io::AssetsFolder() / "objs", error)) << error;
    Object* proto = Prefab("creation");
    ASSERT_NE(proto, nullptr);
    cr = scene().Instantiate(*proto, start, Quat(), nullptr)->GetComponent<creation>();
    ASSERT_NE(cr, nullptr);
    Frames(1);
  }

  Scene& scene() { return app.scene(); }
  void Frames(int n) { app.RunFrames(n, kDt); }
  void Seconds(float s) { app.RunSeconds(s, kDt); }
  Object* Root() { return cr->root_cube_inst.Get(); }

  /// A static floor whose top is at height `top`.
  void Floor(float top = 0) {
    Object* f = scene().CreateObject("floor");
    f->SetPosition({0, top - 0.5f, 0});
    f->AddComponent<BoxCollider>()->size = {200, 1, 200};
  }

  /// Places template `name` at the anchor `anchor_path` of block `on`, turned by `turn` about its own axes.
  Object* Place(const std::string& name, Object* on, const std::string& anchor_path, Quat turn = Quat()) {
    Object* a = on ? on->Find(anchor_path) : nullptr;
    EXPECT_NE(a, nullptr) << "no anchor " << anchor_path;
    if (!a) return nullptr;
    return PlaceAt(name, a->position(), a->rotation() * turn);
  }
  /// Places template `name` where the anchor `anchor_path` of block `on` puts a block, but keeping the
  /// orientation of `on` (turned by `turn`) instead of standing on the anchor's face.
  Object* PlaceInCell(const std::string& name, Object* on, const std::string& anchor_path, Quat turn = Quat()) {
    Object* a = on ? on->Find(anchor_path) : nullptr;
    EXPECT_NE(a, nullptr) << "no anchor " << anchor_path;
    return a ? PlaceAt(name, a->position(), on->rotation() * turn) : nullptr;
  }
  Object* PlaceAt(const std::string& name, Vec3 position, Quat rotation) {
    Object* t = store.Find(name);
    EXPECT_NE(t, nullptr) << "no template " << name;
    if (!t) return nullptr;
    Object* b = scene().Instantiate(*t, position, rotation, cr->object());
    b->set_name(t->name());
    b->AddComponent<obj_id>()->SetID("");
    cr->AddCreationBlock(*b);
    Frames(1);  // the neighbour scan
    return b;
  }

  void Assemble(bool is_static = false) {
    cr->SetStatic(is_static);
    cr->InitCreation();
    Frames(1);  // anchors go at the end of the frame
  }

  std::vector<RigidBody*> Bodies() { return cr->object()->GetComponentsInChildren<RigidBody>(); }
  std::vector<ConfigurableJoint*> PhysJoints() { return cr->object()->GetComponentsInChildren<ConfigurableJoint>(); }
  static RigidBody* BodyOf(Object* o) { return o ? o->GetComponentInParent<RigidBody>() : nullptr; }
  static joint* JointOf(Object* block) { return block ? block->GetComponentInChildren<joint>() : nullptr; }
  static bool Linked(Object* a, Object* b) {
    auto* n = a->GetComponent<object_nebrhods>();
    return n && n->Has(b);
  }

  App app;
  TemplateStore store;
  Vec3 start{0, 5, 0};
  creation* cr = nullptr;
};

}  // namespace bm::test
