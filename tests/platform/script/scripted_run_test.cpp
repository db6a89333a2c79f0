// Scripted runs: what a script may say, and a run played against a small interface and camera, frame by
// frame as the game's loops ask for it.

#include "platform/script/scripted_run.h"

#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_fixture.h"

namespace bm {
namespace {

using Kind = ScriptStep::Kind;
using Next = ScriptedRun::Next;

TEST(Script, StepsAreReadWithTheirArguments) {
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(
      ParseScript("# a visit\n"
                  "until lobby/main/play\n"
                  "  press lobby/main/play   # the menu's play\n"
                  "\n"
                  "until constructor/creations 50\n"
                  "click-world creation/root_cube 0 0.52 -1e-1\n"
                  "frames 120\n"
                  "picture editor\n"
                  "measure editor_2 30\n",
                  steps, error))
      << error;
  // Nine lines give seven steps, since the comment line and the blank line yield none.
  ASSERT_EQ(steps.size(), 7u);
  EXPECT_EQ(steps[0].kind, Kind::Until);
  EXPECT_EQ(steps[0].count, 600) << "until waits 600 frames unless told";
  EXPECT_EQ(steps[1].kind, Kind::Press);
  EXPECT_EQ(steps[1].path, "lobby/main/play");
  // Line numbers count every line of the text: the opening comment is 1 and the first until is 2.
  // The indentation and the trailing comment are not part of the path.
  EXPECT_EQ(steps[1].line, 3);
  EXPECT_EQ(steps[2].count, 50);
  EXPECT_EQ(steps[3].kind, Kind::ClickWorld);
  EXPECT_FLOAT_EQ(steps[3].offset.y, 0.52f);
  EXPECT_FLOAT_EQ(steps[3].offset.z, -0.1f);
  EXPECT_EQ(steps[4].count, 120);
  EXPECT_EQ(steps[5].kind, Kind::Picture);
  EXPECT_EQ(steps[5].path, "editor");
  EXPECT_EQ(steps[6].kind, Kind::Measure);
  EXPECT_EQ(steps[6].count, 30);
}

TEST(Script, LinesThatAreNoStepAreRefusedByNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Counts must be whole positive numbers with nothing after them, and 100001 is already too
  // large. Picture names may not contain path parts. Missing, surplus and unreadable arguments all
  // get the usage line of their step.
  const Case cases[] = {
      {"jump 3", "line 1: unknown step \"jump\""},
      {"frames 2\nframes", "line 2: expected: frames COUNT"},
      {"frames 0", "line 1: expected: frames COUNT"},
      {"frames -4", "line 1: expected: frames COUNT"},
      {"frames 12x", "line 1: expected: frames COUNT"},
      {"frames 100001", "line 1: expected: frames COUNT"},
      {"until", "line 1: expected: until PATH [FRAMES]"},
      {"until a/b 0", "line 1: expected: until PATH [FRAMES]"},
      {"press a b", "line 1: expected: press PATH"},
      {"click-world a 0 1", "line 1: expected: click-world PATH DX DY DZ"},
      {"click-world a 0 1 z", "line 1: expected: click-world PATH DX DY DZ"},
      {"picture ../../home/x", "line 1: expected: picture NAME"},
      {"picture a/b", "line 1: expected: picture NAME"},
      {"measure editor", "line 1: expected: measure NAME FRAMES"},
  };
  for (const auto& c : cases) {
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_FALSE(ParseScript(c.text, steps, error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    // The case "frames 2\nframes" has a good first line, so an empty list shows that steps read
    // before the error are not handed out.
    EXPECT_TRUE(steps.empty()) << c.text;
  }
}

TEST(Script, OnlyPlainNamesNameAScript) {
  // These are refused for their form, with a different message from the one a well-formed name
  // without a script gets below.
  for (const char* name : {"", "../smoke", "a/b", "smoke.txt", "/etc/passwd", "a b"}) {
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_FALSE(LoadScript(name, steps, error)) << name;
    EXPECT_NE(error.find("is not a script name"), std::string::npos) << name << " -> " << error;
  }
  EXPECT_FALSE(IsScriptName(std::string(65, 'a')));
  EXPECT_TRUE(IsScriptName("smoke_2-b"));
  std::vector<ScriptStep> steps;
  std::string error;
  EXPECT_FALSE(LoadScript("no-such-script", steps, error));
  EXPECT_NE(error.find("no script"), std::string::npos) << error;
}

// A 640x360 interface with a button that shows a panel, and a camera looking along +z at a cube.
class Run : public ui::test::UiTest {
 protected:
  // Sets up what the scripts act on and counts the effects. The panel starts hidden and only a
  // click on open shows it, which gives until something to wait for.
  Run() : UiTest(640, 360) {
    open = AddButton(Box("open", {-200, 100}, {120, 60}));
    panel = Box("panel", {0, 0}, {100, 100});
    panel->SetActive(false);
    open->clicked_fn = [this] {
      ++clicks;
      panel->SetActive(true);
    };
    Object* cam = app.scene().CreateObject("camera");
    cam->set_tag("MainCamera");
    cam->AddComponent<Camera>();
    cam->SetPosition({0, 0, -10});
    app.scene().CreateObject("cube")->SetPosition({0, 0, 0});
    // Stands in for the app's own input and counts its calls, so a test can tell whether the
    // script or the app is supplying input.
    app.poll_input = [this] { ++own_polls; };
    // Runs after input is read in a frame and notes where the pointer is when button 0 goes down.
    app.after_input.push_back([this](Scene&) {
      if (Input::GetMouseButtonDown(0)) downs.push_back(Input::mouse_position());
    });
  }

  /// Plays `text` as a loop does; the answers in order (frames as 'F').
  std::string Play(const char* text) {
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_TRUE(ParseScript(text, steps, error)) << error;
    // The run is kept in a member so that tests can ask for its error, name and frame counts after
    // Play returns.
    run = std::make_unique<ScriptedRun>(app, std::move(steps));
    std::string answers;
    // The cap ends a script that never finishes; the answers then lack a closing D or X.
    for (int i = 0; i < 10000; ++i) {
      Next n = run->Advance();
      // The letter is picked by the numeric value of Next, so the string must keep the order of
      // its enumerators: frame, picture, start and end of a measurement, done, failed.
      answers += "FPSEDX"[static_cast<int>(n)];
      // Only a Frame answer moves the app on. The others are handled between frames and cost none.
      if (n == Next::Frame) app.Frame(1.0f / 60);
      if (n == Next::Done || n == Next::Failed) break;
    }
    return answers;
  }

  ui::Button* open;
  Object* panel;
  int clicks = 0, own_polls = 0;
  std::vector<Vec3> downs;
  std::unique_ptr<ScriptedRun> run;
};

TEST_F(Run, PicturesAndMeasuresComeBetweenTheFramesWhereTheyAreWritten) {
  // FF is the first step, P the picture, S FFF E the measurement, F the last frame and D the end.
  // That makes 2 + 3 + 1 = 6 frames, of which 3 are measured.
  EXPECT_EQ(Play("frames 2\npicture a\nmeasure m 3\nframes 1\n"), "FFPSFFFEFD");
  EXPECT_EQ(run->measured_frames(), 3);
  EXPECT_EQ(run->name(), "m");
  EXPECT_EQ(run->frames(), 6);
  EXPECT_EQ(app.clock().frame_count, 6u);
}

TEST_F(Run, APressClicksTheCentreOfTheElementOnceAndUntilWaitsForWhatItOpens) {
  EXPECT_EQ(Play("until panel 3\n"), "FFFX") << "the panel is hidden until the button is pressed";
  EXPECT_NE(run->error().find("line 1: panel was not shown within 3 frames"), std::string::npos) << run->error();
  Play("press open\nuntil panel 1\npicture shown\n");
  EXPECT_EQ(run->error(), "");
  EXPECT_EQ(clicks, 1);
  ASSERT_EQ(downs.size(), 1u);
  // The bounds rule out the middle of the screen, (320, 180), so a click that merely landed there
  // could not pass the comparisons that follow.
  const Vec2 centre = Centre(open->object());  // left of and above the screen's centre
  EXPECT_LT(centre.x, 300);
  EXPECT_GT(centre.y, 200);
  EXPECT_NEAR(downs[0].x, centre.x, 0.5);
  EXPECT_NEAR(downs[0].y, centre.y, 0.5);
  EXPECT_EQ(run->name(), "shown");
}

// With a 640x360 screen the cube's own position appears at (320, 180). Raising the point by 1
// leaves x alone and increases y, as screen y grows upwards; a lower bound is enough because the
// exact height depends on the camera's projection.
TEST_F(Run, AClickOnTheWorldLandsWhereTheCameraSeesThePoint) {
  // The cube is straight ahead: the centre of the screen; a point above it, higher up the screen.
  Play("click-world cube 0 0 0\nclick-world cube 0 1 0\n");
  EXPECT_EQ(run->error(), "");
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_NEAR(downs[0].x, 320, 0.5);
  EXPECT_NEAR(downs[0].y, 180, 0.5);
  EXPECT_NEAR(downs[1].x, 320, 0.5);
  EXPECT_GT(downs[1].y, 190);
}

TEST_F(Run, WhatIsNotOnTheScreenFailsTheRunAndTheInputIsGivenBack) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The offset is added to the object's position: the cube at z = 0 with -20 gives z = -20, which
  // is 10 behind the camera at z = -10.
  const Case cases[] = {
      {"frames 1\npress panel\n", "line 2: panel is not on the screen"},  // hidden
      {"press nowhere\n", "line 1: nowhere is not on the screen"},
      {"click-world cube 0 0 -20\n", "line 1: cube is not on the screen"},  // behind the camera
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Play(c.text).back(), 'X') << c.text;
    EXPECT_NE(run->error().find(c.error), std::string::npos) << c.text << " -> " << run->error();
    EXPECT_EQ(run->Advance(), Next::Failed) << "a failed run stays failed";
  }
  // The first case plays a frame before it fails, so the count had a chance to rise.
  EXPECT_EQ(own_polls, 0) << "the script's input replaces the app's while it plays";
  // The last failed run still exists in the member, so polling comes back when a run fails, not
  // when it is destroyed.
  app.Frame(1.0f / 60);
  EXPECT_EQ(own_polls, 1) << "the app's own input polling is back";
  EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace bm
