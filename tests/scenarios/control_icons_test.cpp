// The controls editor as a player meets it: the picture chosen for a control and seen on its button in
// play, the desktop's key window and sliders, the touch game's flows, a held key's marker, the
// directions step and the sensors' own controls.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "editor/constructor.h"
#include "editor/orbit_cam.h"
#include "model/creation.h"
#include "model/obj_info.h"
#include "platform/app/screen.h"
#include "platform/io/files.h"
#include "platform/io/image.h"
#include "platform/render/camera.h"
#include "platform/render/graphics_context.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/render/texture.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"
#include "runtime/blocks/editor_buttons.h"
#include "runtime/custom_button.h"
#include "scenarios/harness.h"
#include "tools/controls_editor.h"

namespace bm {
namespace {

// A block of the catalogue on top of the root block, made as a construction would be.
Object* BlockOnRoot(GameHarness& g, const std::string& name, Vec3 offset = {0, 1, 0}) {
  constructor& c = g.ctl();
  creation* cr = g.FirstCreation();
  int index = g.CatalogueIndex(name);
  // A name that is not in the catalogue gives a negative index and a null block, so callers check
  // the result before they use it.
  if (index < 0) return nullptr;
  // The kind is selected before the object is created. The record made below carries the name,
  // place and colour for it.
  c.SelectObj(index);
  auto r = std::make_shared<ConstructionBlock>();
  r->name = NString(name);
  // The place is the root block's own local position plus the offset, so it is in the creation's
  // frame. The default offset puts the block one unit above the root.
  r->trs = std::make_shared<TRS>(cr->root_cube_inst->local_position() + offset, Quat::Identity(), Vec3::One());
  r->color = std::make_shared<ObjectColor>(0.6f, 0.6f, 0.6f, 1);
  Object* o = c.CreateObject(cr, r);
  g.Frames(1);
  return o;
}

// The frame as the player sees it; with BRICKMOOR_SHOTS set, also written there as name.jpg.
Image Shot(GameHarness& g, const std::string& name) {
  Image image;
  // A picture that could not be taken comes back as an empty image, which callers can test with
  // empty().
  return g.Picture(name, image) ? image : Image{};
}

// The screen rectangle of an interface element, in pixels from the bottom-left.
bool PixelRect(Object* o, Rect& out) {
  const ui::Canvas* canvas = nullptr;
  if (!o || !ui::ComputeRectOf(o, out, &canvas)) return false;
  // The rectangle comes in canvas units, so it is multiplied by the canvas scale to get pixels: at
  // a scale of 1.5, a width of 100 becomes 150. With no canvas it is left as it is.
  float k = canvas ? canvas->scale_factor() : 1.0f;
  out = {out.x * k, out.y * k, out.width * k, out.height * k};
  return true;
}

// The mean of the three colour channels at one pixel, from 0 to 255. Image rows run from the top
// while y is counted from the bottom, so in an image 720 high y = 0 reads row 719. A point outside
// the image counts as black.
float Brightness(const Image& image, float x, float y_from_bottom) {
  int px = static_cast<int>(x), py = image.height - 1 - static_cast<int>(y_from_bottom);
  if (px < 0 || py < 0 || px >= image.width || py >= image.height) return 0;
  const uint8_t* p = &image.pixels[(size_t(py) * image.width + px) * image.channels];
  return (p[0] + p[1] + p[2]) / 3.0f;
}

// The mean colour (0..255) of a few pixels around the screen point of `world`.
Vec3 SeenAt(const Image& image, Vec3 world) {
  Camera* cam = Camera::main();
  Vec3 sum;
  int n = 0;
  // With no camera or no picture the result is black, which then fails the colour comparisons of
  // the caller.
  if (!cam || image.empty()) return sum;
  Vec3 s = cam->WorldToScreenPoint(world);
  // The sample is a square of 7 by 7 pixels, 49 in all when none falls off the screen.
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) {
      int x = int(s.x) + dx, y = image.height - 1 - int(s.y) + dy;
      // Pixels off the screen are left out of the count as well as the sum, so a point near the
      // edge is not darkened by them.
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
      const uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * image.channels];
      sum = sum + Vec3{float(p[0]), float(p[1]), float(p[2])};
      ++n;
    }
  // With no pixel on the screen the zero sum is returned, which avoids dividing by zero.
  return n ? sum / float(n) : sum;
}

