// Anchors of the catalogue's blocks: each one is turned out of its face, so a block put on any face
// stands on it as it stands on the top one.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "editor/constructor.h"
#include "model/creation.h"
#include "model/object_nebrhods.h"
#include "platform/physics/collider.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene.h"
#include "scenarios/harness.h"

namespace bm {
namespace {

const std::map<std::string, Vec3> kFaces = {{"px", {1, 0, 0}},  {"nx", {-1, 0, 0}}, {"py", {0, 1, 0}},
                                            {"ny", {0, -1, 0}}, {"pz", {0, 0, 1}},  {"nz", {0, 0, -1}}};

// Checks every anchor below `block`: its up axis is its face's outward normal in the frame of the
// part it belongs to, and its collider and mark lie back towards that part, flat in the anchor's frame.
void ExpectAnchorsTurnedOutOfTheirFaces(Object& block) {
  for (anhor* a : block.GetComponentsInChildren<anhor>(true)) {
    Object* o = a->object();
    std::string path = block.name() + "/" + o->parent()->name() + "/" + o->name();
    SCOPED_TRACE(path);
    std::string face = o->name().substr(o->name().size() - 2);
    ASSERT_TRUE(kFaces.count(face)) << "an anchor is named after its face";
    Vec3 up = o->parent()->rotation().Inverse() * o->up();
    EXPECT_LT(Distance(up, kFaces.at(face)), 1e-3f) << "turned out of its face";
    auto* box = o->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->center.x, 0, 1e-4f);
    EXPECT_NEAR(box->center.z, 0, 1e-4f);
    EXPECT_LT(box->center.y, 0) << "the collider lies back on the face";
    EXPECT_LT(box->size.y, 0.1f) << "a flat plate across the face";
    auto* mark = o->GetComponent<MeshRenderer>();
    ASSERT_NE(mark, nullptr) << "the anchor draws its mark";
    ASSERT_NE(mark->mesh, nullptr);
    EXPECT_LT(Distance(mark->mesh->bounds().center, box->center), 1e-4f) << "the mark shows the collider";
  }
}

TEST(Anchors, EveryAnchorOfEveryBlockPointsOutOfItsFace) {
  GameHarness g;
  for (Object* t : g.ctl().all_objs) ExpectAnchorsTurnedOutOfTheirFaces(*t);
  ExpectAnchorsTurnedOutOfTheirFaces(*g.FirstCreation()->root_cube_inst.Get());
}

// A wheel put on a face of the starting block, as the player does it: the preview and the wheel stand
// on the face, the axle out of it and the tyre outside the block, and the preview is not shown as
// overlapping.
TEST(Anchors, AWheelOnAnyFaceStandsOnItAsOnTheTop) {
  // The faces the editor's camera sees at the start.
  for (const char* face : {"nx", "py", "nz"}) {
    SCOPED_TRACE(face);
    GameHarness g;
    g.EditFirstCreation();
    constructor& c = g.ctl();
    c.SelectObj(g.CatalogueIndex("wheel"));
    creation* cr = g.FirstCreation();
    Object* root = cr->root_cube_inst.Get();
    Vec3 n = root->rotation() * kFaces.at(face);
    ASSERT_TRUE(g.TapWorld(root->position() + n * 0.52f));
    ASSERT_EQ(g.mode(), "modify_preview");
    Object* p = c.object_preview.Get();
    ASSERT_NE(p, nullptr);
    EXPECT_LT(Distance(p->up(), n), 1e-3f);
    g.Seconds(0.3f);
    EXPECT_TRUE(c.can_build) << "the wheel is clear of the block it stands on";
    EXPECT_EQ(p->GetComponent<MeshRenderer>()->shared_material->name, c.allow_preview_material);
    ASSERT_TRUE(g.Press("constructor/preview_modifier/tools/create"));
    g.Frames(2);
    ASSERT_EQ(cr->creation_objects.size(), 2u);
    Object* wheel = cr->creation_objects[1].Get();
    Object* tyre = wheel->Find("wheel");
    ASSERT_NE(tyre, nullptr);
    EXPECT_LT(Distance(tyre->up(), n), 1e-3f) << "the axle points out of the face";
    EXPECT_GT(Dot(tyre->position() - root->position(), n), 1.0f) << "the tyre is outside the block";
  }
}

}  // namespace
}  // namespace bm
