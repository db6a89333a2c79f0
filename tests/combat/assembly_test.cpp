// What a played creation gets from combat: receivers on its bodies but the root's, collision damage on
// bodies with knives, its bombs armed.

#include "combat/damage.h"
#include "runtime/creation_fixture.h"

namespace bm::test {
namespace {

using CombatAssemblyTest = CreationTest;

TEST_F(CombatAssemblyTest, EveryBodyButTheRootGetsAReceiverOfTenPerChild) {
  Object* slider = Place("slider", Root(), "anhor_py");
  Object* top = Place("cube", slider->Find("part"), "anhor_py");
  Object* knife_block = Place("knife", top, "anhor_px");
  Object* bomb_block = Place("bomb", top, "anhor_nx");
  Place("cube", Root(), "anhor_px");
  ASSERT_TRUE(top && knife_block && bomb_block);
  Assemble();
  RigidBody* root_body = BodyOf(Root());
  RigidBody* moving = BodyOf(top);
  ASSERT_NE(root_body, moving);
  EXPECT_EQ(root_body->object()->GetComponent<creation_damage>(), nullptr) << "the root never breaks";
  auto* r = moving->object()->GetComponent<creation_damage>();
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->inited);
  EXPECT_EQ(r->health, 10 * static_cast<int>(moving->object()->child_count()));
  EXPECT_GE(r->health, 30) << "the top cube, the knife and the bomb at least";
  EXPECT_FALSE(r->can_fired);
  EXPECT_TRUE(r->destroy_effect.empty());

  auto* blades = moving->object()->GetComponent<collision_damage>();
  ASSERT_NE(blades, nullptr);
  ASSERT_EQ(blades->knifes.size(), 1u);
  EXPECT_TRUE(blades->knifes[0]->object()->IsChildOf(knife_block));
  EXPECT_EQ(root_body->object()->GetComponent<collision_damage>(), nullptr);
  EXPECT_TRUE(bomb_block->GetComponent<bomb>()->inited);
}

// Destroying a body of a played creation takes its blocks from the scene, never from the record.
TEST_F(CombatAssemblyTest, ADestroyedBodyLeavesTheRecordAsItWas) {
  Object* slider = Place("slider", Root(), "anhor_py");
  Object* top = Place("cube", slider->Find("part"), "anhor_py");
  size_t blocks = cr->record().blocks.size();
  Assemble();
  Handle<Object> cube(top);
  auto* r = BodyOf(top)->object()->GetComponent<creation_damage>();
  r->AddDamage(Damage(r->health));
  Frames(1);
  EXPECT_FALSE(cube);
  EXPECT_EQ(cr->record().blocks.size(), blocks);
  EXPECT_TRUE(Root()) << "the rest of the creation stays";
}

// A body in the middle of a chain goes: the body beyond it loses its partner and falls free.
TEST_F(CombatAssemblyTest, DestroyingTheMiddleOfAChainLeavesTheOuterBodyFree) {
  Floor(0);
  Object* s1 = Place("slider", Root(), "anhor_py");
  Object* mid = Place("cube", s1->Find("part"), "anhor_py");
  Object* s2 = Place("slider", mid, "anhor_py");
  Object* top = Place("cube", s2->Find("part"), "anhor_py");
  Assemble();
  RigidBody* middle = BodyOf(mid);
  RigidBody* outer = BodyOf(top);
  ASSERT_TRUE(middle && outer && middle != outer && middle != BodyOf(Root()));
  Handle<RigidBody> outer_body(outer);
  float height = top->position().y;
  auto* r = middle->object()->GetComponent<creation_damage>();
  r->AddDamage(Damage(r->health));
  Seconds(2);
  ASSERT_TRUE(outer_body) << "the outer body stays";
  EXPECT_LT(top->position().y, height - 0.5f) << "and falls once nothing holds it";
  EXPECT_TRUE(Root());
}

}  // namespace
}  // namespace bm::test