// How much brighter the screen is where the icon has ink than where it is clear, the icon laid over
// the rectangle `r` (square pictures fill it).
float InkContrast(const Image& image, const Rect& r, const Texture& icon) {
  float ink = 0, paper = 0;
  int n_ink = 0, n_paper = 0;
  // Taking every second pixel both ways reads about a quarter of the icon, enough for a mean.
  for (int y = 0; y < icon.height(); y += 2)
    for (int x = 0; x < icon.width(); x += 2) {
      uint8_t px[4];
      icon.GetPixel(x, y, px);
      float sx = r.x + (x + 0.5f) / icon.width() * r.width;
      // Icon row 0 is its top, while screen y grows upwards, hence the subtraction. With r.y = 100
      // and both heights 64, row 0 lands at 100 + 64 - 0.5 = 163.5. The half aims at the middle of
      // the icon's pixel.
      float sy = r.y + r.height - (y + 0.5f) / icon.height() * r.height;
      // Ink is nearly opaque and paper nearly clear. Alpha from 8 to 240 is skipped, because there
      // the icon blends with what lies behind it and would blur the difference.
      if (px[3] > 240) ink += Brightness(image, sx, sy), ++n_ink;
      else if (px[3] < 8) paper += Brightness(image, sx, sy), ++n_paper;
    }
  // An icon that has no ink or no paper among its samples scores 0 instead of dividing by zero.
  return n_ink && n_paper ? ink / n_ink - paper / n_paper : 0;
}

// Checks the set of pictures and the two lists that offer it, one for making a control and one for
// editing it. Both lists must hold one entry for each picture.
TEST(ControlIcons, AtLeastSixteenPicturesAreOfferedInBothLists) {
  GameHarness g;
  const auto& icons = ControlIcons();
  ASSERT_GE(icons.size(), 16u);
  for (const auto& t : icons) {
    ASSERT_NE(t, nullptr);
    EXPECT_GT(t->width(), 32);
  }
  for (const char* list : {"constructor/controls/create_button/chose_ico/icos_list/list",
                           "constructor/controls/edit_button/edit_ico/icos_list/list"}) {
    Object* l = g.Find(list);
    ASSERT_NE(l, nullptr) << list;
    auto entries = l->GetComponentsInChildren<ico_custom_button>(true);
    ASSERT_EQ(entries.size(), icons.size()) << list;
    // The order matters: a control's record keeps the picture as an index, so entry i has to stand
    // for picture i.
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i]->ico_index, static_cast<int>(i));
  }
}

TEST(ControlIcons, TheChosenPictureIsSavedAndSeenOnItsButtonInPlay) {
  GameHarness::Options o;
  o.touch = true;
  GameHarness g(o);
  constructor& c = g.ctl();
  ASSERT_FALSE(c.is_pc_input);
  g.EditFirstCreation();
  creation* cr = g.FirstCreation();
  ASSERT_NE(BlockOnRoot(g, "hinge"), nullptr);
  ASSERT_TRUE(g.Press("constructor/building/controls"));
  ASSERT_TRUE(g.Press("constructor/controls/main/button"));
  // The tap gives the new control its place; the steps that follow are passed without picking a
  // block, and the control is still saved.
  g.TapScreen({300, 250});
  ASSERT_TRUE(g.Press("constructor/controls/create_button/chose_position/next"));
  ASSERT_TRUE(g.Press("constructor/controls/create_button/chose_objects/next"));
  ASSERT_TRUE(g.Press("constructor/controls/create_button/chose_objects_directions/next"));
  ASSERT_TRUE(g.Shown("constructor/controls/create_button/chose_ico"));
  g.Frames(1);
  Shot(g, "controls_icon_step");
  const int chosen = 6;
  // Choosing the picture is the last step of the creation, and the record is expected to hold the
  // control right after it.
  ASSERT_TRUE(g.Press("constructor/controls/create_button/chose_ico/icos_list/list/ico_" + std::to_string(chosen)));
  ASSERT_EQ(cr->record().custom_buttons.size(), 1u);
  EXPECT_EQ(cr->record().custom_buttons[0]->ico_index, chosen);
  ASSERT_TRUE(g.Press("constructor/controls/main/close"));

  ASSERT_TRUE(g.Press("constructor/building/play"));
  g.Seconds(0.5f);
  Object* ico = g.Find("controls/controls_root/0/ico");
  ASSERT_NE(ico, nullptr);
  ASSERT_TRUE(ico->active_in_hierarchy());
  Rect r;
  ASSERT_TRUE(PixelRect(ico, r));
  Image image = Shot(g, "controls_icon_in_play");
  ASSERT_FALSE(image.empty());
  // The button shows that very picture: it fits the screen better than any other one.
  const auto& icons = ControlIcons();
  // The start value lies below any possible contrast, which cannot go under -255, so the first
  // icon is taken even if its score is negative.
  float best = -1e9f;
  size_t best_index = 0;
  for (size_t i = 0; i < icons.size(); ++i) {
    float k = InkContrast(image, r, *icons[i]);
    if (k > best) best = k, best_index = i;
  }
  // The icons are compared with one another over the same rectangle, so the check does not depend
  // on the exact colours of the button or its picture.
  EXPECT_EQ(best_index, static_cast<size_t>(chosen));
  // Being the best match is not enough, since a nearly invisible picture could still win by a
  // little. The ink must also be more than 60 of 255 levels brighter than the clear parts.
  EXPECT_GT(best, 60) << "the picture stands out from its button";
}

