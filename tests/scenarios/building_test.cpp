// Building on a creation as a player does: new creations, placing blocks at anchors, delete mode,
// paint mode and focus mode.

#include <gtest/gtest.h>

#include "editor/constructor.h"
#include "editor/orbit_cam.h"
#include "editor/placement.h"
#include "editor/render_glue.h"
#include "model/creation.h"
#include "model/obj_info.h"
#include "model/object_nebrhods.h"
#include "platform/io/image.h"
#include "platform/physics/physics_world.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene.h"
#include "scenarios/harness.h"

namespace bm {
namespace {

// The anchor of `block` whose name ends in `face` ("py": on top).
Object* Anchor(Object* block, const std::string& face) { return block ? block->Find("anhor_" + face) : nullptr; }

// Taps the anchor's plate (just outside the block's face), then presses create.
Object* PlaceOn(GameHarness& g, Object* block, const std::string& face) {
  Object* a = Anchor(block, face);
  if (!a) return nullptr;
  Vec3 face_point = block->position() + (a->position() - block->position()) * 0.52f;
  if (!g.TapWorld(face_point) || g.mode() != "modify_preview") return nullptr;
  size_t before = g.FirstCreation()->creation_objects.size();
  if (!g.Press("constructor/preview_modifier/tools/create")) return nullptr;
  g.Frames(2);
  auto& objs = g.FirstCreation()->creation_objects;
  return objs.size() > before ? objs.back().Get() : nullptr;
}

TEST(NewCreation, PreviewStandsAboveTheTapAndMovesWithinItsLimits) {
  GameHarness g;
  ASSERT_TRUE(g.Press("creations/new"));
  EXPECT_EQ(g.mode(), "create_new_creation");
  EXPECT_FALSE(g.ctl().new_creation_static);
  ASSERT_TRUE(g.TapWorld({6, 0, 4}));
  Object* p = g.ctl().creature_preview.Get();
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->position().y, 7.0f, 0.05f);
  for (int i = 0; i < 50; ++i) g.ctl().MoveCreaturePreviewUp();
  EXPECT_FLOAT_EQ(p->position().y, 50.0f);
  for (int i = 0; i < 60; ++i) g.ctl().MoveCreaturePreviewDown();
  EXPECT_FLOAT_EQ(p->position().y, 0.0f);

  size_t before = g.scene().FindObjectsOfType<creation>().size();
  ASSERT_TRUE(g.Press("create_new_creation/tools/static"));
  EXPECT_TRUE(g.ctl().new_creation_static);
  ASSERT_TRUE(g.Press("create_new_creation/tools/create"));
  g.Frames(2);
  auto all = g.scene().FindObjectsOfType<creation>();
  ASSERT_EQ(all.size(), before + 1);
  creation* made = all.back();
  EXPECT_TRUE(made->record().is_static);
  EXPECT_EQ(made->record().blocks.size(), 0u);
  EXPECT_EQ(made->creation_objects.size(), 1u);
  EXPECT_EQ(g.mode(), "wait");
  EXPECT_TRUE(g.Shown("creations"));
  // Its floating button is on the creations screen; opening the dialog again starts with static off.
  ASSERT_TRUE(g.Press("creations/new"));
  EXPECT_FALSE(g.ctl().new_creation_static);
}

TEST(Placement, BlocksGoOnAnchorsWithRecordsInPlacingOrderAndNeighbours) {
  GameHarness g;
  g.EditFirstCreation();
  creation* cr = g.FirstCreation();
  Object* root = cr->root_cube_inst.Get();
  ASSERT_NE(root, nullptr);

  Object* a = PlaceOn(g, root, "py");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name(), "cube");  // nothing selected: template 0
  EXPECT_EQ(a->parent(), cr->object());
  Vec3 d = a->position() - (root->position() + Vec3{0, 1, 0});
  EXPECT_LT(Dot(d, d), 1e-6f);
  Object* b = PlaceOn(g, a, "py");
  Object* c = PlaceOn(g, root, "px");
  ASSERT_TRUE(b && c);

