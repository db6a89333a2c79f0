// Giving a creation its own controls: a place on the screen (touch) or a key (desktop), the blocks it
// drives picked by tapping them, their directions turned round, and the record saved in the creation.

#include <gtest/gtest.h>

#include "editor/constructor.h"
#include "editor/orbit_cam.h"
#include "model/creation.h"
#include "model/obj_info.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"
#include "runtime/custom_button.h"
#include "scenarios/harness.h"
#include "tools/controls_editor.h"

namespace bm {
namespace {

// A hinge on top of the root block, loaded as a construction would be.
Object* HingeOnRoot(GameHarness& g) {
  constructor& c = g.ctl();
  creation* cr = g.FirstCreation();
  int hinge = g.CatalogueIndex("hinge");
  if (hinge < 0) return nullptr;
  c.SelectObj(hinge);
  auto r = std::make_shared<ConstructionBlock>();
  r->name = NString("hinge");
  r->trs = std::make_shared<TRS>(cr->root_cube_inst->local_position() + Vec3{0, 1, 0}, Quat::Identity(), Vec3::One());
  r->color = std::make_shared<ObjectColor>(0.6f, 0.6f, 0.6f, 1);
  Object* h = c.CreateObject(cr, r);
  g.Frames(1);
  return h;
}

// A tap on the direction mark over a block (shown in the directions step).
bool TapMark(GameHarness& g, Object* block) {
  auto* mark = block->GetComponentInChildren<indicator>(true);
  return mark && g.TapWorld(mark->object()->position());
}

TEST(ControlsEditor, ATouchButtonIsPlacedBoundToABlockAndTurnedRound) {
  GameHarness g;
  constructor& c = g.ctl();
  controls_editor& e = *controls_editor::Of(c);
  c.is_pc_input = false;  // the touch build's flow
  g.EditFirstCreation();
  creation* cr = g.FirstCreation();
  Object* hinge = HingeOnRoot(g);
  ASSERT_NE(hinge, nullptr);

  ASSERT_TRUE(g.Press("constructor/building/controls"));
  EXPECT_EQ(g.mode(), "wait");
  ASSERT_TRUE(g.Press("constructor/controls/main/button"));
  EXPECT_EQ(g.mode(), "create_button_pos");
  g.TapScreen({300, 300});
  ASSERT_TRUE(e.temp_button);
  auto record = e.temp_button->button_data;
  EXPECT_NE(record->pos_x, 0.0f);
  ASSERT_TRUE(g.Press("constructor/controls/create_button/chose_position/next"));
  EXPECT_EQ(g.mode(), "create_button_objs");
  // The hinge is lifted to the highlight layer and picked by a tap on it.
  EXPECT_EQ(hinge->layer(), 10);
  ASSERT_TRUE(g.TapWorld(hinge->position() + Vec3{0, 0.1f, 0}));
  ASSERT_EQ(record->targets.size(), 1u);
  EXPECT_EQ(record->targets[0]->obj_id.str(), hinge->GetComponent<obj_id>()->id);
  EXPECT_EQ(record->targets[0]->direction, 1);
  ASSERT_TRUE(g.Press("constructor/controls/create_button/chose_objects/next"));
  EXPECT_EQ(g.mode(), "change_directions");
  EXPECT_EQ(hinge->layer(), 0);
  ASSERT_TRUE(TapMark(g, hinge));
  EXPECT_EQ(record->targets[0]->direction, -1);
  ASSERT_TRUE(g.Press("constructor/controls/create_button/chose_objects_directions/next"));
  // A button on the screen gets its picture; nothing is saved before it is chosen.
  EXPECT_TRUE(g.Shown("constructor/controls/create_button/chose_ico"));
  EXPECT_TRUE(cr->record().custom_buttons.empty());
  ASSERT_TRUE(g.Press("constructor/controls/create_button/chose_ico/icos_list/list/ico_6"));
  EXPECT_EQ(record->ico_index, 6);
  EXPECT_FALSE(g.Shown("constructor/controls/create_button/chose_ico"));
  // Saved in the creation; the editor is back at its main window.
  ASSERT_EQ(cr->record().custom_buttons.size(), 1u);
  EXPECT_EQ(cr->record().custom_buttons[0], record);
  EXPECT_FALSE(record->is_swith);
  EXPECT_TRUE(g.Shown("constructor/controls/main"));
  EXPECT_EQ(g.mode(), "wait");
  // Editing it: picked from the controls laid out, moved, and its block dropped.
  ASSERT_TRUE(g.Press("constructor/controls/main/edit"));
  ASSERT_TRUE(g.Press("constructor/controls/edit_button/chose_button/0"));
  EXPECT_TRUE(g.Shown("constructor/controls/edit_button/chose_editor"));
  EXPECT_EQ(e.temp_button->button_data, record);
  ASSERT_TRUE(g.Press("constructor/controls/edit_button/chose_editor/change_pos"));
  EXPECT_EQ(g.mode(), "create_button_pos");
  float was = record->pos_x;
  g.TapScreen({900, 400});
  EXPECT_NE(record->pos_x, was);
  ASSERT_TRUE(g.Press("constructor/controls/edit_button/edit_position/done"));
  // Its picture changed from the chooser: the record and the control's own icon at once.
  ASSERT_TRUE(g.Press("constructor/controls/edit_button/chose_editor/change_icos"));
  EXPECT_TRUE(g.Shown("constructor/controls/edit_button/edit_ico"));
  ASSERT_TRUE(g.Press("constructor/controls/edit_button/edit_ico/icos_list/list/ico_9"));
  EXPECT_EQ(record->ico_index, 9);
  EXPECT_EQ(e.temp_button->ico->texture(), ControlIcons().at(9));
  EXPECT_TRUE(g.Shown("constructor/controls/edit_button/chose_editor"));
  ASSERT_TRUE(g.Press("constructor/controls/edit_button/chose_editor/objects"));
  EXPECT_EQ(g.mode(), "create_button_objs");
  ASSERT_TRUE(g.TapWorld(hinge->position() + Vec3{0, 0.1f, 0}));
  EXPECT_TRUE(record->targets.empty());
  ASSERT_TRUE(g.Press("constructor/controls/edit_button/edit_objects/done"));
  EXPECT_EQ(hinge->layer(), 0);
  ASSERT_TRUE(g.Press("constructor/controls/edit_button/chose_editor/back"));
  EXPECT_TRUE(g.Shown("constructor/controls/main"));
  ASSERT_EQ(cr->record().custom_buttons.size(), 1u);

  // Removing it: the remove panel lays the control out where it stands; pressing it and saying yes
  // removes it.
  ASSERT_TRUE(g.Press("constructor/controls/main/remove"));
  ASSERT_TRUE(g.Shown("constructor/controls/remove_button/0"));
  ASSERT_TRUE(g.Press("constructor/controls/remove_button/0"));
  ASSERT_TRUE(g.Press("constructor/controls/remove_q/frame/ok"));
  EXPECT_EQ(cr->record().custom_buttons.size(), 0u);
  g.Frames(1);
  EXPECT_EQ(g.Find("constructor/controls/remove_button/0"), nullptr);
  ASSERT_TRUE(g.Press("constructor/controls/remove_button/close"));
  ASSERT_TRUE(g.Press("constructor/controls/main/close"));
  EXPECT_EQ(g.mode(), "building");
}

TEST(ControlsEditor, AKeySwitchOnTheDesktopAndTheSameKeyAgainEditsIt) {
  GameHarness g;
  constructor& c = g.ctl();
  controls_editor& e = *controls_editor::Of(c);
  c.is_pc_input = true;
  g.EditFirstCreation();
  creation* cr = g.FirstCreation();
  Object* hinge = HingeOnRoot(g);
  ASSERT_NE(hinge, nullptr);
  for (int round = 0; round < 2; ++round) {
    e.GoToCustomControlsSetup();
    if (round == 0) e.GoToSwitchCreation();
    else e.GoToButtonCreation();
    EXPECT_EQ(g.mode(), "create_pc_button_input");
    int f = g.input().frame();
    g.input().KeyPress(f, KeyCode::W);
    g.Frames(3);
    EXPECT_EQ(g.mode(), "create_button_objs");
    if (round == 0) {
      ASSERT_TRUE(g.TapWorld(hinge->position() + Vec3{0, 0.1f, 0}));
    }
    e.CustomControlCreateButtonObjsEnd();
    e.CustomControlCreateButtonObjsDirsEnd();
  }
  // One control for W: the second round edited it (now a push button) instead of making another.
  ASSERT_EQ(cr->record().custom_buttons.size(), 1u);
  auto& rec = cr->record().custom_buttons[0];
  EXPECT_EQ(rec->keyboard_button, KeyCode::W);
  EXPECT_FALSE(rec->is_swith);
  EXPECT_EQ(rec->targets.size(), 1u);
  // Escape cancels a creation without saving anything.
  e.GoToButtonCreation();
  int f = g.input().frame();
  g.input().KeyPress(f, KeyCode::Escape);
  g.Frames(3);
  EXPECT_EQ(g.mode(), "wait");
  EXPECT_EQ(cr->record().custom_buttons.size(), 1u);
}

}  // namespace
}  // namespace bm
