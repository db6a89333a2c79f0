// The editing tools as a player uses them: picking a group of blocks, moving, duplicating and
// mirroring it under the gizmo, cancelling; and undo / redo of every kind of edit, which must give
// back the record byte for byte.

#include <gtest/gtest.h>

#include <random>

#include <cstdlib>
#include <filesystem>

#include "editor/constructor.h"
#include "model/creation.h"
#include "model/obj_info.h"
#include "platform/app/screen.h"
#include "platform/io/files.h"
#include "platform/io/image.h"
#include "platform/render/graphics_context.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene.h"
#include "scenarios/harness.h"
#include "storage/stream.h"
#include "tools/edit_history.h"
#include "tools/group_correction.h"
#include "tools/manipulator.h"

namespace bm {
namespace {

std::string Bytes(const creation& c) { return WriteStream(c.record()); }
std::string IdOf(Object* b) { return b && b->GetComponent<obj_id>() ? b->GetComponent<obj_id>()->id : ""; }

class EditingTools : public ::testing::Test {
 protected:
  GameHarness g;
  creation* cr = nullptr;
  group_correction* gc = nullptr;
  edit_history* history = nullptr;

  void SetUp() override {
    g.EditFirstCreation();
    cr = g.FirstCreation();
    gc = g.ctl().object()->GetComponent<group_correction>();
    history = g.ctl().object()->GetComponent<edit_history>();
    ASSERT_NE(gc, nullptr);
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(g.mode(), "building");
  }
  Object* Root() { return cr->root_cube_inst.Get(); }

