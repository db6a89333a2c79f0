// Mesh combining: a block's anchor marks drawn as one mesh, and a scene object's meshes merged by
// material, checked on the game's own templates and on small hand-made trees.
#include <gtest/gtest.h>

#include "creation_fixture.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/layers.h"
#include "platform/scene/registry.h"
#include "runtime/combine_anchors.h"
#include "runtime/combine_childs.h"

namespace bm::test {
namespace {

// Compares what is drawn before and after a merge. The cube test records the marks' world box,
// triangle total and drawn count before it adds combine_anchors, and then expects the same box and
// total from one new renderer with the old ones switched off. The hand-built tree is read after
// one frame instead, and its materials, scales and extra components decide which merged mesh a box
// ends up in. In the counting helper a renderer counts only if it is enabled and has a mesh, so
// switched-off sources drop out.
int EnabledRenderers(Object* o) {
  int n = 0;
  for (MeshRenderer* r : o->GetComponentsInChildren<MeshRenderer>()) n += r->enabled() && r->mesh;
  return n;
}

// The world box around every vertex of a renderer's mesh.
MeshBounds WorldBox(const MeshRenderer& r) {
  // Starts inside out so that the first vertex sets both corners. A mesh without vertices would
  // come back centred on zero with extents of -1e9.
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (Vec3 p : r.mesh->positions) {
    Vec3 w = r.object()->TransformPoint(p);
    lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
    hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
  }
  return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

using CombineAnchors = CreationTest;

TEST_F(CombineAnchors, ACubesSixMarksBecomeOneMeshWhileItsAnchorsStayWhereTheyWere) {
  // Raised and turned 30 degrees, so a merge that mixed up local and world space would shift the
  // box compared below.
  Object* cube = PlaceAt("cube", {0, 5, 0}, Quat::Euler({0, 30, 0}));
  ASSERT_NE(cube, nullptr);
  std::vector<MeshRenderer*> marks;
  std::vector<Object*> anchors;
  for (const char* face : {"anhor_px", "anhor_nx", "anhor_py", "anhor_ny", "anhor_pz", "anhor_nz"}) {
    Object* a = cube->Find(face);
    ASSERT_NE(a, nullptr) << face;
    anchors.push_back(a);
    for (MeshRenderer* m : combine_anchors::MarksOf(*a)) marks.push_back(m);
  }
  // Also guards marks[0], which is read further down.
  ASSERT_EQ(marks.size(), 6u);
  MeshBounds before{};
  int triangles = 0;
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (MeshRenderer* m : marks) {
    MeshBounds b = WorldBox(*m);
    lo = {std::min(lo.x, b.min().x), std::min(lo.y, b.min().y), std::min(lo.z, b.min().z)};
    hi = {std::max(hi.x, b.max().x), std::max(hi.y, b.max().y), std::max(hi.z, b.max().z)};
    triangles += int(m->mesh->triangle_count());
  }
  before = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
  // Must be counted before the component is added, because adding it merges at once.
  const int drawn_before = EnabledRenderers(cube);

  cube->AddComponent<combine_anchors>();
  Object* combined = cube->Find("anhor_px/combined");
  ASSERT_NE(combined, nullptr) << "under the first anchor";
  EXPECT_EQ(combined->layer(), LayerFromName("joints")) << "painting leaves the joints layer alone";
  auto* r = combined->GetComponent<MeshRenderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(int(r->mesh->triangle_count()), triangles);
  EXPECT_EQ(r->shared_material, marks[0]->shared_material);
  MeshBounds after = WorldBox(*r);
  EXPECT_LT((after.center - before.center).Length(), 1e-3f) << "the marks are drawn where they were";
  EXPECT_LT((after.extents - before.extents).Length(), 1e-3f);
  for (MeshRenderer* m : marks) EXPECT_FALSE(m->enabled());
  // Six marks go dark and one merged renderer appears: -6 + 1 = -5.
  EXPECT_EQ(EnabledRenderers(cube), drawn_before - 5);
  for (size_t i = 0; i < anchors.size(); ++i) {
    EXPECT_EQ(anchors[i]->parent(), cube) << "anchors keep their place for attaching";
    EXPECT_NE(anchors[i]->GetComponent<BoxCollider>(), nullptr);
  }
  // Once is enough.
  cube->GetComponent<combine_anchors>()->MeshCombine();
  int merged_objects = 0;
  // Counts by name because Find returns a single object and would not reveal a second merge.
  for (auto& c : anchors[0]->children()) merged_objects += c->name() == "combined";
  EXPECT_EQ(merged_objects, 1);

  // A block still attaches at a combined anchor, and assembly removes the merged marks with the anchors.
  Object* next = Place("cube", cube, "anhor_px");
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(Linked(cube, next));
  Assemble();
  // Looked up again by path, since the earlier pointer may not outlive assembly.
  EXPECT_EQ(cube->Find("anhor_px/combined"), nullptr);
}

TEST_F(CombineAnchors, ABlockWithASingleAnchorIsLeftAsItIs) {
  Object* block = scene().CreateObject("block");
  Object* a = scene().CreateObject("anhor", block);
  a->AddComponent<anhor>();
  Object* mark = scene().CreateObject("mark", a);
  auto* m = mark->AddComponent<MeshRenderer>();
  // The mark has a mesh and is enabled, so it stays drawable and its renderer can show whether the
  // block was touched.
  m->mesh = SharedPrimitive("box");
  block->AddComponent<combine_anchors>();
  EXPECT_EQ(a->Find("combined"), nullptr);
  EXPECT_TRUE(m->enabled());
}

// A spring for the test when the game has none registered yet: only its registered name matters.
class test_spring : public Component {};

class CombineChilds : public ::testing::Test {
 protected:
  MeshRenderer* Part(const char* name, Object* parent, Vec3 at, const std::shared_ptr<Material>& m,
                     Vec3 scale = {1, 1, 1}) {
    Object* o = app.scene().CreateObject(name, parent);
    o->SetLocalPosition(at);
    o->SetLocalScale(scale);
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = SharedPrimitive("box");
    r->shared_material = m;
    return r;
  }
  App app;
};

TEST_F(CombineChilds, MeshesMergeByMaterialAnchorsAndSpringsKeepTheirOwn) {
  // A spring that is already registered is kept. The test creates it through the registry's
  // factory, so either class will do.
  if (!Registry::Get().Find("spring")) RegisterComponent<test_spring>("spring");
  // The clone is a material object of its own, and the merged renderer is later compared with it
  // by pointer.
  auto stone = FindMaterial("default")->Clone(), wood = FindMaterial("wood");
  Object* house = app.scene().CreateObject("house");
  house->SetPosition({10, 0, 0});
  house->SetRotation(Quat::Euler({0, 90, 0}));
  std::vector<MeshRenderer*> parts = {Part("a", house, {1, 0, 0}, stone), Part("b", house, {0, 2, 0}, wood),
                                      Part("c", house, {0, 0, 3}, stone)};
  Object* scaled = app.scene().CreateObject("scaled", house);
  scaled->SetLocalScale({4, 4, 4});
  MeshRenderer* under_scaled = Part("d", scaled, {0, 1, 0}, wood, {0.5f, 0.5f, 0.5f});
  // Shares wood with b and d, so merging it by mistake would give 36 triangles instead of 24.
  MeshRenderer* anchor_mesh = Part("anchor", house, {0, 0, -1}, wood);
  anchor_mesh->object()->AddComponent<anhor>();
  // The only user of metal, so its group ends up with no triangles.
  MeshRenderer* coil = Part("coil", house, {0, -1, 0}, FindMaterial("metal"));
  const TypeInfo* spring = Registry::Get().Find("spring");
  coil->object()->AddComponent(spring->factory());

  house->AddComponent<combine_childs>();
  app.RunFrames(1, 0.02f);
  std::vector<Object*> combs;
  for (auto& c : house->children())
    if (c->name() == "CombMesh") combs.push_back(c.get());
  ASSERT_EQ(combs.size(), 3u) << "stone, wood, and the coil's metal (empty)";
  // The indices follow the order in which the materials are first met among the children: a brings
  // stone, b wood, coil metal.
  auto* stone_mesh = combs[0]->GetComponent<MeshRenderer>();
  auto* wood_mesh = combs[1]->GetComponent<MeshRenderer>();
  auto* metal_mesh = combs[2]->GetComponent<MeshRenderer>();
  EXPECT_EQ(stone_mesh->shared_material, stone);
  EXPECT_EQ(stone_mesh->mesh->triangle_count(), 24u);
  EXPECT_EQ(wood_mesh->mesh->triangle_count(), 24u) << "b and d; the anchor's mesh stays apart";
  EXPECT_EQ(metal_mesh->mesh->triangle_count(), 0u) << "the coil stretches: it keeps its own mesh";
  for (MeshRenderer* p : parts) EXPECT_FALSE(p->enabled());
  EXPECT_FALSE(under_scaled->enabled());
  EXPECT_TRUE(anchor_mesh->enabled());
  EXPECT_TRUE(coil->enabled());
  // Stone part "c" stands where it stood.
  MeshBounds merged = WorldBox(*stone_mesh);
  // The quarter turn carries local z 3 to world x 13, so the merge must reach 13.5. Part a ends at
  // 10.5 and cannot satisfy this alone.
  Vec3 c_world = parts[2]->object()->position();
  EXPECT_GT(merged.max().x + 1e-3f, c_world.x + 0.5f);
  // Below a scaled parent only the part's own scale counts: d is half a unit wide in the merge.
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  // Leaving b in would spoil the height: b spans y 1.5 to 2.5 and d 3.75 to 4.25, which together
  // make 2.75. Raw mesh y can be compared with world y because the house stands at y 0 and turns
  // only about y.
  for (size_t i = 12 * 3; i < wood_mesh->mesh->positions.size(); ++i) {  // d's vertices follow b's
    Vec3 p = wood_mesh->mesh->positions[i];
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  // With the parent's scale applied as well, the height would be 4 * 0.5 = 2.
  EXPECT_NEAR(hi.y - lo.y, 0.5f, 1e-3f);
  // The parent's scale does count for the position: local y 1 times 4 gives 4.
  EXPECT_NEAR((lo + hi).y * 0.5f, 4.0f, 1e-3f) << "its position is still its world position";
}

}  // namespace
}  // namespace bm::test