  auto& blocks = cr->record().blocks;
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0]->id.str(), a->GetComponent<obj_id>()->id);
  EXPECT_EQ(blocks[1]->id.str(), b->GetComponent<obj_id>()->id);
  EXPECT_EQ(blocks[2]->id.str(), c->GetComponent<obj_id>()->id);
  EXPECT_EQ(blocks[0]->id.str().size(), 10u);
  EXPECT_NE(blocks[0]->id.str(), blocks[1]->id.str());
  EXPECT_EQ(a->local_scale().x, 1.0f);
  EXPECT_FLOAT_EQ(blocks[0]->color->a, 1.0f);

  // The middle block knows both the one below and the one above it.
  auto* n = a->GetComponent<object_nebrhods>();
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(n->Has(b));
  EXPECT_TRUE(b->GetComponent<object_nebrhods>()->Has(a));

  // Removing the middle block takes exactly its record and its links.
  std::string removed = blocks[1]->id.str();
  g.scene().Destroy(b);
  g.Frames(1);
  ASSERT_EQ(blocks.size(), 2u);
  for (auto& r : blocks) EXPECT_NE(r->id.str(), removed);
  EXPECT_FALSE(n->Has(b));
}

TEST(Placement, PreviewMovesToAnyAnchorTurnsAndCancels) {
  GameHarness g;
  g.EditFirstCreation();
  Object* root = g.FirstCreation()->root_cube_inst.Get();
  ASSERT_TRUE(g.TapWorld(root->position() + Vec3{0, 0.52f, 0}));
  ASSERT_EQ(g.mode(), "modify_preview");
  Object* p = g.ctl().object_preview.Get();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetComponent<object_nebrhods>(), nullptr);
  ASSERT_TRUE(g.Press("constructor/preview_modifier/tools/y_plus"));
  EXPECT_GT(std::abs(p->rotation().y), 0.5f);
  // Tapping another anchor takes its pose and drops the turn.
  ASSERT_TRUE(g.TapWorld(root->position() + Vec3{-0.52f, 0, 0}));
  EXPECT_NEAR(p->position().x, root->position().x - 1, 1e-4f);
  EXPECT_NEAR(std::abs(Dot(p->rotation(), Anchor(root, "nx")->rotation())), 1.0f, 1e-4f);
  EXPECT_NEAR(p->up().x, -1.0f, 1e-4f) << "it stands on the face it was put on";
  // The overlap check ran and found the preview free.
  g.Seconds(0.3f);
  EXPECT_TRUE(g.ctl().can_build);
  ASSERT_TRUE(g.Press("constructor/preview_modifier/tools/cancel"));
  g.Frames(1);
  EXPECT_EQ(g.mode(), "building");
  EXPECT_FALSE(g.ctl().object_preview);
  EXPECT_EQ(g.FirstCreation()->record().blocks.size(), 0u);
}

TEST(Placement, APreviewOnAnotherCreationsAnchorStillBuildsOnTheCurrentOne) {
  GameHarness g;
  constructor& c = g.ctl();
  size_t before = g.scene().FindObjectsOfType<creation>().size();
  // Another creation beside the first.
  c.CreateNewCreationOpen();
  ASSERT_TRUE(g.TapWorld({3, 0, 0}));
  c.MoveCreaturePreviewDown();
  for (int i = 0; i < 6; ++i) c.MoveCreaturePreviewDown();
  c.CreateNewCreationCreate();
  g.Frames(1);
  auto all = g.scene().FindObjectsOfType<creation>();
  ASSERT_EQ(all.size(), before + 1);
  creation* mine = all[0];
  creation* other = all.back();
  c.SelectCreationForEdit(mine);
  g.Seconds(2);
  ASSERT_TRUE(g.TapWorld(mine->root_cube_inst->position() + Vec3{-0.52f, 0, 0}));
  ASSERT_EQ(g.mode(), "modify_preview");
  // A first tap on the other creation's anchor does not start a placement there...
  Object* p = c.object_preview.Get();
  c.RenewPreviewPosition(Vec3{});  // (nothing under the corner of the screen: the preview stays)
  EXPECT_EQ(c.object_preview.Get(), p);
  // ...but the preview may be moved onto it.
  Object* far = other->root_cube_inst->Find("anhor_nx");
  ASSERT_TRUE(g.TapWorld(other->root_cube_inst->position() + Vec3{-0.52f, 0, 0}));
  EXPECT_NEAR(p->position().x, far->position().x, 1e-4f);
  ASSERT_TRUE(g.Press("constructor/preview_modifier/tools/create"));
  g.Frames(1);
  EXPECT_EQ(mine->record().blocks.size(), 1u);
  EXPECT_EQ(other->record().blocks.size(), 0u);
  Object* block = mine->creation_objects.back().Get();
  EXPECT_EQ(block->parent(), mine->object());
  // It stands against the other creation, but links only within its own.
  auto* n = block->GetComponent<object_nebrhods>();
  for (auto& h : n->nebrhoods) EXPECT_EQ(creation::Of(h.Get()), mine);
}

