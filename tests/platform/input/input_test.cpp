/*
 * Feeds touches, keys, mouse and text in by hand and checks what Input reports in that frame and
 * after the next frame boundary. The pattern is to feed, read, call NextFrame and read again,
 * since phases, edges, deltas and text belong to a single frame while held keys and the pointer
 * position carry over. The input state is shared by the whole process, so the fixture resets it
 * around each test. The script tests instead play an InputScript through the App loop, with a
 * component noting what the game would see.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/app/app.h"
#include "platform/input/input_feed.h"
#include "platform/input/input_script.h"
#include "platform/input/sdl_input.h"

namespace bm {
namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { InputReset(); }
  void TearDown() override { InputReset(); }
  // A frame boundary as the game loop makes it.
  void NextFrame() { InputBeginFrame(); }
};

// Follows one finger from touch to lift; the position and delta checks depend on the steps before
// them, so the order matters.
TEST_F(InputTest, TouchGoesThroughItsPhasesOverFrames) {
  InputFeedTouch(3, TouchPhase::Began, {100, 200});
  ASSERT_EQ(Input::touch_count(), 1);
  Touch t = Input::GetTouch(0);
  EXPECT_EQ(t.finger_id, 3);
  EXPECT_EQ(t.phase, TouchPhase::Began);
  EXPECT_EQ(t.position, Vec2(100, 200));
  EXPECT_EQ(t.delta_position, Vec2(0, 0));

  // Nothing is fed here: Began lasts one frame, and a finger that stays down without moving turns
  // Stationary by itself.
  NextFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

  NextFrame();
  // Two moves within a frame add up: (10, -5) and then (5, -5) give a delta of (15, -10), while
  // the position is simply the latest.
  InputFeedTouch(3, TouchPhase::Moved, {110, 195});
  InputFeedTouch(3, TouchPhase::Moved, {115, 190});
  t = Input::GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Moved);
  EXPECT_EQ(t.position, Vec2(115, 190));
  EXPECT_EQ(t.delta_position, Vec2(15, -10));  // the whole frame's movement

  NextFrame();
  t = Input::GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Stationary);
  EXPECT_EQ(t.delta_position, Vec2(0, 0));

  // A move to the same place is no movement.
  InputFeedTouch(3, TouchPhase::Moved, {115, 190});
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

  // The lift may carry movement of its own: from x = 115 to 120 gives a delta of 5 together with
  // the Ended phase.
  InputFeedTouch(3, TouchPhase::Ended, {120, 190});
  t = Input::GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Ended);
  EXPECT_EQ(t.delta_position, Vec2(5, 0));

  // A lifted finger stays readable for the frame in which it ended and leaves the list at the next
  // boundary.
  NextFrame();
  EXPECT_EQ(Input::touch_count(), 0);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);  // out of range: a default touch
}

// A touch shows one phase at a time, so a lift in the same frame as the press is held back until
// the next frame. Otherwise the game would miss the Began.
TEST_F(InputTest, TapWithinOneFrameIsSeenAsBeganThenEnded) {
  InputFeedTouch(0, TouchPhase::Began, {50, 50});
  InputFeedTouch(0, TouchPhase::Ended, {50, 50});
  ASSERT_EQ(Input::touch_count(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  NextFrame();
  ASSERT_EQ(Input::touch_count(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  NextFrame();
  EXPECT_EQ(Input::touch_count(), 0);

  // Cancelled the same way.
  InputFeedTouch(0, TouchPhase::Began, {50, 50});
  InputFeedTouch(0, TouchPhase::Canceled, {50, 50});
  NextFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
}

// The opposite order to a tap: the frame goes on showing the old touch as Ended at its old place,
// and the new touch with the same finger id waits for the next frame.
TEST_F(InputTest, FingerThatTouchesAgainInTheFrameItLiftedStartsAfresh) {
  InputFeedTouch(0, TouchPhase::Began, {10, 10});
  NextFrame();
  InputFeedTouch(0, TouchPhase::Ended, {10, 10});
  InputFeedTouch(0, TouchPhase::Began, {300, 300});
  InputFeedTouch(0, TouchPhase::Moved, {310, 300});
  ASSERT_EQ(Input::touch_count(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(10, 10));
  NextFrame();
  ASSERT_EQ(Input::touch_count(), 1);
  // The move fed while the new touch was waiting is folded into it, so it begins at (310, 300),
  // not at (300, 300), and no separate Moved is needed.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(310, 300));
}

// Only Began adds a finger. A Moved or Ended for an id that is not down must not make a touch
// appear.
TEST_F(InputTest, SeveralFingersKeepTheirOrderAndUnknownFingersAreIgnored) {
  InputFeedTouch(0, TouchPhase::Began, {10, 10});
  InputFeedTouch(1, TouchPhase::Began, {20, 20});
  InputFeedTouch(7, TouchPhase::Moved, {99, 99});  // never touched
  InputFeedTouch(8, TouchPhase::Ended, {99, 99});
  ASSERT_EQ(Input::touch_count(), 2);
  EXPECT_EQ(Input::touches()[0].finger_id, 0);
  EXPECT_EQ(Input::touches()[1].finger_id, 1);
  NextFrame();
  InputFeedTouch(0, TouchPhase::Ended, {10, 10});
  NextFrame();
  // Finger 1 has moved up to index 0. An index is just a place in the list, so code that follows a
  // finger over frames has to go by finger_id.
  ASSERT_EQ(Input::touch_count(), 1);
  EXPECT_EQ(Input::GetTouch(0).finger_id, 1);
}

TEST_F(InputTest, KeysAndButtonsAreDownHeldAndUp) {
  InputFeedKey(KeyCode::Space, true);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(Input::GetKey(KeyCode::Space));
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Space));
  EXPECT_TRUE(Input::any_key_down());
  NextFrame();
  InputFeedKey(KeyCode::Space, true);  // still held: not a new press
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(Input::GetKey(KeyCode::Space));
  EXPECT_FALSE(Input::any_key_down());
  EXPECT_TRUE(Input::any_key());
  NextFrame();
  InputFeedKey(KeyCode::Space, false);
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
  NextFrame();
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Space));
  EXPECT_FALSE(Input::any_key());

  // Press and release inside one frame: both edges are seen.
  InputFeedMouseButton(1, true);
  InputFeedMouseButton(1, false);
  // The down and up edges are kept apart from the held state, so both are true here while the
  // button itself reads as released.
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_TRUE(Input::GetMouseButtonUp(1));
  EXPECT_FALSE(Input::GetMouseButton(1));
  // Mouse buttons are keys Mouse0..Mouse6 too.
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Mouse1));
  // Button 6 is the highest one there is; 7 below is the first out of range.
  InputFeedMouseButton(6, true);
  EXPECT_TRUE(Input::GetKey(KeyCode::Mouse6));
  // Out-of-range buttons and codes are no keys.
  InputFeedMouseButton(7, true);
  InputFeedKey(static_cast<KeyCode>(100000), true);
  EXPECT_FALSE(Input::GetMouseButton(7));
  EXPECT_FALSE(Input::GetMouseButton(-1));
  EXPECT_FALSE(Input::GetKey(static_cast<KeyCode>(100000)));
}

TEST_F(InputTest, MouseMovementAxesAndWheelArePerFrame) {
  // Sets the starting point and closes the frame, so the deltas below count from (100, 100) and
  // not from wherever the pointer was before.
  InputFeedMouseMove({100, 100});
  NextFrame();
  InputFeedMouseMove({110, 96});
  InputFeedMouseMove({130, 90});
  // Wheel steps add up within a frame, 1 + 2 = 3, and the axis reports a tenth of that, 0.3.
  InputFeedMouseWheel({0, 1});
  InputFeedMouseWheel({0, 2});
  EXPECT_EQ(Input::mouse_position().x, 130);
  EXPECT_EQ(Input::mouse_position().y, 90);
  EXPECT_EQ(Input::mouse_position().z, 0);
  // The axes hold the movement of the whole frame: 130 - 100 = 30 across and 90 - 100 = -10 down
  // the second coordinate, times the scale.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 30 * Input::mouse_axis_scale());
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -10 * Input::mouse_axis_scale());
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.3f);
  EXPECT_EQ(Input::mouse_scroll_delta(), Vec2(0, 3));
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0);
  NextFrame();
  EXPECT_EQ(Input::GetAxis("Mouse X"), 0);
  EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0);
  EXPECT_EQ(Input::mouse_position().x, 130);  // the pointer stays where it is
}

TEST_F(InputTest, TypedTextLastsOneFrame) {
  // Pieces fed in one frame are joined in the order they came, and characters of more than one
  // byte must survive that.
  InputFeedText("Сто");
  InputFeedText("ok");
  EXPECT_EQ(Input::input_string(), "Стоok");
  NextFrame();
  EXPECT_EQ(Input::input_string(), "");
}

TEST_F(InputTest, TouchesBecomeMouseEventsOnlyWhenAskedTo) {
  EXPECT_FALSE(Input::simulate_mouse_with_touches());
  InputFeedTouch(0, TouchPhase::Began, {40, 60});
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mouse_position().x, 0);
  InputFeedTouch(0, TouchPhase::Ended, {40, 60});
  // Two boundaries are needed: the first shows the held-back Ended, the second removes the finger,
  // so the next part starts with no touch.
  NextFrame();
  NextFrame();

  Input::set_simulate_mouse_with_touches(true);
  InputFeedTouch(4, TouchPhase::Began, {40, 60});
  InputFeedTouch(5, TouchPhase::Began, {400, 600});  // only the first finger drives the pointer
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mouse_position().x, 40);
  NextFrame();
  InputFeedTouch(4, TouchPhase::Ended, {50, 60});
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

// A component that records what the game would read each frame.
class InputReader : public Component {
 public:
  // What one frame showed. The touches are copied, because the live list changes at the next
  // frame.
  struct Seen {
    std::vector<Touch> touches;
    bool click = false, space_down = false, space_held = false;
    float wheel = 0;
    std::string text;
  };
  // Update adds one entry per frame, so the index is the frame number counted from 0, the same
  // count the script uses.
  std::vector<Seen> frames;
  void Update(float) override {
    Seen s;
    s.touches = Input::touches();
    s.click = Input::GetMouseButtonDown(0);
    s.space_down = Input::GetKeyDown(KeyCode::Space);
    s.space_held = Input::GetKey(KeyCode::Space);
    s.wheel = Input::mouse_scroll_delta().y;
    s.text = Input::input_string();
    frames.push_back(s);
  }
};

TEST(InputScriptTest, DrivesTheGameThroughTheAppLoop) {
  App app;
  auto* reader = app.scene().CreateObject("reader")->AddComponent<InputReader>();
  InputScript script;
  // The timeline: the tap begins in frame 1 and ends in 2. The drag begins in 4, moves by (30, 60)
  // / 3 = (10, 20) in each of frames 5 to 7 and ends in 8. The click is in 10, the key and wheel
  // in 12, the text in 13.
  script.Tap(1, {200, 300})
      .Drag(4, 2, {0, 0}, {30, 60}, 3)
      .Click(10, {5, 6})
      .KeyPress(12, KeyCode::Space)
      .Wheel(12, -1)
      .Text(13, "hi");
  // Attached before the loop runs. Events for a frame must arrive before that frame's Update, or
  // the entries below would be one frame late.
  script.Attach(app);
  EXPECT_EQ(script.last_frame(), 13);
  // Frames 0 to 14, one more than the script uses, so that the text can be seen to go away.
  app.RunFrames(15, 0.02f);
  EXPECT_TRUE(script.done());
  const auto& f = reader->frames;
  // Stops the test if frames are missing, since the checks below index up to 14 without a bounds
  // check.
  ASSERT_EQ(f.size(), 15u);

  EXPECT_TRUE(f[0].touches.empty());
  ASSERT_EQ(f[1].touches.size(), 1u);
  EXPECT_EQ(f[1].touches[0].phase, TouchPhase::Began);
  ASSERT_EQ(f[2].touches.size(), 1u);
  EXPECT_EQ(f[2].touches[0].phase, TouchPhase::Ended);
  EXPECT_TRUE(f[3].touches.empty());

  // The drag: began, three moves of (10, 20), ended.
  EXPECT_EQ(f[4].touches.at(0).phase, TouchPhase::Began);
  for (int i = 5; i <= 7; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(f[i].touches.size(), 1u);
    EXPECT_EQ(f[i].touches[0].finger_id, 2);
    EXPECT_EQ(f[i].touches[0].phase, TouchPhase::Moved);
    EXPECT_NEAR(f[i].touches[0].delta_position.x, 10, 1e-4);
    EXPECT_NEAR(f[i].touches[0].delta_position.y, 20, 1e-4);
    EXPECT_NEAR(f[i].touches[0].delta_time, 0.02f, 1e-4);
  }
  EXPECT_EQ(f[8].touches.at(0).phase, TouchPhase::Ended);
  // The last move already reached the end point, so lifting there adds no movement.
  EXPECT_EQ(f[8].touches.at(0).delta_position, Vec2(0, 0));

  EXPECT_TRUE(f[10].click);
  EXPECT_FALSE(f[11].click);
  EXPECT_TRUE(f[12].space_down && f[12].space_held);
  EXPECT_EQ(f[12].wheel, -1);
  // KeyPress holds the key for one frame: down in 12, released by 13.
  EXPECT_FALSE(f[13].space_held);
  EXPECT_EQ(f[13].text, "hi");
  EXPECT_EQ(f[14].text, "");
}

TEST(InputScriptTest, ANewAppStartsWithNothingHeld) {
  {
    App app;
    InputScript script;
    // The key and the finger are pressed and not released by the script, so both are still down
    // when this app goes out of scope.
    script.KeyDown(0, KeyCode::A).TouchBegin(0, 0, {1, 1});
    script.Attach(app);
    app.Frame(0.02f);
    EXPECT_TRUE(Input::GetKey(KeyCode::A));
  }
  // This test has no fixture to reset the input, so the change from one app to the next must
  // itself clear what was held.
  App next;
  EXPECT_FALSE(Input::GetKey(KeyCode::A));
  EXPECT_EQ(Input::touch_count(), 0);
}

}  // namespace
}  // namespace bm