// The key window takes mouse buttons as keys too, so the click on its own cancel button could be
// read as Mouse0. Cancel must lead back to the main window with nothing saved, while the same
// click elsewhere is accepted.
TEST(ControlIcons, TheDesktopKeyWindowsCancelIsNotTakenAsAKey) {
  GameHarness g;
  constructor& c = g.ctl();
  c.is_pc_input = true;
  g.EditFirstCreation();
  creation* cr = g.FirstCreation();
  ASSERT_TRUE(g.Press("constructor/building/controls"));
  ASSERT_TRUE(g.Press("constructor/controls/main/button"));
  ASSERT_EQ(g.mode(), "create_pc_button_input");
  ASSERT_TRUE(g.Press("constructor/controls/create_button/pc_button_input/cancel"));
  EXPECT_EQ(g.mode(), "wait");
  EXPECT_TRUE(g.Shown("constructor/controls/main"));
  EXPECT_TRUE(cr->record().custom_buttons.empty());
  // A click out in the game is still a key of its own.
  ASSERT_TRUE(g.Press("constructor/controls/main/button"));
  g.TapScreen({640, 200});
  EXPECT_EQ(g.mode(), "create_button_objs");
  auto* e = controls_editor::Of(c);
  ASSERT_TRUE(e->temp_button);
  EXPECT_EQ(e->temp_button->button_data->keyboard_button, KeyCode::Mouse0);
}

TEST(ControlIcons, TheChooserOffersPlaceAndPictureByKindAndBuild) {
  struct Case {
    const char* name;
    bool pc, slider, sensor;
    bool place, picture;
  };
  // A place is offered to touch controls and to sliders on either build, but not to a sensor. A
  // picture is offered to the touch button alone.
  const Case cases[] = {
      {"touch button", false, false, false, true, true}, {"touch slider", false, true, false, true, false},
      {"desktop key", true, false, false, false, false}, {"desktop slider", true, true, false, true, false},
      {"sensor", false, false, true, false, false},
  };
  GameHarness g;
  constructor& c = g.ctl();
  controls_editor& e = *controls_editor::Of(c);
  g.EditFirstCreation();
  creation* cr = g.FirstCreation();
  e.GoToCustomControlsSetup();
  for (const Case& k : cases) {
    c.is_pc_input = k.pc;
    auto d = std::make_shared<CustomButtonData>();
    d->is_slider = k.slider;
    d->is_sensor = k.sensor;
    Object* panel = g.Find("constructor/controls/edit_button/chose_button");
    // The control is made by hand in the chooser's panel and its data is not added to the creation
    // here, so the cases do not pile up in the record.
    custom_button* b = MakeCustomButton(*cr, panel, d, "probe", "edit", k.pc);
    // The chooser is opened first and the control selected second, the order a player follows.
    e.EditCustomButton();
    e.SelectButtonForEdit(b);
    EXPECT_EQ(g.Shown("constructor/controls/edit_button/chose_editor/change_pos"), k.place) << k.name;
    EXPECT_EQ(g.Shown("constructor/controls/edit_button/chose_editor/change_icos"), k.picture) << k.name;
    // k is a reference into the table, so comparing addresses picks out the first case, and one
    // picture is taken instead of five.
    if (&k == &cases[0]) {
      g.Frames(1);
      Shot(g, "controls_chooser");
    }
    e.ExitFromButtonEditor();
    g.Frames(1);
  }
}