TEST(Placement, CanAttachFalseKeepsLaterNeighboursFromLinkingToIt) {
  GameHarness g;
  g.EditFirstCreation();
  creation* cr = g.FirstCreation();
  Object* root = cr->root_cube_inst.Get();
  Object* a = PlaceOn(g, root, "py");
  ASSERT_NE(a, nullptr);
  a->GetComponent<object_nebrhods>()->can_attach = false;
  Object* b = PlaceOn(g, a, "py");
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->GetComponent<object_nebrhods>()->Has(a));
  EXPECT_FALSE(a->GetComponent<object_nebrhods>()->Has(b));
  // A block that does not let others attach still links to an ordinary one, both ways.
  Object* side = PlaceOn(g, root, "nx");
  ASSERT_NE(side, nullptr);
  side->GetComponent<object_nebrhods>()->can_attach = false;
  cr->creation_objects.back()->GetComponent<object_nebrhods>()->GetNebrhoods();
  EXPECT_TRUE(side->GetComponent<object_nebrhods>()->Has(root));
}

TEST(Placement, RemovingABlockTakesTheFirstControlTargetNamingIt) {
  GameHarness g;
  g.EditFirstCreation();
  creation* cr = g.FirstCreation();
  Object* a = PlaceOn(g, cr->root_cube_inst.Get(), "py");
  Object* b = PlaceOn(g, a, "py");
  Object* c3 = PlaceOn(g, b, "py");
  ASSERT_TRUE(a && b && c3);
  std::string bid = b->GetComponent<obj_id>()->id;
  auto control = std::make_shared<CustomButtonData>();
  for (const std::string& id : {a->GetComponent<obj_id>()->id, bid, bid, c3->GetComponent<obj_id>()->id}) {
    auto t = std::make_shared<CustomButtonTarget>();
    t->obj_id = NString(id);
    t->direction = 1;
    control->targets.Add(t);
  }
  cr->AddControl(control);
  g.scene().Destroy(b);
  g.Frames(1);
  ASSERT_EQ(control->targets.size(), 3u);
  EXPECT_EQ(control->targets[1]->obj_id.str(), bid);  // only the first naming it went
  EXPECT_EQ(cr->record().blocks.size(), 2u);
}

TEST(Placement, AnOverlappingPreviewLooksDisallowedAndCanStillBeCreated) {
  GameHarness g;
  g.EditFirstCreation();
  creation* cr = g.FirstCreation();
  Object* root = cr->root_cube_inst.Get();
  Object* a = PlaceOn(g, root, "py");
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(g.TapWorld(root->position() + Vec3{-0.52f, 0, 0}));
  Object* p = g.ctl().object_preview.Get();
  ASSERT_NE(p, nullptr);
  g.Seconds(0.3f);
  EXPECT_TRUE(g.ctl().can_build);
  auto* r = p->GetComponent<MeshRenderer>();
  EXPECT_EQ(r->shared_material->name, g.ctl().allow_preview_material);
  // Pushed into the block above the root, the preview overlaps it.
  p->SetPosition(a->position());
  g.Seconds(0.3f);
  EXPECT_FALSE(g.ctl().can_build);
  EXPECT_EQ(r->shared_material->name, g.ctl().disallow_preview_material);
  // Back at a free place it is allowed again.
  p->SetPosition(root->position() + Vec3{-1, 0, 0});
  g.Seconds(0.3f);
  EXPECT_TRUE(g.ctl().can_build);
  // Creating stays possible while it overlaps.
  p->SetPosition(a->position());
  g.Seconds(0.3f);
  ASSERT_TRUE(g.Press("constructor/preview_modifier/tools/create"));
  g.Frames(1);
  EXPECT_EQ(cr->record().blocks.size(), 2u);
}