  /// A block of catalogue template `name` at `local` in the creation's frame, as a record rebuilt it.
  Object* Make(const std::string& name, Vec3 local, Quat rot = Quat::Identity()) {
    int i = g.CatalogueIndex(name);
    EXPECT_GE(i, 0) << name;
    g.ctl().cur_obj = g.ctl().all_objs[i];
    auto r = std::make_shared<ConstructionBlock>();
    r->name = NString(name);
    r->trs = std::make_shared<TRS>(local, rot, Vec3::One());
    r->color = std::make_shared<ObjectColor>(0.85f, 0.85f, 0.85f, 1);
    Object* b = g.ctl().CreateObject(cr, r);
    g.Frames(2);
    return b;
  }
  /// Taps a block to pick it (it must be in view).
  void Pick(Object* b) {
    ASSERT_NE(b, nullptr);
    const size_t before = gc->correcting_objects.size();
    ASSERT_TRUE(g.TapWorld(b->position()));
    EXPECT_NE(gc->correcting_objects.size(), before) << b->name();
  }
  void Settle(int frames = 6) { g.Frames(frames); }
  /// Undo / redo and wait for the rebuild to finish.
  void UndoNow() {
    history->Undo();
    Settle();
  }
  void RedoNow() {
    history->Redo();
    Settle();
  }
  std::shared_ptr<CustomButtonData> Bind(Object* block, int direction) {
    auto control = std::make_shared<CustomButtonData>();
    control->pos_x = 100;
    control->pos_y = 100;
    cr->AddControl(control);
    cr->SetControlTarget(control, IdOf(block), true);
    cr->SetTargetDirection(control, IdOf(block), direction);
    g.Frames(1);
    return control;
  }
};

TEST_F(EditingTools, AGroupMoveKeepsIdentitiesAndBindings) {
  Object* a = Make("cube", {0, 1, 0});
  Object* b = Make("cube", {1, 1, 0});
  const std::string ida = IdOf(a), idb = IdOf(b);
  auto control = Bind(b, -1);
  ASSERT_TRUE(g.Press("constructor/building/group"));
  EXPECT_EQ(g.mode(), "correcting_select_obj");
  Pick(a);
  Pick(b);
  ASSERT_EQ(gc->correcting_objects.size(), 2u);
  ASSERT_TRUE(g.Press("constructor/correcting/select_objects/move"));
  EXPECT_EQ(g.mode(), "correction_move");
  manipulator* m = gc->gizmo();
  ASSERT_NE(m, nullptr);
  Settle(2);
  EXPECT_EQ(cr->FindBlock(ida), nullptr) << "the picked blocks make way for their previews";
  // The gizmo stands at the middle of the selection; slide it two units along x, then confirm.
  const Vec3 centre = cr->object()->TransformPoint({0.5f, 1, 0});
  EXPECT_LT((m->object()->position() - centre).Length(), 1e-3f);
  m->object()->SetPosition(centre + Vec3{2, 0, 0});
  ASSERT_TRUE(g.Press("constructor/correcting/manipulate/apply"));
  Settle(3);
  EXPECT_EQ(g.mode(), "building");
  Object* moved = cr->FindBlock(idb);
  ASSERT_NE(moved, nullptr) << "a moved block keeps its identity";
  EXPECT_LT((cr->object()->InverseTransformPoint(moved->position()) - Vec3{3, 1, 0}).Length(), 1e-3f);
  ASSERT_NE(cr->FindBlock(ida), nullptr);
  ASSERT_EQ(control->targets.size(), 1u);
  EXPECT_EQ(control->targets[0]->obj_id.str(), idb);
  EXPECT_EQ(control->targets[0]->direction, -1) << "the binding keeps its direction";
  EXPECT_EQ(gc->gizmo(), nullptr) << "the gizmo goes with the correction";
}

TEST_F(EditingTools, DuplicatesAreNewUnboundBlocksOneUnitAlong) {
  Object* a = Make("cube", {0, 1, 0});
  const std::string ida = IdOf(a);
  auto control = Bind(a, 1);
  ASSERT_TRUE(g.Press("constructor/building/group"));
  Pick(a);
  ASSERT_TRUE(g.Press("constructor/correcting/select_objects/duplicate"));
  ASSERT_TRUE(g.Press("constructor/correcting/manipulate/apply"));
  Settle(3);
  ASSERT_EQ(cr->record().blocks.size(), 2u);
  const auto& copy = cr->record().blocks[1];
  EXPECT_NE(copy->id.str(), ida);
  EXPECT_EQ(copy->id.str().size(), 10u);
  EXPECT_NEAR(copy->trs->xp, 1, 1e-3f);
  EXPECT_NEAR(copy->trs->yp, 2, 1e-3f);
  EXPECT_NEAR(copy->trs->zp, 1, 1e-3f);
  ASSERT_EQ(control->targets.size(), 1u) << "the copy is bound to nothing; the source keeps its binding";
  EXPECT_EQ(control->targets[0]->obj_id.str(), ida);
}

TEST_F(EditingTools, MirroringAcrossEachSide) {
  // Two blocks side by side: the selection's box runs from x = -0.5 to 1.5, y 0.5..1.5, z -0.5..0.5.
  Object* a = Make("cube", {0, 1, 0});
  Object* w = Make("wedge", {1, 1, 0}, Quat::Euler(0, 90, 0));
  struct Case {
    const char* button;
    Vec3 dir;
  };
  const Case cases[] = {{"x_plus", {1, 0, 0}},   {"x_minus", {-1, 0, 0}}, {"y_plus", {0, 1, 0}},
                        {"y_minus", {0, -1, 0}}, {"z_plus", {0, 0, 1}},   {"z_minus", {0, 0, -1}}};
  for (const Case& c : cases) {
    const std::string start = Bytes(*cr);
    ASSERT_TRUE(g.Press("constructor/building/group"));
    Pick(a);
    Pick(w);
    const Vec3 face = gc->GetReflectPos(c.dir);
    const Vec3 wp = w->position();
    const Quat wq = w->rotation();
    ASSERT_TRUE(g.Press("constructor/correcting/select_objects/mirror"));
    ASSERT_TRUE(g.Press(std::string("constructor/correcting/reflect/frame/") + c.button)) << c.button;
    ASSERT_TRUE(g.Press("constructor/correcting/manipulate/apply"));
    Settle(3);
    ASSERT_EQ(cr->record().blocks.size(), 4u) << c.button;
    const auto& mirrored = cr->record().blocks[3];  // the wedge's copy
    EXPECT_EQ(mirrored->name.str(), "wedge") << "no kind is exchanged for another";
    const Vec3 got = cr->object()->TransformPoint({mirrored->trs->xp, mirrored->trs->yp, mirrored->trs->zp});
    // Only the coordinate along the side changes, to its mirror image across the face.
    const Vec3 want = wp + Vec3{2 * std::fabs(c.dir.x) * (face.x - wp.x), 2 * std::fabs(c.dir.y) * (face.y - wp.y),
                                2 * std::fabs(c.dir.z) * (face.z - wp.z)};
    EXPECT_LT((got - want).Length(), 1e-3f) << c.button;
    // Its forward axis is the mirror image of the source's, its up the opposite of the mirrored up.
    const Quat q{mirrored->trs->xa, mirrored->trs->ya, mirrored->trs->za, mirrored->trs->wa};
    auto mirror = [&](Vec3 v) { return v - c.dir * (2 * Dot(c.dir, v)); };
    EXPECT_GT(Dot(q * Vec3{0, 0, 1}, mirror(wq * Vec3{0, 0, 1})), 0.999f) << c.button;
    EXPECT_GT(Dot(q * Vec3{0, 1, 0}, mirror(wq * Vec3{0, -1, 0})), 0.999f) << c.button;
    // Back to the two blocks for the next side.
    UndoNow();
    EXPECT_EQ(Bytes(*cr), start) << c.button;
    a = cr->FindBlock(cr->record().blocks[0]->id.str());
    w = cr->FindBlock(cr->record().blocks[1]->id.str());
  }
}

TEST_F(EditingTools, CancellingAMoveRestoresTheExactRecord) {
  Object* a = Make("cube", {0, 1, 0});
  Object* b = Make("cube", {0, 2, 0});
  Bind(a, 1);
  auto second = Bind(b, -1);
  cr->SetControlTarget(second, IdOf(a), true);  // a bound twice, before b in neither list
  g.Frames(1);
  const std::string start = Bytes(*cr);
  const size_t steps = history->undo_count();
  ASSERT_TRUE(g.Press("constructor/building/group"));
  Pick(a);
  ASSERT_TRUE(g.Press("constructor/correcting/select_objects/move"));
  gc->gizmo()->object()->Translate({5, 0, 3});
  ASSERT_TRUE(g.Press("constructor/correcting/manipulate/cancel"));
  Settle();
  EXPECT_EQ(g.mode(), "building");
  EXPECT_EQ(Bytes(*cr), start);
  EXPECT_EQ(history->undo_count(), steps) << "a cancelled tool leaves no step behind";
}

TEST_F(EditingTools, BlocksOfOtherCreationsOrNotCorrectableCannotBePicked) {
  Object* a = Make("cube", {0, 1, 0});
  a->GetComponent<obj_info>()->corectable = false;
  ASSERT_TRUE(g.Press("constructor/building/group"));
  EXPECT_FALSE(gc->Toggle(*a));
  auto all = g.scene().FindObjectsOfType<creation>();
  ASSERT_GE(all.size(), 2u);
  EXPECT_FALSE(gc->Toggle(*all[1]->root_cube_inst.Get()));
  EXPECT_TRUE(gc->correcting_objects.empty());
  // Confirming with nothing picked creates nothing and returns to building.
  const std::string start = Bytes(*cr);
  ASSERT_TRUE(g.Press("constructor/correcting/select_objects/move"));
  ASSERT_TRUE(g.Press("constructor/correcting/manipulate/apply"));
  Settle(2);
  EXPECT_EQ(g.mode(), "building");
  EXPECT_EQ(Bytes(*cr), start);
}

TEST_F(EditingTools, EveryKindOfEditUndoesByteForByteAndRedoes) {
  Object* a = Make("cube", {0, 1, 0});
  Make("cube", {0, 2, 0});
  Settle();
  struct Edit {
    const char* what;
    std::function<void()> run;
  };
  const Edit edits[] = {
      {"place",
       [&] {
         Make("wedge", {1, 1, 0});
       }},
      {"paint",
       [&] {
         g.ctl().PaintColorObjectToColor(cr->FindBlock(cr->record().blocks[0]->id.str()), {1, 0, 0, 1});
       }},
      {"delete", [&] { g.scene().Destroy(cr->FindBlock(cr->record().blocks[1]->id.str())); }},
      {"add control", [&] { Bind(cr->FindBlock(cr->record().blocks[0]->id.str()), 1); }},
      {"remove control", [&] { cr->RemoveControl(*cr->record().custom_buttons[0]); }},
      {"group move",
       [&] {
         ASSERT_TRUE(g.Press("constructor/building/group"));
         Pick(cr->FindBlock(cr->record().blocks[0]->id.str()));
         ASSERT_TRUE(g.Press("constructor/correcting/select_objects/move"));
         gc->gizmo()->object()->Translate({0, 0, 2});
         ASSERT_TRUE(g.Press("constructor/correcting/manipulate/apply"));
       }},
      {"duplicate",
       [&] {
         ASSERT_TRUE(g.Press("constructor/building/group"));
         gc->CorrectSelectAll();
         ASSERT_TRUE(g.Press("constructor/correcting/select_objects/duplicate"));
         ASSERT_TRUE(g.Press("constructor/correcting/manipulate/apply"));
       }},
      {"delete all", [&] { g.ctl().DeleteAllOk(); }},
  };
  (void)a;
  const size_t steps = history->undo_count();
  for (const Edit& e : edits) {
    const std::string before = Bytes(*cr);
    e.run();
    Settle();
    const std::string after = Bytes(*cr);
    ASSERT_NE(after, before) << e.what << " changed nothing";
    ASSERT_TRUE(history->CanUndo()) << e.what;
    UndoNow();
    EXPECT_EQ(Bytes(*cr), before) << "undo of " << e.what;
    RedoNow();
    EXPECT_EQ(Bytes(*cr), after) << "redo of " << e.what;
  }
  // The history is walked back to where it began, one step per edit.
  EXPECT_EQ(history->undo_count(), steps + std::size(edits));
}

TEST_F(EditingTools, ControlZAndShiftControlZOnTheDesktop) {
  if (!g.ctl().is_pc_input) GTEST_SKIP() << "keys are the desktop's";
  const std::string start = Bytes(*cr);
  Make("cube", {0, 1, 0});
  Settle();
  const std::string placed = Bytes(*cr);
  EXPECT_TRUE(g.Shown("constructor/building/undo"));
  InputScript& in = g.input();
  int f = in.frame();
  in.KeyDown(f, KeyCode::LeftControl).KeyPress(f + 1, KeyCode::Z).KeyUp(f + 3, KeyCode::LeftControl);
  Settle(8);
  EXPECT_EQ(Bytes(*cr), start);
  f = in.frame();
  in.KeyDown(f, KeyCode::LeftControl).KeyDown(f, KeyCode::LeftShift).KeyPress(f + 1, KeyCode::Z);
  in.KeyUp(f + 3, KeyCode::LeftShift).KeyUp(f + 3, KeyCode::LeftControl);
  Settle(8);
  EXPECT_EQ(Bytes(*cr), placed);
}

TEST_F(EditingTools, TwoHundredRandomEditsUndoneAllTheWay) {
  const std::string start = Bytes(*cr);
  std::mt19937 rng(12345);
  int made = 0;
  for (int i = 0; i < 200; ++i) {
    const auto& blocks = cr->record().blocks;
    const int kind = blocks.empty() ? 0 : static_cast<int>(rng() % 4);
    if (kind == 0) {
      Make(rng() % 2 ? "cube" : "wedge", {float(made % 7), 1 + float(made / 7 % 5), float(made / 35)});
      ++made;
    } else if (kind == 1) {
      auto id = blocks[rng() % blocks.size()]->id.str();
      g.scene().Destroy(cr->FindBlock(id));
    } else if (kind == 2) {
      auto id = blocks[rng() % blocks.size()]->id.str();
      g.ctl().PaintColorObjectToColor(cr->FindBlock(id), {float(rng() % 10) / 10, 0.5f, 0.2f, 1});
    } else {
      Bind(cr->FindBlock(blocks[rng() % blocks.size()]->id.str()), rng() % 2 ? 1 : -1);
    }
    g.Frames(1);
  }
  ASSERT_NE(Bytes(*cr), start);
  int undos = 0;
  while (history->CanUndo() && undos < 400) {
    UndoNow();
    ++undos;
  }
  EXPECT_EQ(Bytes(*cr), start);
  EXPECT_GT(undos, 150);
}

TEST_F(EditingTools, EveryStepOfALongHistoryComesBackByteForByte) {
  // Each step keeps only what it changed; walking back and forth through many of them must give each
  // record in between exactly, whatever kinds of edit were mixed in one step.
  std::mt19937 rng(777);
  std::vector<std::string> states{Bytes(*cr)};
  int made = 0;
  auto place = [&] {
    Make(rng() % 2 ? "cube" : "wedge", {float(made % 6), 1 + float(made / 6 % 4), float(made / 24)});
    ++made;
  };
  for (int i = 0; i < 4; ++i) {
    place();
    states.push_back(Bytes(*cr));
  }
  for (int i = 0; i < 60; ++i) {
    const auto& blocks = cr->record().blocks;
    const auto& controls = cr->record().custom_buttons;
    auto block = [&] { return cr->FindBlock(blocks[rng() % blocks.size()]->id.str()); };
    const std::string before = Bytes(*cr);
    switch (blocks.empty() ? 0 : rng() % 9) {
      case 0: place(); break;
      case 1: g.scene().Destroy(block()); break;  // with it go its control targets
      case 2: g.ctl().PaintColorObjectToColor(block(), {float(rng() % 5) / 4, 0.3f, 0.6f, 1}); break;
      case 3: Bind(block(), rng() % 2 ? 1 : -1); break;
      case 4:
        if (!controls.empty()) cr->SetTargetDirection(controls[0], IdOf(block()), -1);
        break;
      case 5:
        if (!controls.empty()) cr->RemoveControl(*controls[rng() % controls.size()]);
        break;
      case 6: cr->SetName("machine " + std::to_string(rng() % 3)); break;
      case 7: {
        // Several edits in one frame make one step: a block, its paint, a key and the kind.
        Object* b = block();
        g.ctl().PaintColorObjectToColor(b, {0.1f, 0.9f, 0.1f, 1});
        if (!controls.empty()) cr->SetControlKey(controls[0], KeyCode::K);
        cr->SetStatic(rng() % 2 == 0);
        place();
        break;
      }
      default: {
        // Paint over a block with its own colour: no change, so no step.
        Object* b = block();
        Color c = b->GetComponent<obj_info>()->obj_color;
        g.ctl().PaintColorObjectToColor(b, c);
        break;
      }
    }
    g.Frames(1);
    if (i == 30) {
      g.ctl().DeleteAllOk();  // a step that starts the record anew, among the small ones
      Settle();
    }
    const std::string now = Bytes(*cr);
    if (now != before) states.push_back(now);
  }
  ASSERT_GT(states.size(), 30u);
  // Back to the start, one step at a time, every record on the way as it was.
  for (size_t k = states.size() - 1; k-- > 0;) {
    ASSERT_TRUE(history->CanUndo()) << k;
    UndoNow();
    ASSERT_EQ(Bytes(*cr), states[k]) << "undo to state " << k;
  }
  // And forward again to the end.
  for (size_t k = 1; k < states.size(); ++k) {
    ASSERT_TRUE(history->CanRedo()) << k;
    RedoNow();
    ASSERT_EQ(Bytes(*cr), states[k]) << "redo to state " << k;
  }
  EXPECT_FALSE(history->CanRedo());
}

TEST_F(EditingTools, TheGizmoIsDrawnOverTheBlocksItStandsIn) {
  GraphicsContext* ctx = GraphicsContext::SharedOffscreen();
  if (!ctx) GTEST_SKIP() << "no graphics context";
  // A wall of blocks around the selection's middle: the gizmo stands inside them.
  for (int x = -1; x <= 1; ++x)
    for (int y = 1; y <= 3; ++y) Make("cube", {float(x), float(y), -1});
  Object* a = Make("cube", {0, 2, 0});
  ASSERT_TRUE(g.Press("constructor/building/group"));
  Pick(a);
  ASSERT_TRUE(g.Press("constructor/correcting/select_objects/move"));
  g.Frames(3);
  Image image;
  ASSERT_TRUE(g.Picture("gizmo_on_selection", image));
  // The three arrows' colours are on the screen, strong and unshaded.
  int red = 0, green = 0, blue = 0;
  for (int i = 0; i < image.width * image.height; ++i) {
    const unsigned char* p = &image.pixels[size_t(i) * 3];
    if (p[0] > 200 && p[1] < 110 && p[2] < 110) ++red;
    if (p[1] > 180 && p[0] < 130 && p[2] < 130) ++green;
    if (p[2] > 200 && p[0] < 120 && p[1] < 170) ++blue;
  }
  EXPECT_GT(red, 150);
  EXPECT_GT(green, 150);
  EXPECT_GT(blue, 150);
}

}  // namespace
}  // namespace bm