TEST(ControlIcons, TheTouchGamePlacesEveryKindOfControlOnTheScreen) {
  GameHarness::Options o;
  o.touch = true;  // as --touch starts the desktop game
  GameHarness g(o);
  constructor& c = g.ctl();
  EXPECT_FALSE(c.is_pc_input);
  g.EditFirstCreation();
  for (const char* kind : {"button", "switch", "hslider", "vslider"}) {
    ASSERT_TRUE(g.Press("constructor/building/controls")) << kind;
    ASSERT_TRUE(g.Press(std::string("constructor/controls/main/") + kind)) << kind;
    EXPECT_EQ(g.mode(), "create_button_pos") << kind;
    EXPECT_TRUE(g.Shown("constructor/controls/create_button/chose_position")) << kind;
    EXPECT_FALSE(g.Shown("constructor/controls/create_button/pc_button_input")) << kind;
    // Cancelling leads back to the main window and closing that to building, so the next kind
    // starts from the same state.
    ASSERT_TRUE(g.Press("constructor/controls/create_button/chose_position/cancel")) << kind;
    ASSERT_TRUE(g.Press("constructor/controls/main/close")) << kind;
  }
}

TEST(ControlIcons, AHeldKeyLightsNoMarkerOnTheScreen) {
  GameHarness g;
  constructor& c = g.ctl();
  c.is_pc_input = true;
  g.EditFirstCreation();
  creation* cr = g.FirstCreation();
  Object* hinge = BlockOnRoot(g, "hinge");
  ASSERT_NE(hinge, nullptr);
  // The control is put straight into the creation and bound to the hinge by its block id, without
  // going through the editor's steps.
  auto d = std::make_shared<CustomButtonData>();
  d->keyboard_button = KeyCode::W;
  cr->AddControl(d);
  cr->SetControlTarget(d, hinge->GetComponent<obj_id>()->id, true);
  ASSERT_TRUE(g.Press("constructor/building/play"));
  g.Seconds(0.5f);
  Object* control = g.Find("controls/controls_root/0");
  ASSERT_NE(control, nullptr);
  Image idle = Shot(g, "key_idle");
  // The key goes down at the current input frame and stays down until the KeyUp at the end, so the
  // second picture is taken while it is held.
  g.input().KeyDown(g.input().frame(), KeyCode::W);
  g.Frames(5);
  Image held = Shot(g, "key_held");
  // The key works its block, and nothing lit appears where the control would stand.
  EXPECT_FALSE(g.Find("controls/controls_root/0/switch_on")->active_in_hierarchy());
  Rect r;
  ASSERT_TRUE(PixelRect(control, r));
  ASSERT_FALSE(idle.empty());
  int greener = 0;
  for (float y = r.y; y < r.y + r.height; y += 2)
    for (float x = r.x; x < r.x + r.width; x += 2) {
      int px = static_cast<int>(x), py = held.height - 1 - static_cast<int>(y);
      if (px < 0 || py < 0 || px >= held.width || py >= held.height) continue;
      const uint8_t* a = &idle.pixels[(size_t(py) * idle.width + px) * idle.channels];
      const uint8_t* b = &held.pixels[(size_t(py) * held.width + px) * held.channels];
      // A pixel counts when it is bright green, well above its red, and has grown greener since
      // the idle picture. Going from (60, 120) to (60, 220) in red and green passes with 220 >
      // 200, 160 > 80 and 100 > 60; grass that was already at 215 does not.
      greener += b[1] > 200 && b[1] - b[0] > 80 && b[1] - a[1] > 60;
    }
  EXPECT_EQ(greener, 0);
  g.input().KeyUp(g.input().frame(), KeyCode::W);
  g.Frames(2);
}

