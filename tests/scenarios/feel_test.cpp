// How the game answers a player: a camera that stays in the world and ignores what the interface
// takes, the world's edge, questions before what cannot be undone, notices after saving, and the
// screens that say where the player is.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "editor/catalogue_buttons.h"
#include "editor/constructor.h"
#include "editor/creation_select_button.h"
#include "editor/library_rows.h"
#include "editor/orbit_cam.h"
#include "editor/render_glue.h"
#include "editor/ui_glue.h"
#include "model/creation.h"
#include "platform/app/screen.h"
#include "platform/input/input.h"
#include "platform/io/files.h"
#include "platform/io/image.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/graphics_context.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene.h"
#include "platform/ui/rect_transform.h"
#include "runtime/terrain.h"
#include "scenarios/harness.h"
#include "storage/records.h"

namespace fs = std::filesystem;

namespace bm {
namespace {

// Plays the game through GameHarness and checks how the camera, the world's edge, the dialogs and
// the screens respond. Helpers fetch the camera and the ground, script a mouse drag, put blocks
// into the first creation and find a row of a save list by its label. Cam and Ground dereference
// what they find, so they need the game scene to be present. Tests reach a state either by
// pressing interface paths or by calling the constructor directly, then run frames before looking
// at the result. Checks on pixels need the shared offscreen graphics context, and are skipped
// where there is none.
orbit_cam& Cam(GameHarness& g) { return *g.scene().FindObjectOfType<orbit_cam>(); }
terrain& Ground(GameHarness& g) { return *g.scene().FindObjectOfType<terrain>(); }

/// How far the main camera is above the ground under it.
float LensAboveGround(GameHarness& g) {
  Vec3 p = Cam(g).cam->position();
  return p.y - Ground(g).HeightAt(p.x, p.z);
}

// Places the pointer on frame f, presses on f + 1, moves one step on each of the next frames and
// releases on f + 2 + frames, then runs just past the release. With 12 frames and a step of {0,
// 25} the pointer ends 300 higher and 16 frames have run.
void MouseDrag(GameHarness& g, int button, Vec2 from, Vec2 step, int frames) {
  int f = g.input().frame();
  g.input().MouseMove(f, from).MouseDown(f + 1, button);
  for (int i = 0; i < frames; ++i) g.input().MouseMove(f + 2 + i, from + step * static_cast<float>(i + 1));
  g.input().MouseUp(f + 2 + frames, button);
  g.Frames(frames + 4);
}

TEST(CameraBounds, DraggingAndPanningNeverTakeTheCameraIntoTheGround) {
  struct Case {
    const char* what;
    Vec3 pivot;  // where the camera looks from the start
    int button;  // 1 orbits, 2 pans
    Vec2 step;   // the mouse's movement per frame
  } cases[] = {
      {"an orbit drag upwards", {0, 0.5f, 0}, 1, {0, 25}},
      {"an orbit drag downwards", {0, 0.5f, 0}, 1, {0, -25}},
      {"an orbit around beside a hill", {60, 0, 60}, 1, {30, 12}},
      {"a pan down into the ground", {0, 0.5f, 0}, 2, {0, 40}},
      {"a pan out past the world's edge", {150, 2, 150}, 2, {-60, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameHarness g;
    orbit_cam& cam = Cam(g);
    // cam_pos is the point the camera is aimed at and the object's position is where its pivot
    // stands. Setting both leaves no gap between them for the pivot to travel before the drag
    // starts.
    cam.cam_pos = c.pivot;
    cam.object()->SetPosition(c.pivot);
    g.Frames(2);
    // Begins above any height the loop can measure, so the first round always replaces it.
    float lowest = 1e9f;
    for (int round = 0; round < 4; ++round) {
      MouseDrag(g, c.button, {640, 360}, c.step, 12);
      // The pause lets movement that outlasts the drag play out before the height is taken. Four
      // rounds add up to 48 steps in the same direction, pressing well into any limit.
      g.Seconds(0.5f);
      lowest = std::min(lowest, LensAboveGround(g));
    }
    EXPECT_GT(lowest, 0.3f) << "the camera went into the ground";
    Vec3 pivot = cam.object()->position();
    float reach = Ground(g).Reach();
    EXPECT_LE(std::abs(pivot.x), reach);
    EXPECT_LE(std::abs(pivot.z), reach);
    // The pivot may sink up to 0.51 under the surface. The stricter demand above, more than 0.3
    // over the ground, is on the lens.
    EXPECT_GE(pivot.y, Ground(g).HeightAt(pivot.x, pivot.z) - 0.51f);
  }
}

TEST(CameraBounds, AHillBetweenPivotAndCameraPullsItInAndItEasesBackOut) {
  GameHarness g;
  orbit_cam& cam = Cam(g);
  ASSERT_TRUE(cam.cam);
  // The local z is negative behind the pivot, so a greater value means a shorter arm: -4 is nearer
  // than -10. The comparisons with full below rest on this.
  float full = cam.cam->local_position().z;
  // A pivot at the foot of the rim's mountains, looking in from them: the arm would end inside the slope.
  Vec3 foot{0, 0, Ground(g).Reach() - 4};
  foot.y = Ground(g).HeightAt(foot.x, foot.z) + 1;
  cam.cam_pos = foot;
  cam.object()->SetPosition(foot);
  // angle_vector times speed_rotation gives degrees, hence the division: this asks for a pitch of
  // 10 and a yaw of 180.
  cam.angle_vector = Vec3{10, 180, 0} / cam.speed_rotation;  // the camera behind the pivot, in the slope
  g.Frames(3);
  float pulled = cam.cam->local_position().z;
  EXPECT_GT(pulled, full) << "the camera stayed at its full distance inside the hill";
  EXPECT_GT(LensAboveGround(g), 0.3f);
  // Turned away from the mountains the arm has room again and grows back over a few frames.
  cam.angle_vector = Vec3{10, 0, 0} / cam.speed_rotation;
  // Just one frame, because after a longer wait an arm that jumped and one that eased out would
  // look the same.
  g.Frames(1);
  float first = cam.cam->local_position().z;
  EXPECT_GT(first, full + 0.01f) << "it jumped straight back out";
  g.Seconds(3);
  EXPECT_NEAR(cam.cam->local_position().z, full, 0.05f);
}

TEST(CameraBounds, OverTheInterfaceAndUnderADialogTheCameraDoesNothing) {
  GameHarness g;
  g.EditFirstCreation();
  orbit_cam& cam = Cam(g);
  ASSERT_TRUE(g.Press("constructor/building/objs_list/categories/cubes"));
  Vec2 list;
  // The list has to be open before its centre is taken, hence the press above. The cases below
  // hold list and g by reference and run later, in the loop.
  ASSERT_TRUE(g.ScreenCentre("constructor/building/objs_list/cubes", list));
  struct Case {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"the wheel over the catalogue",
       [&] {
         int f = g.input().frame();
         g.input().MouseMove(f, list);
         for (int i = 1; i <= 10; ++i) g.input().Wheel(f + i, 3);
         g.Frames(14);
       }},
      {"an orbit drag that starts on the catalogue",
       [&] {
         MouseDrag(g, 1, list, {0, 20}, 10);
       }},
      {"a pan drag that starts on the catalogue",
       [&] {
         MouseDrag(g, 2, list, {20, 0}, 10);
       }},
      {"an orbit drag behind the save dialog",
       [&] {
         g.ctl().SaveConstruction();
         g.Frames(1);
         MouseDrag(g, 1, {1200, 650}, {-20, -10}, 10);
         // Closes the dialog again, so that the next case and the checks off the interface find
         // the plain building screen.
         g.ctl().SaveConstructionCansel();
       }},
      {"two fingers pinching on the catalogue",
       [&] {
         int f = g.input().frame();
         g.input().TouchBegin(f, 0, list - Vec2{0, 30}).TouchBegin(f, 1, list + Vec2{0, 30});
         for (int i = 1; i <= 8; ++i)
           g.input()
               .TouchMove(f + i, 0, list - Vec2{0, 30.0f + 10 * i})
               .TouchMove(f + i, 1, list + Vec2{0, 30.0f + 10 * i});
         g.input().TouchEnd(f + 9, 0, list).TouchEnd(f + 9, 1, list);
         g.Frames(12);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A second of rest lets any camera movement still under way end, so that the values noted next
    // would hold still by themselves.
    g.Seconds(1);
    Vec3 angles = cam.angle_vector, target = cam.cam_pos;
    float zoom = cam.zoom;
    c.act();
    // Zoom and angles are compared exactly, since input that the interface takes must not touch
    // them at all. The target point is allowed a drift of 0.001.
    EXPECT_EQ(cam.zoom, zoom);
    EXPECT_EQ(cam.angle_vector.x, angles.x);
    EXPECT_EQ(cam.angle_vector.y, angles.y);
    Vec3 d = cam.cam_pos - target;
    EXPECT_LT(Dot(d, d), 1e-6f);
  }
  // Off the interface the same wheel zooms, the same drag orbits.
  float zoom = cam.zoom;
  int f = g.input().frame();
  g.input().MouseMove(f, {900, 400});
  for (int i = 1; i <= 5; ++i) g.input().Wheel(f + i, 1);
  g.Frames(8);
  // The counterpart of the cases above: without it, a camera that answered nothing anywhere would
  // pass them all.
  EXPECT_GT(cam.zoom, zoom);
  float yaw = cam.angle_vector.y;
  MouseDrag(g, 1, {900, 400}, {15, 0}, 6);
  EXPECT_NE(cam.angle_vector.y, yaw);
}

TEST(WorldEdge, ACreationDrivenAtTheRimIsTurnedBack) {
  GameHarness g;
  terrain& ground = Ground(g);
  // A heavy ball thrown hard at each side of the world, well above the mountains.
  const Vec3 ways[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  for (Vec3 way : ways) {
    Object* ball = g.scene().CreateObject("ball");
    ball->SetPosition(way * (ground.Reach() - 15) + Vec3{0, 70, 0});
    ball->AddComponent<SphereCollider>()->radius = 1;
    auto* body = ball->AddComponent<RigidBody>();
    g.Frames(1);
    // At 60 units a second the ball would cover 180 in the 3 seconds run, and it starts only 15
    // short of Reach, so something has to stop it at the edge.
    body->SetVelocity(way * 60);
    g.Seconds(3);
    Vec3 p = ball->position();
    EXPECT_LT(std::abs(p.x), ground.size / 2) << "went over the edge at " << p.x << ", " << p.z;
    EXPECT_LT(std::abs(p.z), ground.size / 2) << "went over the edge at " << p.x << ", " << p.z;
  }
}

TEST(WorldEdge, MountainsRiseAtTheRimAndShowOnTheHorizon) {
  GameHarness g;
  terrain& ground = Ground(g);
  float half = ground.size / 2;
  // The land is as it was inside; at the rim it rises high on every side.
  EXPECT_EQ(ground.HeightAt(0, 0), 0);
  // One point on each of the four edges and one corner. The Vec2's y carries the world's z, so
  // {30, half} lies on the edge at z = half.
  for (Vec2 at : {Vec2{half, 0}, Vec2{-half, 20}, Vec2{30, half}, Vec2{-40, -half}, Vec2{-half, -half}})
    EXPECT_GT(ground.HeightAt(at.x, at.y), ground.rim_height * 0.5f) << at.x << ", " << at.y;
  // Fetched after the height checks, so those still count where there is no graphics context and
  // the rest is skipped.
  GraphicsContext* gc = GraphicsContext::SharedOffscreen();
  if (!gc) GTEST_SKIP() << "no graphics context";
  // Looking level toward the rim from the middle of the land: the horizon is mountains, not sky.
  orbit_cam& cam = Cam(g);
  Vec3 at{0, 3, half - 90};
  cam.cam_pos = at;
  cam.object()->SetPosition(at);
  // With zero angles the camera looks level along positive z, from 90 units inside the edge toward
  // the ridge that is measured below.
  cam.angle_vector = Vec3{0, 0, 0};
  g.Frames(2);
  gc->MakeCurrent();
  Image image;
  ASSERT_TRUE(gc->renderer().RenderToImage(g.scene(), nullptr, Screen::width, Screen::height, false, image));
  // When the variable names a folder, a copy of the picture is left there to look at. It has no
  // part in the check, and a failed encoding is passed over.
  if (const char* dir = std::getenv("BRICKMOOR_SHOTS")) {
    std::string jpeg, error;
    fs::create_directories(dir);
    if (EncodeJpeg(image, 90, jpeg, error)) io::WriteFileAtomic(fs::path(dir) / "world_edge.jpg", jpeg);
  }
  // Along the row where the ridge stands the picture is not sky; along the top row it is.
  auto blueness = [&](int screen_y) {
    // Screen y counts up from the bottom and picture rows count down from the top, so height - 2
    // becomes row 1. The clamp keeps a point off the screen from reading outside the image.
    int row = std::clamp(image.height - 1 - screen_y, 0, image.height - 1), sum = 0;
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.At(x, row);
      // Blue less the mean of red and green: a sky pixel of (100, 150, 230) gives 105, a grey one
      // gives 0. The row's average is returned.
      sum += p[2] - (p[0] + p[1]) / 2;
    }
    return sum / image.width;
  };
  // A point 10 inside the edge at half the ground's height there, so the row compared runs through
  // the mountain's body and not along its crest.
  Vec3 ridge{0, ground.HeightAt(0, half - 10) * 0.5f, half - 10}, s;
  ASSERT_TRUE(WorldToScreenPoint(ridge, s));
  EXPECT_LT(blueness(static_cast<int>(s.y)) + 30, blueness(image.height - 2)) << "the ridge looks like the sky";
}

TEST(CreationsScreen, BackToMyCreationsBringsTheCameraOverThem) {
  GameHarness g;
  orbit_cam& cam = Cam(g);
  Vec3 start = cam.object()->position();
  Vec3 start_angles = cam.angle_vector;
  // Clear of the floating buttons.
  MouseDrag(g, 2, {900, 250}, {-40, 20}, 20);
  MouseDrag(g, 1, {900, 250}, {30, 10}, 10);
  g.Seconds(1);
  Vec3 moved = cam.object()->position() - start;
  // The camera must first have gone more than 2 units (4 squared), or the press on home would
  // prove nothing.
  ASSERT_GT(Dot(moved, moved), 4.0f);
  ASSERT_TRUE(g.Press("creations/home"));
  g.Seconds(2);
  // Over the creations again, from the starting angle.
  Vec3 mid;
  int n = 0;
  // Sums the root cubes' positions and counts them in one statement. The assertion on n below
  // guards the division that makes the sum a mean.
  for (creation* cr : g.scene().FindObjectsOfType<creation>()) mid += cr->root_cube_inst->position(), ++n;
  ASSERT_GT(n, 0);
  mid = mid / static_cast<float>(n);
  Vec3 d = cam.object()->position() - mid;
  // Squared again: the pivot has to end within about 0.7 of the middle of the creations.
  EXPECT_LT(Dot(d, d), 0.5f);
  EXPECT_NEAR(cam.angle_vector.x, start_angles.x, 1e-4f);
  EXPECT_NEAR(cam.angle_vector.y, start_angles.y, 1e-4f);
  for (creation* cr : g.scene().FindObjectsOfType<creation>()) {
    Vec3 s;
    ASSERT_TRUE(WorldToScreenPoint(cr->root_cube_inst->position(), s));
    // A point behind the camera can still be given screen coordinates, so the sign of z is what
    // shows that the creation is in front.
    EXPECT_GT(s.z, 0) << "a creation is behind the camera";
  }
}

TEST(CreationsScreen, FloatingButtonsOfCreationsCloseTogetherDoNotCoverEachOther) {
  GameHarness g;
  creation* first = g.FirstCreation();
  ASSERT_NE(first, nullptr);
  // Two more creations right beside the first one.
  Vec3 at = first->root_cube_inst->position();
  for (float dx : {1.2f, -1.0f}) {
    // A creation is made in three steps: open the placing screen, tap the ground to set the
    // preview, then confirm. The tap must come between the two calls.
    g.ctl().CreateNewCreationOpen();
    ASSERT_TRUE(g.TapWorld(at + Vec3{dx, -0.5f, 0.4f}));
    g.ctl().CreateNewCreationCreate();
    g.Frames(2);
  }
  // Looks at the first creation, so that all three stand together on the screen and their buttons
  // are forced to compete for room.
  Cam(g).ResetView(at);
  g.Seconds(2);
  std::vector<Vec2> shown;
  Vec2 size;
  for (creation_select_button* b : g.scene().FindObjectsOfType<creation_select_button>()) {
    auto* rt = b->object()->GetComponent<ui::RectTransform>();
    ASSERT_NE(rt, nullptr);
    shown.push_back(rt->anchored_position);
    // The size of the last button stands for all of them in the comparison below, which therefore
    // relies on the buttons being equally large.
    size = rt->size_delta;
  }
  ASSERT_GE(shown.size(), 3u);
  // Two buttons overlap only if they are closer than a button's size on both axes. At a size of
  // 100 by 40, centres 30 apart across and 50 apart in height are clear of each other.
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j)
      EXPECT_FALSE(std::abs(shown[i].x - shown[j].x) < size.x && std::abs(shown[i].y - shown[j].y) < size.y)
          << "buttons " << i << " and " << j << " overlap";
}

TEST(CreationsScreen, TheNewCreationsPreviewIsBroughtIntoView) {
  GameHarness g;
  ASSERT_TRUE(g.Press("creations/new"));
  // Taps the ground away from the origin, so the camera may have to move for the preview to end up
  // inside the screen.
  ASSERT_TRUE(g.TapWorld({14, 0, 9}));
  g.Seconds(2);
  Object* preview = g.ctl().creature_preview.Get();
  ASSERT_NE(preview, nullptr);
  Vec3 s;
  ASSERT_TRUE(WorldToScreenPoint(preview->position(), s));
  EXPECT_GT(s.z, 0);
  EXPECT_GT(s.x, 0);
  EXPECT_LT(s.x, Screen::width);
  EXPECT_GT(s.y, 0);
  EXPECT_LT(s.y, Screen::height);
}

// ---- questions and notices ----

creation* WithBlocks(GameHarness& g, int n) {
  constructor& c = g.ctl();
  creation* cr = g.FirstCreation();
  c.SelectCreationForEdit(cr);
  g.Frames(1);
  // Template 0 is the plain cube, the same block that the records below name.
  c.SelectObj(0);
  // Stacks n cubes at heights 1 to n over the root. The creation is not emptied first, so a
  // further call adds to what is there: 1 block and then 3 more make 4.
  for (int i = 0; i < n; ++i) {
    auto rec = std::make_shared<ConstructionBlock>();
    rec->name = NString("cube");
    rec->trs = std::make_shared<TRS>(Vec3{0, 1.0f + i, 0}, Quat::Identity(), Vec3::One());
    rec->color = std::make_shared<ObjectColor>(0.5f, 0.5f, 0.5f, 1);
    c.CreateObject(cr, rec);
  }
  g.Frames(1);
  return cr;
}

// Matches the label the player reads, not the object's own name. Rows waiting to be destroyed are
// passed over, because a list that was just refreshed can still hold its old ones. Gives nullptr
// if the list or the row is not found, so callers check before using it.
Object* RowNamed(GameHarness& g, const std::string& list, const std::string& name) {
  Object* l = g.Find(list);
  for (size_t i = 0; l && i < l->child_count(); ++i)
    if (!l->child(i)->destroy_pending() && GetUiText(l->child(i)->Find("name")) == name) return l->child(i);
  return nullptr;
}

constexpr const char* kSaves = "save_load_gui/load/window/window_frame/scroll/list";
constexpr const char* kWorlds = "save_load_gui/load_world/window/window_frame/scroll/list";

TEST(Feedback, SavingSaysSavedBrieflyAndAFailureSaysSo) {
  GameHarness g;
  WithBlocks(g, 1);
  EXPECT_EQ(GetUiText(g.Find("constructor/building/title_bar/title")), "New creation");
  ASSERT_TRUE(g.Press("constructor/building/save"));
  SetUiInputText(g.Find("save_load_gui/save/window/window_frame/name"), "Car");
  // No typing is simulated: the field's text is set and the input handler is called by hand, so
  // that both the dialog and the constructor have the name.
  g.ctl().SaveNameInput("Car");
  ASSERT_TRUE(g.Press("save_load_gui/save/window/window_frame/ok"));
  EXPECT_TRUE(g.Shown("saved_notice"));
  EXPECT_EQ(GetUiText(g.Find("constructor/building/title_bar/title")), "Car");
  // The notice has to go away by itself within 2.5 seconds, with nothing pressed.
  g.Seconds(2.5f);
  EXPECT_FALSE(g.Shown("saved_notice"));
  EXPECT_FALSE(g.Shown("save_failed"));

  // A write that fails: the failure window, no notice, the dialog still open.
  io::SetWriteFaultHook([](std::string_view step, const fs::path&) { return step == "write"; });
  ASSERT_TRUE(g.Press("constructor/building/save"));
  ASSERT_TRUE(g.Press("save_load_gui/save/window/window_frame/ok"));
  // "Car" has been saved already, so OK leads to the question about overwriting, and the write
  // that is made to fail comes only after this second OK.
  ASSERT_TRUE(g.Press("save_load_gui/save/allready/frame/ok"));
  // The hook is set for the whole process, so it has to be taken off again. Left in place it would
  // make the world save further down fail too.
  io::SetWriteFaultHook(nullptr);
  EXPECT_TRUE(g.Shown("save_failed"));
  EXPECT_FALSE(g.Shown("saved_notice"));
  ASSERT_TRUE(g.Press("save_failed/window_frame/ok"));
  EXPECT_FALSE(g.Shown("save_failed"));

  // Worlds likewise.
  g.ctl().SaveConstructionCansel();
  g.ctl().ExitFromBuilding();
  g.Frames(1);
  ASSERT_TRUE(g.Press("creations/save_world"));
  g.ctl().SaveWorldInput("Field");
  ASSERT_TRUE(g.Press("save_load_gui/save_world/window/window_frame/ok"));
  EXPECT_TRUE(g.Shown("saved_notice"));
  // Looks on disk as well, so a notice without a written file does not pass. A world lies in a
  // folder of its own name.
  EXPECT_TRUE(fs::exists(fs::path(g.ctl().save_world_folder_name) / "Field" / "Field.qmw2"));
}

TEST(Feedback, TheTitleKeepsTheNameThroughPlayAndLoading) {
  GameHarness g;
  constructor& c = g.ctl();
  creation* cr = WithBlocks(g, 1);
  c.SaveConstruction();
  c.SaveNameInput("Car");
  c.SaveConstructionOk();
  const char* title = "constructor/building/title_bar/title";
  EXPECT_EQ(GetUiText(g.Find(title)), "Car");
  // Played, left, and edited again: it is rebuilt from its record, name and all.
  ASSERT_TRUE(g.Press("constructor/building/play"));
  g.Seconds(1);
  ASSERT_TRUE(g.Press("controls/leave"));
  // Outside building mode, selecting a creation brings up the choice between editing and playing,
  // and the next press answers it.
  c.SelectCreationForEdit(cr);
  ASSERT_TRUE(g.Press("creation_edit_control/frame/edit"));
  g.Frames(3);
  EXPECT_EQ(GetUiText(g.Find(title)), "Car");
  // Another save loaded into it brings its own name.
  c.SaveConstruction();
  c.SaveNameInput("Boat");
  c.SaveConstructionOk();
  c.LoadConstructions();
  g.Frames(1);
  // LoadCreation loads at once; the question before overwriting blocks belongs to AskLoadCreation.
  // The title read "Boat" until now, so finding "Car" shows that the load changed it.
  c.LoadCreation("Car");
  g.Frames(3);
  EXPECT_EQ(GetUiText(g.Find(title)), "Car");
}

TEST(Feedback, LoadingOverBlocksAsksAndCancelKeepsThem) {
  GameHarness g;
  creation* cr = WithBlocks(g, 1);
  g.ctl().SaveConstruction();
  g.ctl().SaveNameInput("One");
  g.ctl().SaveConstructionOk();
  WithBlocks(g, 3);  // four blocks now, not saved
  ASSERT_EQ(cr->record().blocks.size(), 4u);
  ASSERT_TRUE(g.Press("constructor/building/load"));
  ASSERT_TRUE(RowNamed(g, kSaves, "One"));
  // Press goes by object names and RowNamed by label, so the path is built from the name of the
  // row it found. The assertion above keeps a missing row from being dereferenced.
  ASSERT_TRUE(g.Press(std::string(kSaves) + "/" + RowNamed(g, kSaves, "One")->name()));
  EXPECT_TRUE(g.Shown("save_load_gui/load_q"));
  ASSERT_TRUE(g.Press("save_load_gui/load_q/frame/cancel"));
  // Two frames give a load that was started in spite of the cancel the time to show in the block
  // count.
  g.Frames(2);
  EXPECT_FALSE(g.Shown("save_load_gui/load_q"));
  EXPECT_EQ(cr->record().blocks.size(), 4u);
  EXPECT_TRUE(g.Shown("save_load_gui/load/window"));

  g.ctl().AskLoadCreation("One");
  ASSERT_TRUE(g.Press("save_load_gui/load_q/frame/ok"));
  g.Frames(2);
  // Loading replaces the blocks and does not add to them: the 4 in place give way to the 1 that
  // was saved.
  EXPECT_EQ(cr->record().blocks.size(), 1u);
  EXPECT_EQ(g.mode(), "building");
}

TEST(Feedback, AnEmptyCreationLoadsWithoutAQuestion) {
  GameHarness g;
  creation* cr = WithBlocks(g, 2);
  g.ctl().SaveConstruction();
  g.ctl().SaveNameInput("Two");
  g.ctl().SaveConstructionOk();
  g.ctl().ExitFromBuilding();
  g.ctl().CreateNewCreationOpen();
  ASSERT_TRUE(g.TapWorld({12, 0, 4}));
  g.ctl().CreateNewCreationCreate();
  g.Frames(1);
  creation* fresh = nullptr;
  // The new creation is told apart by having no blocks and not being the one filled above.
  for (creation* c : g.scene().FindObjectsOfType<creation>())
    if (c != cr && c->record().blocks.empty()) fresh = c;
  ASSERT_NE(fresh, nullptr);
  g.ctl().SelectCreationForEdit(fresh);
  g.Frames(1);
  g.ctl().LoadConstructions();
  g.Frames(1);
  // The same call that asks before loading over blocks, here with a creation that has none, so it
  // goes straight on to the load.
  RowNamed(g, kSaves, "Two")->GetComponent<creation_load_button>()->AskLoad();
  g.Frames(2);
  EXPECT_FALSE(g.Shown("save_load_gui/load_q"));
  EXPECT_EQ(fresh->record().blocks.size(), 2u);
}

TEST(Feedback, DeletingASaveOrAWorldAsksFirst) {
  struct Case {
    const char* what;
    const char* list;
    // Saves under the name "Keep" and leaves the matching list open. Both functions take the
    // harness because each case runs in a new game with its own folders.
    std::function<void(GameHarness&)> save_and_list;
    std::function<fs::path(GameHarness&)> folder;
  } cases[] = {
      {"a construction", kSaves,
       [](GameHarness& g) {
         WithBlocks(g, 1);
         g.ctl().SaveConstruction();
         g.ctl().SaveNameInput("Keep");
         g.ctl().SaveConstructionOk();
         g.ctl().LoadConstructions();
       },
       [](GameHarness& g) { return fs::path(g.ctl().save_folder_name) / "Keep"; }},
      {"a world", kWorlds,
       [](GameHarness& g) {
         g.ctl().SaveWorldOpenInput();
         g.ctl().SaveWorldInput("Keep");
         g.ctl().SaveWorldHelper();
         g.ctl().LoadWorldOpenList();
       },
       [](GameHarness& g) { return fs::path(g.ctl().save_world_folder_name) / "Keep"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameHarness g;
    c.save_and_list(g);
    g.Frames(1);
    Object* row = RowNamed(g, c.list, "Keep");
    ASSERT_NE(row, nullptr);
    // Kept as a string, since the same button is pressed twice: once to cancel, and once more to
    // show that the row still works after a cancel.
    std::string row_path = std::string(c.list) + "/" + row->name() + "/delete";
    ASSERT_TRUE(g.Press(row_path));
    EXPECT_TRUE(g.Shown("save_load_gui/delete_q"));
    ASSERT_TRUE(g.Press("save_load_gui/delete_q/frame/cancel"));
    EXPECT_TRUE(fs::exists(c.folder(g)));
    EXPECT_NE(RowNamed(g, c.list, "Keep"), nullptr);
    ASSERT_TRUE(g.Press(row_path));
    ASSERT_TRUE(g.Press("save_load_gui/delete_q/frame/ok"));
    EXPECT_FALSE(fs::exists(c.folder(g)));
    // The files are gone as soon as OK is pressed, while the row is given a frame to leave the
    // list.
    g.Frames(1);
    EXPECT_EQ(RowNamed(g, c.list, "Keep"), nullptr);
  }
}

TEST(Feedback, RemovingAControlAsksFirst) {
  struct Case {
    const char* what;
    bool pc;
    const char* laid_out;  // where the remove panel lays the control out
  } cases[] = {
      {"a button on the touch screen", false, "constructor/controls/remove_button/0"},
      {"a key in the desktop's list", true, "constructor/controls/remove_button/keys_list/list/0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameHarness g;
    // Set before editing starts, because it decides how the remove panel lays the controls out: as
    // buttons on the screen or as a list of keys.
    g.ctl().is_pc_input = c.pc;
    g.EditFirstCreation();
    creation* cr = g.FirstCreation();
    auto control = std::make_shared<CustomButtonData>();
    control->pos_x = 300;
    control->pos_y = 300;
    control->keyboard_button = KeyCode::W;
    // The creation has no other controls, so this one is laid out under the name "0", which the
    // paths in the table rely on.
    cr->AddControl(control);
    ASSERT_TRUE(g.Press("constructor/building/controls"));
    ASSERT_TRUE(g.Press("constructor/controls/main/remove"));
    ASSERT_TRUE(g.Press(c.laid_out));
    EXPECT_TRUE(g.Shown("constructor/controls/remove_q"));
    EXPECT_TRUE(cr->HasControl(*control)) << "removed before the answer";
    // Under the question the panel's own buttons take no press.
    ASSERT_TRUE(g.Press("constructor/controls/remove_button/close"));
    // Press returning true does not show that the button did anything. The proof is that the
    // question is still up and the panel was not closed.
    EXPECT_TRUE(g.Shown("constructor/controls/remove_q"));
    ASSERT_TRUE(g.Press("constructor/controls/remove_q/frame/cancel"));
    EXPECT_FALSE(g.Shown("constructor/controls/remove_q"));
    EXPECT_TRUE(cr->HasControl(*control));
    EXPECT_TRUE(g.Shown(c.laid_out));
    ASSERT_TRUE(g.Press(c.laid_out));
    ASSERT_TRUE(g.Press("constructor/controls/remove_q/frame/ok"));
    EXPECT_FALSE(g.Shown("constructor/controls/remove_q"));
    EXPECT_FALSE(cr->HasControl(*control));
    // HasControl is asked by value, so the record's own list is checked too: what gets saved must
    // no longer hold the control.
    EXPECT_TRUE(cr->record().custom_buttons.empty());
    g.Frames(1);
    EXPECT_EQ(g.Find(c.laid_out), nullptr);
  }
}

TEST(Feedback, PickingACatalogueBlockMarksItsTile) {
  GameHarness g;
  g.EditFirstCreation();
  ASSERT_TRUE(g.Press("constructor/building/objs_list/categories/cubes"));
  Object* list = g.Find("constructor/building/objs_list/cubes/list");
  ASSERT_TRUE(list && list->child_count() > 1);
  std::string first = "constructor/building/objs_list/cubes/list/" + list->child(0)->name();
  Vec2 centre;
  ASSERT_TRUE(g.ScreenCentre(first, centre));
  // A point of the first tile beside its icon, and how blue it looks there.
  auto blueness = [&](const char* name) {
    Image shot;
    // The difference of two colour bytes lies between -255 and 255, so -999 cannot be a real
    // result and can stand for a missing picture.
    if (!g.Picture(name, shot)) return -999;
    // Screen points count up from the bottom, picture rows down from the top.
    const uint8_t* p = shot.At(static_cast<int>(centre.x) - 60, shot.height - 1 - static_cast<int>(centre.y));
    return static_cast<int>(p[2]) - static_cast<int>(p[0]);
  };
  // Taken before anything is picked, as the measure for both later pictures. With 10 here, the
  // picked tile must give more than 50, and less than 25 once another is picked.
  int before = blueness("catalogue_nothing_picked");
  if (before == -999) GTEST_SKIP() << "no graphics context";
  ASSERT_TRUE(g.Press(first));
  EXPECT_EQ(g.ctl().cur_obj, g.ctl().all_objs[0]);
  int picked = blueness("catalogue_cube_picked");
  EXPECT_GT(picked, before + 40) << "the picked tile looks as it did";
  // Another pick moves the mark away from it.
  g.ctl().SelectObj(list->child(1)->GetComponent<obj_select_button>()->obj_index);
  g.Frames(1);
  EXPECT_LT(blueness("catalogue_other_picked"), before + 15);
}

// ---- screens ----

TEST(SettingsWindow, OpensOverTheCreationsScreenOnly) {
  GameHarness g;
  g.EditFirstCreation();
  // The building screen's extra panel leads to the main menu, not to the settings.
  ASSERT_TRUE(g.Press("constructor/building/more"));
  EXPECT_EQ(g.Find("constructor/building/panel/settings"), nullptr);
  g.ctl().OpenSettings();  // called from anywhere else, it does nothing
  g.Frames(1);
  EXPECT_FALSE(g.Shown("settings_window"));
  EXPECT_FALSE(g.Shown("creations"));
  EXPECT_EQ(g.mode(), "building");
  // Closing settings that never opened must not bring the creations screen up over the building
  // screen.
  g.ctl().CloseSettings();
  EXPECT_FALSE(g.Shown("creations"));
  EXPECT_TRUE(g.Shown("constructor/building"));

  g.ctl().CloseAddetivePanel();
  g.ctl().ExitFromBuilding();
  g.Frames(1);
  ASSERT_TRUE(g.Press("creations/settings"));
  EXPECT_TRUE(g.Shown("settings_window"));
  EXPECT_FALSE(g.Shown("creations"));
  ASSERT_TRUE(g.Press("settings_window/close"));
  EXPECT_TRUE(g.Shown("creations"));
  EXPECT_FALSE(g.Shown("constructor"));
}

TEST(MainMenu, TheGameAsksThenLeavesForTheStartScreen) {
  GameHarness g;
  ASSERT_TRUE(g.Press("creations/main_menu"));
  ASSERT_TRUE(g.Shown("leave_q"));
  ASSERT_TRUE(g.Press("leave_q/frame/cancel"));
  EXPECT_FALSE(g.Shown("leave_q"));
  // The constructor belongs to the game scene, so finding it after a cancel shows that the game
  // was not left, and its absence below shows that it was.
  EXPECT_NE(g.scene().FindObjectOfType<constructor>(), nullptr);
  ASSERT_TRUE(g.Press("creations/main_menu"));
  ASSERT_TRUE(g.Press("leave_q/frame/ok"));
  g.Frames(3);
  EXPECT_EQ(g.scene().FindObjectOfType<constructor>(true), nullptr);
  EXPECT_NE(g.Find("lobby"), nullptr);
}

TEST(CreationsScreen, TheEditOrPlayChoiceExplainsItself) {
  GameHarness g;
  // Shows the panel directly, with no creation selected, since only its text matters here.
  constructor::Show(g.ctl().creation_edit_control_gui, true);
  g.Frames(1);
  Object* q = g.Find("creation_edit_control/frame/question");
  ASSERT_NE(q, nullptr);
  // Asks only that there is some text, so the wording and the language are free to change.
  EXPECT_FALSE(GetUiText(q).empty());
}

TEST(KeyLegend, DuringPlayEachKeyIsShownBesideWhatItWorksAndTheButtonHidesThem) {
  GameHarness g;
  constructor& c = g.ctl();
  creation* cr = WithBlocks(g, 1);
  struct Case {
    KeyCode key;
    bool swith;
    // The legend's rows are compared with this table by index, so they have to appear in the order
    // in which the controls were added.
    const char* what;
  } cases[] = {{KeyCode::W, false, "Button"}, {KeyCode::Space, true, "Switch"}, {KeyCode::Mouse0, false, "Button"}};
  for (const Case& k : cases) {
    auto d = std::make_shared<CustomButtonData>();
    d->keyboard_button = k.key;
    d->is_swith = k.swith;
    cr->AddControl(d);
  }
  // Set before play starts, because the legend belongs to the desktop. The end of the test plays
  // again with it off and expects neither the legend nor its button.
  c.is_pc_input = true;
  ASSERT_TRUE(g.Press("constructor/building/play"));
  g.Seconds(1);
  ASSERT_TRUE(g.Shown("controls/key_legend"));
  Object* legend = g.Find("controls/key_legend");
  std::vector<std::pair<std::string, std::string>> rows;
  for (size_t i = 0; i < legend->child_count(); ++i)
    if (!legend->child(i)->destroy_pending())
      rows.emplace_back(GetUiText(legend->child(i)->Find("key")), GetUiText(legend->child(i)->Find("what")));
  // Stops the test on a wrong count, since the loop below uses one index for both rows and cases.
  ASSERT_EQ(rows.size(), std::size(cases));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].first, std::string(KeyCodeName(cases[i].key)));
    EXPECT_EQ(rows[i].second, cases[i].what);
  }
  // The legend is drawn: the first key's cap is the accent colour on the screen.
  Vec2 cap;
  ASSERT_TRUE(g.ScreenCentre(std::string("controls/key_legend/") + legend->child(0)->name() + "/key", cap));
  // Seen a little to the side of the key's name, on its cap.
  cap.x -= 50;
  // Draws the scene anew on each call, so it sees the legend as it stands at that moment. It gives
  // 0 without a graphics context, which is why the calls are guarded by drawn.
  auto blue_excess = [&] {
    GraphicsContext* gc = GraphicsContext::SharedOffscreen();
    if (!gc) return 0;
    gc->MakeCurrent();
    Image image;
    if (!gc->renderer().RenderToImage(g.scene(), nullptr, Screen::width, Screen::height, true, image)) return 0;
    // Turns the row over, as screen points count from the bottom: with a height of 720, y = 700 is
    // row 19.
    const uint8_t* p = image.At(static_cast<int>(cap.x), image.height - 1 - static_cast<int>(cap.y));
    return p[2] - p[0];
  };
  bool drawn = GraphicsContext::SharedOffscreen() != nullptr;
  if (drawn) {
    EXPECT_GT(blue_excess(), 100) << "the key's cap is not seen";
  }
  ASSERT_TRUE(g.Press("controls/key_legend_toggle"));
  EXPECT_FALSE(g.Shown("controls/key_legend"));
  if (drawn) {
    // Asks the picture and not only Shown, so that a legend marked as hidden but still drawn is
    // caught.
    EXPECT_LT(blue_excess(), 100) << "the hidden legend is still seen";
  }
  ASSERT_TRUE(g.Press("controls/key_legend_toggle"));
  EXPECT_TRUE(g.Shown("controls/key_legend"));
  // Gone once play is left; a touch screen has no legend.
  ASSERT_TRUE(g.Press("controls/leave"));
  EXPECT_FALSE(g.Shown("controls/key_legend"));
  c.is_pc_input = false;
  // Starts play without the interface: ControlCreation works on cur_creation, so that has to be
  // set first.
  c.cur_creation = cr;
  c.ControlCreation();
  g.Frames(2);
  EXPECT_FALSE(g.Shown("controls/key_legend"));
  EXPECT_FALSE(g.Shown("controls/key_legend_toggle"));
}

TEST(CatalogueIcons, EveryBlockStandsOutFromItsTile) {
  GameHarness g;
  if (!GraphicsContext::SharedOffscreen()) GTEST_SKIP() << "no graphics context";
  fs::path icons = g.data_folder() / "icons";
  int seen = 0;
  std::error_code ec;
  // With the error_code overload a missing folder gives an empty loop instead of an exception, and
  // the count at the end then fails the test.
  for (const auto& entry : fs::directory_iterator(icons, ec)) {
    auto bytes = io::ReadFile(entry.path());
    ASSERT_TRUE(bytes);
    Image image;
    std::string error;
    ASSERT_TRUE(DecodeJpeg(*bytes, image, error)) << error;
    if (const char* dir = std::getenv("BRICKMOOR_SHOTS")) {
      fs::create_directories(fs::path(dir) / "icons");
      fs::copy_file(entry.path(), fs::path(dir) / "icons" / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
    }
    // The brightest and the darkest of the block's middle both stand apart from the tile's corner, so
    // that neither a dark metal block nor a pale one melts into it.
    auto luma = [&](int x, int y) {
      const uint8_t* p = image.At(x, y);
      // A weighted brightness in whole numbers: (200, 100, 50) gives (600 + 600 + 50) / 10 = 125.
      // The weights add up to 10, so the result stays within 0 to 255.
      return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
    };
    // The tile's colour is read at (2, 2), a little in from the corner, and most keeps the largest
    // difference from it found so far.
    int tile = luma(2, 2), most = 0;
    // Looks at the middle third both ways: for an image 128 high, rows 42 to 84. One pixel that
    // differs by more than 30 is enough to pass.
    for (int y = image.height / 3; y < image.height * 2 / 3; ++y)
      for (int x = image.width / 3; x < image.width * 2 / 3; ++x) most = std::max(most, std::abs(luma(x, y) - tile));
    EXPECT_GT(most, 30) << entry.path().filename() << " hardly stands out from its tile";
    ++seen;
  }
  // Without this an empty or half-filled icon folder would pass, since the checks above run once
  // for each file found.
  EXPECT_GT(seen, 30);
}

}  // namespace
}  // namespace bm