TEST(Placement, APreviewInTheGroundLooksAllowed) {
  GameHarness g;
  g.EditFirstCreation();
  Object* root = g.FirstCreation()->root_cube_inst.Get();
  ASSERT_TRUE(g.TapWorld(root->position() + Vec3{-0.52f, 0, 0}));
  Object* p = g.ctl().object_preview.Get();
  ASSERT_NE(p, nullptr);
  RaycastHit ground;
  ASSERT_TRUE(g.scene().Service<PhysicsWorld>().Raycast(root->position() + Vec3{-3, 0, 0}, {0, -1, 0}, &ground, 100,
                                                        kDefaultRaycastLayers, QueryTriggers::Ignore));
  ASSERT_EQ(ground.object()->GetComponentInParent<obj_info>(), nullptr) << "the ray found the ground";
  // Half sunk into the ground: no block is in its way.
  p->SetPosition(ground.point);
  g.Seconds(0.3f);
  EXPECT_TRUE(g.ctl().can_build);
  EXPECT_EQ(p->GetComponent<MeshRenderer>()->shared_material->name, g.ctl().allow_preview_material);
}

TEST(DeleteMode, MarkingTintsUnmarkingRestoresAndDeletingTakesTheRecords) {
  GameHarness g;
  g.EditFirstCreation();
  creation* cr = g.FirstCreation();
  Object* a = PlaceOn(g, cr->root_cube_inst.Get(), "py");
  Object* b = PlaceOn(g, a, "py");
  ASSERT_TRUE(a && b);
  // Paint b first so that restoring must give back a painted colour.
  g.ctl().PaintColorObjectToColor(b, {0.2f, 0.4f, 0.9f, 1});
  auto* rb = b->GetComponent<MeshRenderer>();
  Color painted = rb->shared_material->color;

  ASSERT_TRUE(g.Press("constructor/building/delete"));
  EXPECT_EQ(g.mode(), "deleting");
  ASSERT_TRUE(g.TapWorld(b->position() + Vec3{0, 0.45f, -0.2f}));
  ASSERT_EQ(g.ctl().deleting_list.size(), 1u);
  EXPECT_FLOAT_EQ(rb->material().color.g, 0.0f);
  ASSERT_TRUE(g.TapWorld(b->position() + Vec3{0, 0.45f, -0.2f}));
  EXPECT_TRUE(g.ctl().deleting_list.empty());
  EXPECT_FLOAT_EQ(rb->material().color.b, painted.b);

  // The root block is not deletable.
  ASSERT_TRUE(g.TapWorld(cr->root_cube_inst->position() + Vec3{0.3f, 0, -0.5f}));
  EXPECT_TRUE(g.ctl().deleting_list.empty());

  ASSERT_TRUE(g.TapWorld(a->position() + Vec3{0.3f, 0, -0.5f}));
  ASSERT_EQ(g.ctl().deleting_list.size(), 1u);
  ASSERT_TRUE(g.Press("constructor/deleting/tools/delete"));
  g.Frames(1);
  EXPECT_EQ(cr->record().blocks.size(), 1u);

  ASSERT_TRUE(g.Press("constructor/deleting/tools/delete_all"));
  ASSERT_TRUE(g.Press("constructor/delete_all/frame/ok"));
  g.Frames(1);
  EXPECT_EQ(cr->record().blocks.size(), 0u);
  ASSERT_EQ(cr->object()->child_count(), 1u);  // the root block stays
  ASSERT_TRUE(g.Press("constructor/deleting/tools/close"));
  EXPECT_EQ(g.mode(), "building");
}

