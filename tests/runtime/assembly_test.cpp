// Assembling creations: the grouping of blocks into bodies, the bodies' masses, static creations,
// rigid joint blocks, and the state of the tree afterwards.

#include "platform/render/mesh_renderer.h"
#include "runtime/assembly_steps.h"
#include "runtime/creation_fixture.h"

namespace bm::test {
namespace {

using AssemblyTest = CreationTest;

int BodiesAbove(Object* o) {
  int n = 0;
  for (Object* p = o; p; p = p->parent())
    if (p->GetComponent<RigidBody>()) ++n;
  return n;
}

TEST_F(AssemblyTest, ARootOnlyCreationIsOneBodyOfMassTwo) {
  Assemble();
  auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]->object(), Root());
  EXPECT_FLOAT_EQ(bodies[0]->mass, 2);
  EXPECT_FALSE(bodies[0]->is_kinematic);
  EXPECT_TRUE(cr->inited);
  EXPECT_TRUE(PhysJoints().empty());
}

TEST_F(AssemblyTest, TouchingBlocksJoinTheRootBodyWithTheirMasses) {
  Object* a = Place("cube", Root(), "anhor_py");
  Object* b = Place("cube", a, "anhor_px");
  ASSERT_TRUE(Linked(a, Root()) && Linked(Root(), a) && Linked(a, b));
  Assemble();
  auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 1u);
  // 1 for the body, 1 for the joint, and the root and both cubes reached through their neighbours.
  EXPECT_FLOAT_EQ(bodies[0]->mass, 5);
  EXPECT_EQ(a->parent(), Root());
  EXPECT_EQ(b->parent(), Root());
  EXPECT_EQ(a->GetComponent<object_nebrhods>()->parent.Get(), Root()->GetComponent<joint>());
}

TEST_F(AssemblyTest, ALooseBlockBecomesABodyOfItsOwn) {
  Object* loose = PlaceAt("cube", start + Vec3{5, 0, 0}, Quat());
  Assemble();
  auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 2u);
  RigidBody* own = BodyOf(loose);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->object(), loose);
  EXPECT_FLOAT_EQ(own->mass, 2);
  EXPECT_NE(own, BodyOf(Root()));
}

TEST_F(AssemblyTest, AStaticCreationsRootGroupStaysWhileBodiesBeyondItsJointsMove) {
  Object* side = Place("cube", Root(), "anhor_px");
  Object* slider = Place("slider", Root(), "anhor_py");
  Object* top = Place("cube", slider->Find("part"), "anhor_py");
  joint* j = JointOf(slider);
  Assemble(true);
  RigidBody* root_body = BodyOf(Root());
  RigidBody* part_body = BodyOf(top);
  ASSERT_NE(root_body, nullptr);
  ASSERT_NE(part_body, nullptr);
  EXPECT_NE(root_body, part_body);
  EXPECT_EQ(BodyOf(side), root_body);
  EXPECT_EQ(BodyOf(slider), root_body);
  EXPECT_TRUE(root_body->is_kinematic);
  EXPECT_FALSE(part_body->is_kinematic);
  Vec3 root_at = Root()->position();
  ASSERT_TRUE(j->phys_joint);
  // The slider's control holds the joint's target.
  slider->GetComponent<object_control>()->target_vector = {0.4f, 0, 0};
  Seconds(1);
  EXPECT_NEAR((Root()->position() - root_at).Length(), 0, 1e-4f);
  // The part beyond the slider moved up its axis.
  EXPECT_NEAR(top->position().y - (root_at.y + 2.5f), 0.4f, 0.05f);
}

TEST_F(AssemblyTest, AJointBlockWhoseSidesAreLinkedBecomesRigid) {
  Object* hinge = Place("hinge", Root(), "anhor_py");
  Object* top = Place("cube", hinge->Find("part"), "anhor_py");
  // The block on the moving part also touches the root group.
  top->GetComponent<object_nebrhods>()->nebrhoods.emplace_back(Root());
  Root()->GetComponent<object_nebrhods>()->nebrhoods.emplace_back(top);
  joint* j = JointOf(hinge);
  Assemble();
  auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_TRUE(PhysJoints().empty());
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(j->connected_joint.Get(), j);
  EXPECT_FALSE(j->phys_joint);
  EXPECT_EQ(BodyOf(Root()), bodies[0]);
  EXPECT_EQ(BodyOf(top), bodies[0]);
}