TEST(ControlIcons, TheDirectionsStepTurnsABlockOnlyThroughItsMark) {
  GameHarness g;
  constructor& c = g.ctl();
  controls_editor& e = *controls_editor::Of(c);
  c.is_pc_input = false;
  g.EditFirstCreation();
  Object* hinge = BlockOnRoot(g, "hinge");
  ASSERT_NE(hinge, nullptr);
  // The argument true lets the search find the mark while it is inactive, as it is outside the
  // directions step.
  auto* mark = hinge->GetComponentInChildren<indicator>(true);
  ASSERT_NE(mark, nullptr) << "a controllable block carries a direction mark";
  EXPECT_FALSE(mark->object()->active_in_hierarchy());
  e.GoToCustomControlsSetup();
  e.GoToButtonCreation();
  e.CustomControlCreateButtonPosEnd();
  ASSERT_TRUE(g.TapWorld(hinge->position() + Vec3{0, 0.1f, 0}));
  // The record is held by a shared pointer of its own, so it can be read through the later steps
  // without asking the editor again.
  auto record = e.temp_button->button_data;
  ASSERT_EQ(record->targets.size(), 1u);
  // Ending the picking step opens the directions step, in which the marks are shown and can be
  // tapped.
  e.CustomControlCreateButtonObjsEnd();
  // Shown for +1, on the highlight layer, with the look of a turn to the right.
  EXPECT_TRUE(mark->object()->active_in_hierarchy());
  EXPECT_EQ(LayerName(mark->object()->layer()), "highlight");
  auto* look = mark->object()->GetComponent<MeshRenderer>();
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(look->shared_material->name, "indicator_right");
  // A frame is run after the change of look, so that the picture shows the new material.
  g.Frames(1);
  Vec3 right = SeenAt(Shot(g, "controls_directions_step"), mark->object()->position());
  ASSERT_TRUE(g.TapWorld(mark->object()->position()));
  EXPECT_EQ(record->targets[0]->direction, -1);
  EXPECT_EQ(look->shared_material->name, "indicator_left");
  g.Frames(1);
  Vec3 left = SeenAt(Shot(g, "controls_directions_flipped"), mark->object()->position());
  // The player sees the mark turn from green (right) to orange (left).
  EXPECT_GT(right.y, right.x + 40) << right.x << " " << right.y << " " << right.z;
  // The sampled colour holds red in x and green in y. A margin of 40 levels keeps a greyish or
  // yellowish pixel from passing as either colour.
  EXPECT_GT(left.x, left.y + 40) << left.x << " " << left.y << " " << left.z;
  // Without its mark, the block itself (back on its own layer) is not hit by the ray.
  mark->object()->SetActive(false);
  g.Frames(1);
  ASSERT_TRUE(g.TapWorld(hinge->position()));
  // A hit on the block would have turned the direction back to +1, so an unchanged -1 shows that
  // the tap did nothing.
  EXPECT_EQ(record->targets[0]->direction, -1);
  e.CloseButtonCreation();
}

TEST(ControlIcons, ASensorsControlIsEditedThroughItsOnScreenButton) {
  GameHarness g;
  constructor& c = g.ctl();
  controls_editor& e = *controls_editor::Of(c);
  c.is_pc_input = false;
  g.EditFirstCreation();
  creation* cr = g.FirstCreation();
  Object* sensor = BlockOnRoot(g, "sensor");
  ASSERT_NE(sensor, nullptr);
  g.Frames(2);
  custom_button* own = sensor->GetComponent<custom_button>();
  ASSERT_NE(own, nullptr);
  // Placing the sensor has already added one control to the record, marked as a sensor's and
  // carrying its block's id, although the controls editor was not opened.
  ASSERT_EQ(cr->record().custom_buttons.size(), 1u);
  ASSERT_TRUE(cr->record().custom_buttons[0]->is_sensor);
  EXPECT_EQ(e.FindSensorById(cr->record().custom_buttons[0]->sensor_obj_id.str()), sensor);
  ASSERT_TRUE(g.Press("constructor/building/controls"));
  ASSERT_TRUE(g.Press("constructor/controls/main/edit"));
  g.Frames(2);  // the edit button follows the block on the screen
  ASSERT_TRUE(g.Shown("constructor/controls/edit_button/chose_button/sensor"));
  Shot(g, "controls_sensor_edit");
  {
    // The edit button stands where the sensor block is seen.
    Vec2 at;
    ASSERT_TRUE(g.ScreenCentre("constructor/controls/edit_button/chose_button/sensor", at));
    Vec3 seen = Camera::main()->WorldToScreenPoint(sensor->position());
    // A few pixels are allowed for rounding between the interface position and the camera's
    // projection.
    EXPECT_NEAR(at.x, seen.x, 4);
    EXPECT_NEAR(at.y, seen.y, 4);
  }
  ASSERT_TRUE(g.Press("constructor/controls/edit_button/chose_button/sensor"));
  EXPECT_TRUE(g.Shown("constructor/controls/edit_button/chose_editor"));
  // The editor works on the component of the sensor block itself, not on the button that stands
  // for it in the panel.
  EXPECT_EQ(e.temp_button.Get(), own);
  EXPECT_FALSE(g.Shown("constructor/controls/edit_button/chose_editor/change_pos"));
  EXPECT_TRUE(g.Shown("constructor/controls/edit_button/chose_editor/objects"));
  ASSERT_TRUE(g.Press("constructor/controls/edit_button/chose_editor/back"));
  g.Frames(1);
  EXPECT_EQ(g.Find("constructor/controls/edit_button/chose_button/sensor"), nullptr);
  // The remove list leaves the sensor's control alone.
  ASSERT_TRUE(g.Press("constructor/controls/main/remove"));
  // Both names are tried: the edit panel calls a sensor's button "sensor", while an ordinary
  // control is laid out under its number.
  EXPECT_EQ(g.Find("constructor/controls/remove_button/sensor"), nullptr);
  EXPECT_EQ(g.Find("constructor/controls/remove_button/0"), nullptr);
}

}  // namespace
}  // namespace bm