TEST(PaintMode, AlikeColoursShareAMaterialAndAnchorsHideWhilePainting) {
  GameHarness g;
  g.EditFirstCreation();
  creation* cr = g.FirstCreation();
  Object* a = PlaceOn(g, cr->root_cube_inst.Get(), "py");
  Object* b = PlaceOn(g, cr->root_cube_inst.Get(), "px");
  ASSERT_TRUE(a && b);
  constructor& c = g.ctl();
  ASSERT_TRUE(g.Press("constructor/building/paint"));
  EXPECT_EQ(g.mode(), "color_paint");
  EXPECT_FALSE(Anchor(a, "py")->active_self());

  c.color_paint_color = {0.9f, 0.1f, 0.1f, 0.5f};
  ASSERT_TRUE(g.TapWorld(a->position() + Vec3{0, 0.5f, -0.2f}));
  c.color_paint_color = {0.905f, 0.1f, 0.1f, 1};
  ASSERT_TRUE(g.TapWorld(b->position() + Vec3{0.5f, 0, -0.2f}));
  EXPECT_EQ(a->GetComponent<MeshRenderer>()->shared_material, b->GetComponent<MeshRenderer>()->shared_material);
  EXPECT_FLOAT_EQ(cr->record().blocks[0]->color->a, 1.0f);
  EXPECT_NEAR(cr->record().blocks[0]->color->r, 0.9f, 1e-6f);
  // The standard colour of new blocks and the one red that both blocks share.
  EXPECT_EQ(c.used_colors.size(), 2u);

  // Choosing a used colour moves the sliders; closing brings the anchors back.
  c.SetColor({0.1f, 0.7f, 0.3f, 1});
  EXPECT_FLOAT_EQ(c.color_paint_color.g, 0.7f);
  ASSERT_TRUE(g.Press("constructor/color_paint/close"));
  EXPECT_EQ(g.mode(), "building");
  EXPECT_TRUE(Anchor(a, "py")->active_self());
}

// The starting block is made anew from its template whenever the creation is rebuilt, and the file
// has no place for its colour: paint leaves it as it is, so what the player sees is what comes back.
TEST(PaintMode, TheStartingBlockKeepsItsLookThroughPlayAndLoad) {
  GameHarness g;
  g.EditFirstCreation();
  constructor& c = g.ctl();
  creation* cr = g.FirstCreation();
  Object* root = cr->root_cube_inst.Get();
  Object* a = PlaceOn(g, root, "py");
  ASSERT_NE(a, nullptr);
  auto* root_look = root->GetComponent<MeshRenderer>();
  Color before = root_look->shared_material->color;
  ASSERT_TRUE(g.Press("constructor/building/paint"));
  c.color_paint_color = {0.9f, 0.1f, 0.1f, 1};
  ASSERT_TRUE(g.TapWorld(root->position() + Vec3{0.5f, 0, -0.2f}));
  ASSERT_TRUE(g.TapWorld(a->position() + Vec3{0.5f, 0, -0.2f}));
  EXPECT_TRUE(constructor::CheckColor(root_look->shared_material->color, before));
  EXPECT_NEAR(a->GetComponent<MeshRenderer>()->shared_material->color.r, 0.9f, 0.01f);
  ASSERT_TRUE(g.Press("constructor/color_paint/close"));
  auto looks_as_painted = [&] {
    Object* start = cr->root_cube_inst.Get();
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(constructor::CheckColor(start->GetComponent<MeshRenderer>()->shared_material->color, before));
    ASSERT_EQ(cr->creation_objects.size(), 2u);
    EXPECT_NEAR(cr->creation_objects[1]->GetComponent<MeshRenderer>()->shared_material->color.r, 0.9f, 0.01f);
  };

  // Played, left and edited again: the blocks are rebuilt from the record.
  ASSERT_TRUE(g.Press("constructor/building/play"));
  g.Seconds(0.5f);
  ASSERT_TRUE(g.Press("controls/leave"));
  c.SelectCreationForEdit(cr);
  ASSERT_TRUE(g.Press("creation_edit_control/frame/edit"));
  g.Frames(3);
  looks_as_painted();

  // Saved and loaded again: the rebuilt starting block looks as it did when saved.
  ASSERT_TRUE(c.Save("Look"));
  ASSERT_TRUE(c.Load("Look"));
  g.Frames(3);
  looks_as_painted();
}

TEST(PaintMode, ThePaletteOpensAndATapOnItPicksItsPixel) {
  GameHarness g;
  g.EditFirstCreation();
  constructor& c = g.ctl();
  ASSERT_TRUE(g.Press("constructor/building/paint"));
  EXPECT_FALSE(g.Shown("constructor/color_paint/pallete/p"));
  ASSERT_TRUE(g.Press("constructor/color_paint/palette_toggle"));
  g.Frames(2);
  ASSERT_TRUE(g.Shown("constructor/color_paint/pallete/p"));
  // The centre of the picture: the texture's middle pixel, whatever the window's size.
  ASSERT_TRUE(g.Press("constructor/color_paint/pallete/p"));
  Texture& t = *c.palette_texture;
  uint8_t px[4];
  t.GetPixel(t.width() / 2, t.height() - 1 - t.height() / 2, px);
  EXPECT_NEAR(c.color_paint_color.r, px[0] / 255.0f, 0.06f);
  EXPECT_NEAR(c.color_paint_color.g, px[1] / 255.0f, 0.06f);
  EXPECT_NEAR(c.color_paint_color.b, px[2] / 255.0f, 0.06f);
  EXPECT_FLOAT_EQ(c.color_paint_color.a, 1.0f);
  ASSERT_TRUE(g.Press("constructor/color_paint/palette_toggle"));
  g.Frames(2);
  EXPECT_FALSE(g.Shown("constructor/color_paint/pallete/p"));
}