TEST_F(AssemblyTest, AfterAssemblyNoAnchorIsLeftAndEveryBlockHangsBelowOneBody) {
  Object* a = Place("cube", Root(), "anhor_pz");
  Place("wheel", a, "anhor_px");
  Object* hinge = Place("hinge", Root(), "anhor_py");
  Object* arm = Place("cube", hinge->Find("part"), "anhor_py");
  Place("plate", arm, "anhor_py");
  Place("spring", Root(), "anhor_nz", Quat::Euler(-90, 0, 0));
  Handle<Object> an_anchor = a->Find("anhor_nx");
  Handle<Component> a_mark = an_anchor ? an_anchor->GetComponent<MeshRenderer>() : nullptr;
  ASSERT_TRUE(an_anchor && a_mark);
  const size_t roots = scene().roots().size();
  Assemble();
  EXPECT_TRUE(cr->object()->GetComponentsInChildren<anhor>(true).empty());
  EXPECT_EQ(cr->object()->Find("anhor_py"), nullptr);
  // Gone from the whole scene, not only from below the creation.
  EXPECT_TRUE(scene().FindObjectsOfType<anhor>(true).empty());
  EXPECT_FALSE(an_anchor);
  EXPECT_FALSE(a_mark);
  EXPECT_EQ(scene().roots().size(), roots);
  ASSERT_EQ(cr->creation_objects.size(), 7u);
  for (auto& h : cr->creation_objects) {
    Object* block = h.Get();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(BodiesAbove(block), 1) << block->name();
    EXPECT_TRUE(block->IsChildOf(cr->object())) << block->name();
  }
  // Root group, wheel, hinge arm, spring part.
  EXPECT_EQ(Bodies().size(), 4u);
  EXPECT_EQ(PhysJoints().size(), 3u);
  for (RigidBody* b : Bodies()) EXPECT_EQ(b->object()->parent(), cr->object()) << b->object()->name();
}

// What the shared walk hands a step is what a walk of its own would find: every component of the
// kinds it asked for on an active object below the creation that is not going (anchors), depth-first,
// in component order.
std::vector<Component*>& Probed() {
  static std::vector<Component*> seen;
  return seen;
}
bool probing = false;

void FindBelow(Object& o, std::vector<Component*>& out) {
  if (!o.active_in_hierarchy() || o.destroy_pending()) return;
  for (auto& c : o.components())
    if (ComponentCast<RigidBody>(c.get()) || ComponentCast<joint>(c.get())) out.push_back(c.get());
  for (auto& ch : o.children()) FindBelow(*ch, out);
}

TEST_F(AssemblyTest, RegisteredStepsAreHandedTheirKindsInTreeOrderWithTheBodiesAwake) {
  static bool registered = false;
  if (!registered) {
    // After the bodies wake, before the damage receivers.
    RegisterAssemblyStep(assembly_order::kBodiesWake + 50, "test probe", {&IsA<RigidBody>, &IsA<joint>},
                         [](creation&, const std::vector<Component*>& found) {
                           if (probing) Probed() = found;
                         });
    registered = true;
  }
  Object* a = Place("cube", Root(), "anhor_pz");
  Place("wheel", a, "anhor_px");
  Object* hinge = Place("hinge", Root(), "anhor_py");
  Place("cube", hinge->Find("part"), "anhor_py");
  Place("cube", Root(), "anhor_nx");
  Probed().clear();
  probing = true;
  cr->InitCreation();
  probing = false;
  std::vector<Component*> expected;
  FindBelow(*cr->object(), expected);
  EXPECT_EQ(Probed(), expected);
  int bodies = 0;
  for (Component* c : Probed())
    if (auto* b = ComponentCast<RigidBody>(c)) {
      ++bodies;
      EXPECT_FALSE(b->is_kinematic) << b->object()->name();
    }
  EXPECT_EQ(bodies, 3);  // the root group, the wheel, the hinge's arm
  Frames(1);
}

TEST_F(AssemblyTest, AssemblingTwiceChangesNothing) {
  Place("hinge", Root(), "anhor_py");
  Assemble();
  size_t bodies = Bodies().size(), joints = PhysJoints().size();
  cr->InitCreation();
  Frames(1);
  EXPECT_EQ(Bodies().size(), bodies);
  EXPECT_EQ(PhysJoints().size(), joints);
}

TEST_F(AssemblyTest, RemovedBlocksLeaveTheRecordAloneOnceAssembled) {
  Object* hinge = Place("hinge", Root(), "anhor_py");
  ASSERT_EQ(cr->record().blocks.size(), 1u);
  Object* part = hinge->Find("part");
  Assemble();
  scene().Destroy(part);
  Frames(1);
  EXPECT_EQ(cr->record().blocks.size(), 1u);
}

TEST_F(AssemblyTest, RemovingAJointBlockWhileEditingTakesItsRecordAndLinks) {
  Object* hinge = Place("hinge", Root(), "anhor_py");
  Object* top = Place("cube", hinge->Find("part"), "anhor_py");
  Object* part = hinge->Find("part");
  ASSERT_TRUE(Linked(top, part));
  ASSERT_TRUE(Linked(Root(), hinge));
  scene().Destroy(hinge);
  Frames(1);
  EXPECT_EQ(cr->record().blocks.size(), 1u);  // only the cube's record is left
  EXPECT_TRUE(top->GetComponent<object_nebrhods>()->nebrhoods.empty());
  EXPECT_TRUE(Root()->GetComponent<object_nebrhods>()->nebrhoods.empty());
  EXPECT_EQ(cr->creation_objects.size(), 2u);
}

}  // namespace
}  // namespace bm::test
