// The game scene's start-up, modes, catalogue, settings, languages and camera, driven as a player.

#include <gtest/gtest.h>

#include <functional>

#include "editor/catalogue_buttons.h"
#include "editor/constructor.h"
#include "editor/localizator.h"
#include "editor/orbit_cam.h"
#include "editor/render_glue.h"
#include "editor/ui_glue.h"
#include "model/creation.h"
#include "model/obj_info.h"
#include "platform/io/settings.h"
#include "platform/render/render_settings.h"
#include "platform/scene/scene.h"
#include "scenarios/harness.h"

namespace bm {
namespace {

// Starts the game through GameHarness, feeds it scripted touches, mouse input and button presses,
// and checks the screens, mode, stored settings and camera that result. Tests about a restart end
// one harness, keep its data folder and hand that folder to the next through Options. Input is
// scripted against absolute frame numbers counted from input().frame() and takes effect as Frames,
// Seconds or a harness helper runs the game, so an expectation has to follow enough frames to
// cover the script. Settings and localizator are reached through static accessors rather than
// through the harness.
TEST(StartUp, RatingPromptOnTheFourthStartOnly) {
  std::filesystem::path data;
  for (int start = 1; start <= 5; ++start) {
    GameHarness::Options o;
    // The folder is read back after each start and given to the next, so the five starts share one
    // settings store and their count goes on instead of beginning again at 1.
    o.data_folder = data;
    GameHarness g(o);
    data = g.data_folder();
    EXPECT_EQ(g.Shown("rate_game"), start == 4) << "start " << start;
    // A kept folder outlives its harness. The fifth start has no successor, so it does not ask for
    // that.
    if (start < 5) g.KeepDataFolder();
  }
}

// A later start stores its count at once but writes the file only a little into the game (a write
// syncs the disk while the player waits), or as the game scene ends if that comes first.
TEST(StartUp, TheStartCountIsWrittenUnderWayOrWhenTheGameEndsNotWhileItStarts) {
  std::filesystem::path data;
  {
    GameHarness g;
    data = g.data_folder();
    g.KeepDataFolder();
  }
  const std::filesystem::path file = data / "settings.json";
  // Opens a fresh Settings on the file at each call, so it reports what is on disk and not what
  // Settings::Get() holds in memory. During the second start the two differ: 2 in memory, 1 in the
  // file.
  auto written_count = [&] { return Settings(file).GetInt("Rate", 0); };
  ASSERT_EQ(written_count(), 1);
  GameHarness::Options o;
  o.data_folder = data;
  {
    GameHarness g(o);
    g.KeepDataFolder();
    EXPECT_EQ(Settings::Get().GetInt("Rate", 0), 2);
    EXPECT_EQ(written_count(), 1) << "the settings file was written while the game started";
    // The late write has to have happened within 3.1 seconds of play. Lengthening the game's delay
    // beyond that makes the next line fail.
    g.Seconds(3.1f);
    EXPECT_EQ(written_count(), 2);
  }
  {
    GameHarness g(o);  // left within its first seconds
    g.KeepDataFolder();
    // This third start leaves the file at 2 while it runs. The count of 3 is checked after the
    // block, because it is the end of the harness that brings the write about.
    EXPECT_EQ(written_count(), 2);
  }
  EXPECT_EQ(written_count(), 3);
  // Every harness here was told to keep the folder, so the test removes it itself. The error_code
  // overload keeps a failed removal from throwing.
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
}

TEST(StartUp, FirstStartSettingsAndTheirDefaults) {
  GameHarness g;
  Settings& st = Settings::Get();
  EXPECT_TRUE(GetUiToggle(g.Find("settings_window/music")));
  EXPECT_TRUE(GetUiToggle(g.Find("settings_window/autosave")));
  EXPECT_TRUE(st.HasKey("Autosave"));
  // The fallback passed is 0, so reading 1 shows that the start stored the value rather than
  // leaving it to a default.
  EXPECT_EQ(st.GetInt("Autosave", 0), 1);
  EXPECT_FALSE(g.Shown("fps"));
  EXPECT_FALSE(GetUiToggle(g.Find("settings_window/night")));
  EXPECT_FALSE(g.scene().Service<RenderSettings>().night());
  EXPECT_EQ(g.mode(), "wait");
  EXPECT_TRUE(g.Shown("creations"));
}

TEST(StartUp, MusicOffAndNightSurviveARestart) {
  // Declared outside the block so that the path outlives the first harness, which must have ended,
  // and so have saved its settings, before the second one starts on the folder.
  std::filesystem::path data;
  {
    GameHarness g;
    data = g.data_folder();
    g.KeepDataFolder();
    ASSERT_TRUE(g.Press("creations/settings"));
    EXPECT_TRUE(g.Shown("settings_window"));
    ASSERT_TRUE(g.Press("settings_window/music"));
    ASSERT_TRUE(g.Press("settings_window/night"));
    EXPECT_FALSE(GetUiToggle(g.Find("settings_window/music")));
    EXPECT_TRUE(g.scene().Service<RenderSettings>().night());
  }
  GameHarness::Options o;
  o.data_folder = data;
  GameHarness g(o);
  EXPECT_FALSE(GetUiToggle(g.Find("settings_window/music")));
  EXPECT_TRUE(GetUiToggle(g.Find("settings_window/night")));
  EXPECT_TRUE(g.scene().Service<RenderSettings>().night());
}

TEST(StartUp, StoredNightIsAppliedAtTheEndOfTheFirstFrame) {
  std::filesystem::path data;
  {
    GameHarness g;
    data = g.data_folder();
    g.KeepDataFolder();
    // Stored directly, without the settings window, so the second start has only the file to learn
    // it from.
    Settings::Get().SetInt("Night", 1);
    Settings::Get().Save();
  }
  GameHarness::Options o;
  o.data_folder = data;
  // No frames are run on start-up, which lets the test look at the state before the first frame.
  // With the usual start the stored night would already be applied, as the restart test above
  // shows.
  o.start_frames = 0;
  GameHarness g(o);
  EXPECT_FALSE(g.scene().Service<RenderSettings>().night());
  g.Frames(1);
  EXPECT_TRUE(g.scene().Service<RenderSettings>().night());
  EXPECT_TRUE(GetUiToggle(g.Find("settings_window/night")));
}

TEST(Modes, InWaitNothingReachesTheScene) {
  GameHarness g;
  ASSERT_EQ(g.mode(), "wait");
  creation* cr = g.FirstCreation();
  ASSERT_NE(cr, nullptr);
  // Nearly the same spot that the building-mode tests tap, 0.52 above the root cube's position,
  // where a tap starts a placement. Here the mode alone has to stop it.
  g.TapWorld(cr->root_cube_inst->position() + Vec3{0, 0.55f, 0});
  EXPECT_FALSE(g.ctl().object_preview);
  EXPECT_EQ(g.mode(), "wait");
}

TEST(Modes, TouchesThatAreNotTaps) {
  GameHarness::Options o;
  o.touch = true;
  GameHarness g(o);
  g.EditFirstCreation();
  ASSERT_EQ(g.mode(), "building");
  Vec3 top = g.FirstCreation()->root_cube_inst->position() + Vec3{0, 0.52f, 0};
  Vec3 s;
  ASSERT_TRUE(WorldToScreenPoint(top, s));
  // The gestures that are no taps leave the mode at building, so one harness serves them all. The
  // real tap comes last because it changes the mode.
  Vec2 p{s.x, s.y};

  // A finger that moved is a drag of the camera, not a tap.
  int f = g.input().frame();
  // Events are placed on absolute frames, so f is read anew before each gesture, and the frames
  // run afterwards must reach past its last event: a drag of 4 frames fits within the 7.
  g.input().Drag(f, 0, p, p + Vec2{80, 0}, 4);
  g.Frames(7);
  EXPECT_EQ(g.mode(), "building");
  // Two fingers are a pinch.
  f = g.input().frame();
  g.input()
      .TouchBegin(f, 0, p)
      .TouchBegin(f, 1, p + Vec2{200, 0})
      .TouchEnd(f + 1, 0, p)
      .TouchEnd(f + 1, 1, p + Vec2{200, 0});
  g.Frames(3);
  EXPECT_EQ(g.mode(), "building");
  // A tap ending over a panel belongs to the panel.
  Vec2 panel;
  ASSERT_TRUE(g.ScreenCentre("constructor/building/objs_list", panel));
  f = g.input().frame();
  g.input().TouchBegin(f, 0, panel).TouchEnd(f + 1, 0, panel);
  g.Frames(3);
  EXPECT_EQ(g.mode(), "building");
  // A plain tap on the anchor starts a placement.
  g.TapScreen(p);
  EXPECT_EQ(g.mode(), "modify_preview");
}

// Only a finger that went down and up without moving is a tap: every gesture here ends on an anchor
// of the creation, where a tap starts a placement.
TEST(Modes, OnlyAStillFingerIsATap) {
  struct Case {
    const char* name;
    std::function<void(InputScript&, int, Vec2)> script;  // from frame f, ending on the anchor at p
    bool tap;
  };
  const Vec2 aside{90, 0};
  const Case gestures[] = {
      {"a tap", [](InputScript& in, int f, Vec2 p) { in.TouchBegin(f, 0, p).TouchEnd(f + 1, 0, p); }, true},
      {"a long press", [](InputScript& in, int f, Vec2 p) { in.TouchBegin(f, 0, p).TouchEnd(f + 20, 0, p); }, true},
      {"a drag onto the anchor", [&](InputScript& in, int f, Vec2 p) { in.Drag(f, 0, p + aside, p, 4); }, false},
      {"a drag away and back",
       [&](InputScript& in, int f, Vec2 p) {
         // The finger goes down and up at the same point, so the distance between the two is 0.
         // Only a rule that remembers the movement in between can tell this from a tap.
         in.TouchBegin(f, 0, p).TouchMove(f + 1, 0, p + aside).TouchMove(f + 2, 0, p).TouchEnd(f + 3, 0, p);
       },
       false},
      {"a drag that ends where it began after a pause",
       [&](InputScript& in, int f, Vec2 p) {
         // The last movement is on f + 2 and the lift on f + 12. A rule that looked only at the
         // latest frames would see a still finger and take this for a tap.
         in.TouchBegin(f, 0, p).TouchMove(f + 1, 0, p + aside).TouchMove(f + 2, 0, p).TouchEnd(f + 12, 0, p);
       },
       false},
      {"a second finger",
       [&](InputScript& in, int f, Vec2 p) {
         // Neither finger moves and both lift on the next frame, so the number of fingers is all
         // that rules out a tap.
         in.TouchBegin(f, 0, p).TouchBegin(f, 1, p + aside).TouchEnd(f + 1, 0, p).TouchEnd(f + 1, 1, p + aside);
       },
       false},
  };
  for (const Case& gesture : gestures) {
    SCOPED_TRACE(gesture.name);
    GameHarness::Options o;
    o.touch = true;
    // Each gesture gets a new game, since one that counts as a tap leaves building mode and would
    // spoil the next case.
    GameHarness g(o);
    g.EditFirstCreation();
    ASSERT_EQ(g.mode(), "building");
    // The camera stays put, so the anchor stays under the finger whatever the gesture.
    g.ctl().cam_control->set_enabled(false);
    Vec3 s;
    ASSERT_TRUE(WorldToScreenPoint(g.FirstCreation()->root_cube_inst->position() + Vec3{0, 0.52f, 0}, s));
    gesture.script(g.input(), g.input().frame(), {s.x, s.y});
    // Runs past the script's last event, whatever its length: a tap lifted on f + 1 gets 3 frames,
    // the long press lifted on f + 20 gets 22.
    g.Frames(g.input().last_frame() - g.input().frame() + 2);
    EXPECT_EQ(g.mode(), gesture.tap ? "modify_preview" : "building");
  }
}

TEST(Catalogue, CategoriesShowTheirListAndTheBackButton) {
  GameHarness g;
  g.EditFirstCreation();
  EXPECT_TRUE(g.Shown("constructor/building/objs_list/categories"));
  EXPECT_FALSE(g.Shown("constructor/building/objs_list/back"));
  ASSERT_TRUE(g.Press("constructor/building/objs_list/categories/cubes"));
  g.Frames(2);
  EXPECT_EQ(g.ctl().cur_category, 1);
  EXPECT_TRUE(g.Shown("constructor/building/objs_list/cubes"));
  EXPECT_FALSE(g.Shown("constructor/building/objs_list/categories"));
  EXPECT_TRUE(g.Shown("constructor/building/objs_list/back"));
  // The entries carry the current language's block names.
  Object* list = g.Find("constructor/building/objs_list/cubes/list");
  ASSERT_NE(list, nullptr);
  EXPECT_GE(list->child_count(), 8u);
  ASSERT_TRUE(g.Press("constructor/building/objs_list/back"));
  g.Frames(2);
  EXPECT_TRUE(g.Shown("constructor/building/objs_list/categories"));
  EXPECT_FALSE(g.Shown("constructor/building/objs_list/back"));
}

TEST(Catalogue, TemplateZeroIsThePlainCubeAndAnEntrySelects) {
  GameHarness g;
  constructor& c = g.ctl();
  ASSERT_FALSE(c.all_objs.empty());
  EXPECT_EQ(c.all_objs[0]->name(), "cube");
  for (Object* t : c.all_objs) EXPECT_NE(t->GetComponent<obj_info>(), nullptr) << t->name();
  // SelectObj takes an index into all_objs, the same numbering that a catalogue button carries in
  // obj_index.
  c.SelectObj(3);
  EXPECT_EQ(c.cur_obj, c.all_objs[3]);
}

TEST(Catalogue, HiddenBlockAppearsOnceFoundAndStaysAfterARestart) {
  // Finds the entry by its template's name through obj_index, not by its label, so the language
  // does not matter. It reads active_self because the building screen need not be open. A missing
  // entry is recorded as a failure, or else the first EXPECT_FALSE would pass with no entry there
  // at all.
  auto entry_shown = [](GameHarness& g) {
    Object* list = g.Find("constructor/building/objs_list/cubes/list");
    constructor& c = g.ctl();
    for (size_t i = 0; list && i < list->child_count(); ++i) {
      Object* e = list->child(i);
      auto* b = e->GetComponent<obj_select_button>();
      if (b && c.all_objs[b->obj_index]->name() == "gold_cube") return e->active_self();
    }
    ADD_FAILURE() << "no entry for the hidden block";
    return false;
  };
  std::filesystem::path data;
  {
    GameHarness g;
    data = g.data_folder();
    g.KeepDataFolder();
    EXPECT_FALSE(entry_shown(g));
    g.ctl().UnlockHiddenObject("no_such_block");
    // An unknown name must leave no trace in the settings. For a real block the key is "hiden_"
    // followed by the template's name.
    EXPECT_FALSE(Settings::Get().HasKey("hiden_no_such_block"));
    g.ctl().UnlockHiddenObject("gold_cube");
    EXPECT_TRUE(entry_shown(g));
    EXPECT_EQ(Settings::Get().GetInt("hiden_gold_cube", 0), 1);
  }
  GameHarness::Options o;
  o.data_folder = data;
  GameHarness g(o);
  EXPECT_TRUE(entry_shown(g));
}

TEST(Languages, AChangeRefreshesShownLabelsAtOnceAndHiddenOnesWhenShown) {
  GameHarness g;
  ASSERT_TRUE(localizator::instance);
  // Set first so that the test does not depend on the language the game starts in.
  localizator::instance->SetLanguage("English");
  g.Frames(1);
  // A path that finds nothing gives "?", so the expectation fails with a readable value instead of
  // dereferencing null.
  auto text_of = [&](const std::string& path) {
    Object* o = g.Find(path);
    return o ? GetUiText(o) : std::string("?");
  };
  EXPECT_EQ(text_of("creations/title_bar/title"), "Creations");
  localizator::instance->SetLanguage("German");
  g.Frames(1);
  EXPECT_EQ(text_of("creations/title_bar/title"), "Kreationen");
  // The settings window was hidden during the change; it shows the new language when opened.
  ASSERT_TRUE(g.Press("creations/settings"));
  EXPECT_EQ(text_of("settings_window/title"), "Einstellungen");
  EXPECT_EQ(Settings::Get().GetString("SelectedLanguage"), "German");
}

// The catalogue entry of the template of that name in `list` ("cubes", "wheels" ...), or nullptr.
Object* CatalogueEntry(GameHarness& g, const std::string& list, const std::string& block) {
  // A list that is not found also ends in nullptr, since the loop tests l, and children without an
  // obj_select_button are passed over.
  Object* l = g.Find("constructor/building/objs_list/" + list + "/list");
  for (size_t i = 0; l && i < l->child_count(); ++i)
    if (auto* b = l->child(i)->GetComponent<obj_select_button>())
      if (g.ctl().all_objs[b->obj_index]->name() == block) return l->child(i);
  return nullptr;
}

TEST(Languages, AChangeDuringTheGameRenamesTheBlocksAtOnce) {
  GameHarness g;
  localizator::instance->SetLanguage("English");
  g.EditFirstCreation();
  ASSERT_TRUE(g.Press("constructor/building/objs_list/categories/cubes"));
  g.Frames(2);
  Object* cube = CatalogueEntry(g, "cubes", "cube");
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(GetUiText(cube->Find("name")), "Cube");
  // Changed from the language window while the list is on screen.
  Object* german = nullptr;
  for (LanguageButton* b : g.scene().FindObjectsOfType<LanguageButton>(true))
    if (b->selectedLanguage == "German") german = b->object();
  ASSERT_NE(german, nullptr);
  // Called on the button directly rather than pressed, so the language window need not be open.
  german->GetComponent<LanguageButton>()->SetLanguage();
  g.Frames(1);
  // The same entry object is held throughout the test, so the new name has to be written into the
  // existing entry and not into a rebuilt one.
  EXPECT_EQ(GetUiText(cube->Find("name")), "Würfel");
  // A list that was hidden during the change shows the new names too.
  ASSERT_TRUE(g.Press("constructor/building/objs_list/back"));
  g.Frames(2);
  localizator::instance->SetLanguage("English");
  ASSERT_TRUE(g.Press("constructor/building/objs_list/categories/cubes"));
  g.Frames(2);
  EXPECT_EQ(GetUiText(cube->Find("name")), "Cube");
}

TEST(Camera, PitchStaysWithinItsLimitAndZoomNeverPassesThePivot) {
  GameHarness g;
  orbit_cam* cam = g.scene().FindObjectOfType<orbit_cam>();
  ASSERT_NE(cam, nullptr);
  // A long upward drag with the mouse's orbit button, then a lot of wheel zoom in.
  int f = g.input().frame();
  g.input().MouseMove(f, {640, 200}).MouseDown(f + 1, 1);
  // Moves y by 20 a frame, from 200 to 1380. The button is released on f + 63 and the wheel turns
  // from f + 64 to f + 103, all within the 110 frames run below.
  for (int i = 0; i < 60; ++i) g.input().MouseMove(f + 2 + i, {640, 200.0f + 20 * i});
  g.input().MouseUp(f + 63, 1);
  for (int i = 0; i < 40; ++i) g.input().Wheel(f + 64 + i, 5);
  g.Frames(110);
  EXPECT_LE(std::abs(cam->angle_vector.x), cam->max_x * cam->speed_rotation + 1e-3f);
  ASSERT_TRUE(cam->cam);
  // The camera hangs behind its pivot at a negative local z, so 0 is the pivot itself and a
  // positive value would lie beyond it.
  EXPECT_LE(cam->cam->local_position().z, 0.0f);
}

TEST(Camera, PinchingNeverMovesTheCameraPastThePivot) {
  GameHarness::Options o;
  o.touch = true;
  GameHarness g(o);
  orbit_cam* cam = g.scene().FindObjectOfType<orbit_cam>();
  ASSERT_TRUE(cam && cam->cam);
  // Fingers pinching apart again and again: zoom in as far as it goes.
  for (int round = 0; round < 6; ++round) {
    int f = g.input().frame();
    Vec2 c{640, 360};
    // The fingers start 40 apart and each moves 30 a frame for 10 frames, ending 640 apart. They
    // lift on f + 11, inside the 13 frames run.
    g.input().TouchBegin(f, 0, c - Vec2{20, 0}).TouchBegin(f, 1, c + Vec2{20, 0});
    for (int i = 1; i <= 10; ++i)
      g.input().TouchMove(f + i, 0, c - Vec2{20.0f + 30 * i, 0}).TouchMove(f + i, 1, c + Vec2{20.0f + 30 * i, 0});
    g.input().TouchEnd(f + 11, 0, c - Vec2{320, 0}).TouchEnd(f + 11, 1, c + Vec2{320, 0});
    g.Frames(13);
    ASSERT_LE(cam->cam->local_position().z, 0.0f) << "round " << round;
  }
}

TEST(Camera, FollowingResetsPanningEveryPhysicsStep) {
  GameHarness g;
  orbit_cam* cam = g.scene().FindObjectOfType<orbit_cam>();
  creation* cr = g.FirstCreation();
  ASSERT_TRUE(cam && cr);
  cam->SetFolow(cr->root_cube_inst.Get(), true);
  // Panning with the middle button while following.
  int f = g.input().frame();
  g.input().MouseMove(f, {640, 360}).MouseDown(f + 1, 2);
  for (int i = 0; i < 20; ++i) g.input().MouseMove(f + 2 + i, {640.0f + 15 * i, 360});
  g.input().MouseUp(f + 22, 2);
  g.Frames(24);
  Vec3 d = cam->cam_pos - cr->root_cube_inst->position();
  // The length is squared: 1e-6 means that the target lies within 0.001 of the cube. The check for
  // free panning below wants more than 0.01.
  EXPECT_LT(Dot(d, d), 1e-6f);
  // Without following, the same pan moves the target point.
  cam->SetFolow(nullptr, false);
  Vec3 before = cam->cam_pos;
  f = g.input().frame();
  g.input().MouseMove(f, {640, 360}).MouseDown(f + 1, 2);
  for (int i = 0; i < 20; ++i) g.input().MouseMove(f + 2 + i, {640.0f + 15 * i, 360});
  g.input().MouseUp(f + 22, 2);
  g.Frames(24);
  d = cam->cam_pos - before;
  EXPECT_GT(Dot(d, d), 1e-4f);
}

}  // namespace
}  // namespace bm