// The colours picked at a few points of the open palette, by mouse or by finger.
std::vector<Color> PickAtPalettePoints(bool touch, const std::vector<Vec2>& offsets) {
  GameHarness::Options o;
  o.touch = touch;
  GameHarness g(o);
  g.EditFirstCreation();
  std::vector<Color> picked;
  if (!g.Press("constructor/building/paint") || !g.Press("constructor/color_paint/palette_toggle")) return picked;
  g.Frames(2);
  Vec2 centre;
  if (!g.ScreenCentre("constructor/color_paint/pallete/p", centre)) return picked;
  for (Vec2 d : offsets) {
    g.TapScreen({centre.x + d.x, centre.y + d.y});
    picked.push_back(g.ctl().color_paint_color);
  }
  return picked;
}

TEST(PaintMode, AFingerOnThePalettePicksTheColourUnderIt) {
  const std::vector<Vec2> offsets = {{0, 0}, {-80, 15}, {80, -15}};
  std::vector<Color> by_mouse = PickAtPalettePoints(false, offsets);
  std::vector<Color> by_finger = PickAtPalettePoints(true, offsets);
  ASSERT_EQ(by_mouse.size(), offsets.size());
  ASSERT_EQ(by_finger.size(), offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(by_finger[i].r, by_mouse[i].r, 0.01f);
    EXPECT_NEAR(by_finger[i].g, by_mouse[i].g, 0.01f);
    EXPECT_NEAR(by_finger[i].b, by_mouse[i].b, 0.01f);
    // Not the black of a point off the palette.
    EXPECT_GT(by_finger[i].r + by_finger[i].g + by_finger[i].b, 0.3f);
  }
  // Each point gives its own colour.
  EXPECT_FALSE(constructor::CheckColor(by_finger[1], by_finger[2]));
  EXPECT_FALSE(constructor::CheckColor(by_finger[0], by_finger[1]));
}

TEST(PaintMode, SameColourOnDifferentTexturesGivesTwoMaterialsOneUsedColour) {
  GameHarness g;
  constructor& c = g.ctl();
  auto wood = FindMaterial("wood"), metal = FindMaterial("metal");
  ASSERT_TRUE(wood && metal);
  auto m1 = c.GetMaterialForPaint(wood, {0.3f, 0.3f, 0.3f, 1});
  auto m2 = c.GetMaterialForPaint(metal, {0.3f, 0.3f, 0.3f, 1});
  auto m3 = c.GetMaterialForPaint(wood, {0.305f, 0.3f, 0.3f, 1});
  EXPECT_NE(m1, m2);
  EXPECT_EQ(m1, m3);
  EXPECT_EQ(c.paint_materials.size(), 2u);
}

// Colours closer than a hundredth on every channel share a material; any farther apart get their own.
TEST(PaintMode, EachColourFartherThanAHundredthGetsItsOwnMaterial) {
  struct Case {
    Color second;
    bool shared;
  };
  const Color base{0.3f, 0.3f, 0.3f, 1};
  const Case cases[] = {
      {{0.3f, 0.3f, 0.3f, 1}, true},   {{0.309f, 0.3f, 0.3f, 1}, true}, {{0.3f, 0.291f, 0.309f, 1}, true},
      {{0.32f, 0.3f, 0.3f, 1}, false}, {{0.3f, 0.28f, 0.3f, 1}, false}, {{0.3f, 0.3f, 0.33f, 1}, false},
      {{0.3f, 0.42f, 0.3f, 1}, false}, {{0.6f, 0.3f, 0.3f, 1}, false},  {{0.3f, 0.3f, 0.75f, 1}, false},
  };
  GameHarness g;
  constructor& c = g.ctl();
  auto wood = FindMaterial("wood");
  ASSERT_TRUE(wood);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "second colour " << k.second.r << " " << k.second.g << " " << k.second.b);
    c.paint_materials.clear();
    auto first = c.GetMaterialForPaint(wood, base);
    auto second = c.GetMaterialForPaint(wood, k.second);
    EXPECT_EQ(first == second, k.shared);
    // A material of its own shows the colour asked for.
    if (!k.shared) {
      EXPECT_FLOAT_EQ(second->color.g, k.second.g);
      EXPECT_FLOAT_EQ(second->color.b, k.second.b);
    }
  }
}

// What the player sees: of two grey blocks side by side, the one painted a little greener turns
// greener on screen and the other stays as it was.
TEST(PaintMode, ANearbyColourShowsOnScreen) {
  GameHarness g;
  g.EditFirstCreation();
  creation* cr = g.FirstCreation();
  Object* a = PlaceOn(g, cr->root_cube_inst.Get(), "px");
  Object* b = PlaceOn(g, cr->root_cube_inst.Get(), "nx");
  ASSERT_TRUE(a && b);
  constructor& c = g.ctl();
  // Green over red at the centre of a block's front: lighting scales both channels alike, and each
  // block is compared with itself.
  auto green_over_red = [&](Object* block) {
    Image shot;
    EXPECT_TRUE(c.GetScreenShoot(shot));
    Vec3 s;
    EXPECT_TRUE(WorldToScreenPoint(block->position(), s));
    int x = static_cast<int>(s.x), y = shot.height - 1 - static_cast<int>(s.y);
    EXPECT_TRUE(x >= 0 && x < shot.width && y >= 0 && y < shot.height);
    if (x < 0 || x >= shot.width || y < 0 || y >= shot.height) return 0.0f;
    const uint8_t* px = shot.At(x, y);
    return static_cast<float>(px[1]) / std::max<float>(px[0], 1.0f);
  };
  const Color grey{0.3f, 0.3f, 0.3f, 1}, greener{0.3f, 0.42f, 0.3f, 1};
  c.PaintColorObjectToColor(a, grey);
  c.PaintColorObjectToColor(b, grey);
  g.Frames(1);
  float a_before = green_over_red(a), b_before = green_over_red(b);
  c.PaintColorObjectToColor(b, greener);
  g.Frames(1);
  EXPECT_GT(green_over_red(b), b_before + 0.05f) << "the greener block looks as grey as before";
  EXPECT_NEAR(green_over_red(a), a_before, 0.01f);
}

TEST(Focus, TappingAPointTargetsItAndTheSkyChangesNothing) {
  GameHarness g;
  g.EditFirstCreation();
  orbit_cam* cam = g.scene().FindObjectOfType<orbit_cam>();
  ASSERT_TRUE(g.Press("constructor/building/focus"));
  EXPECT_EQ(g.mode(), "focus");
  Vec3 before = cam->cam_pos;
  // Looking level, the top edge of the window is sky above the mountains of the world's rim.
  Vec3 angles = cam->angle_vector;
  cam->angle_vector.x = 0;
  g.Frames(1);
  g.TapScreen({640, 715});  // the top edge of the window: sky
  EXPECT_EQ(cam->cam_pos.x, before.x);
  cam->angle_vector = angles;
  g.Frames(1);
  ASSERT_TRUE(g.TapWorld({5, 0, 3}));
  EXPECT_NEAR(cam->cam_pos.x, 5, 0.2f);
  EXPECT_NEAR(cam->cam_pos.z, 3, 0.2f);
  ASSERT_TRUE(g.Press("constructor/focus/tools/close"));
  EXPECT_EQ(g.mode(), "building");
}

TEST(Creations, RemovingACreationTakesItsFloatingButtonNextFrame) {
  GameHarness g;
  creation* cr = g.FirstCreation();
  size_t creations = g.scene().FindObjectsOfType<creation>().size();
  size_t buttons = g.Find("creations")->child_count();
  g.ctl().RemoveCreation(cr);
  EXPECT_TRUE(g.Shown("remove_creation_q"));
  ASSERT_TRUE(g.Press("remove_creation_q/frame/ok"));
  g.Frames(2);
  EXPECT_EQ(g.scene().FindObjectsOfType<creation>().size(), creations - 1);
  EXPECT_EQ(g.Find("creations")->child_count(), buttons - 1);
}

}  // namespace
}  // namespace bm
