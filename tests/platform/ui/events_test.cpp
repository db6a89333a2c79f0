// Pointers routed to elements: the topmost target wins, hidden and non-target graphics are passed over,
// clicks versus drags, press and release with two fingers, sliders, toggles, input fields, the
// pointer-over-interface test.

#include <string>
#include <vector>

#include "platform/ui/ui_fixture.h"

namespace bm::ui::test {

// Each test builds a small canvas of 1920 × 1080, where one unit is one pixel and the centre is
// (960, 540), then plays an InputScript whose steps are tied to frame numbers. Widgets report
// through callbacks into local counters or lists, which are compared once the script has run.
// State that holds only in mid-gesture is read by Call steps inside the script, or by running the
// frames in two parts. Callbacks capture locals by reference, so those locals must outlive the
// frames that are played. Siblings added later lie on top, so the order in which a test builds its
// objects matters.
class Events : public UiTest {};

TEST_F(Events, OverlappingPairOnlyTheTopOneIsClicked) {
  // Centred at x = 1010 and 300 wide, this button spans 860 to 1160, while the one below spans 810
  // to 1110. They share 860 to 1110, and x = 820 of the second tap falls only in the lower one.
  Button* below = AddButton(Box("below", {0, 0}, {300, 300}));
  Button* above = AddButton(Box("above", {50, 0}, {300, 300}));
  int below_clicks = 0, above_clicks = 0;
  below->clicked_fn = [&] { ++below_clicks; };
  above->clicked_fn = [&] { ++above_clicks; };
  InputScript s;
  s.Tap(0, {960, 540});        // both cover it: the later sibling is on top
  s.Tap(3, {960 - 140, 540});  // only the lower one
  Play(s);
  EXPECT_EQ(above_clicks, 1);
  EXPECT_EQ(below_clicks, 1);
}

TEST_F(Events, InactiveAndNonTargetGraphicsAreSkipped) {
  Button* below = AddButton(Box("below", {0, 0}, {300, 300}));
  Object* hidden = Box("hidden", {0, 0}, {300, 300});
  Button* hidden_button = AddButton(hidden);
  hidden->SetActive(false);
  // The label and the glass are added after the button and cover it fully, so the click arrives
  // only if both are passed over. Either one taking pointers would leave clicks at 0.
  Object* label = Box("label", {0, 0}, {300, 300});
  label->AddComponent<Text>()->text = "over the button";  // texts take no pointers by default
  Object* glass = Box("glass", {0, 0}, {300, 300});
  glass->AddComponent<Image>()->raycast_target = false;
  int clicks = 0, hidden_clicks = 0;
  below->clicked_fn = [&] { ++clicks; };
  hidden_button->clicked_fn = [&] { ++hidden_clicks; };
  InputScript s;
  s.Click(0, {960, 540});
  Play(s);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(hidden_clicks, 0);
}

TEST_F(Events, HiddenScreenReceivesNothingAndIsNotVisible) {
  Object* screen = app.scene().CreateObject("settings", canvas_obj);  // a plain group fills the canvas
  Object* close = Box("close", {0, 0}, {200, 100}, screen);
  int clicks = 0;
  AddButton(close)->clicked_fn = [&] { ++clicks; };
  EXPECT_TRUE(IsVisible(close));
  // Switching off the parent alone must be enough: the close button's own active flag is not
  // touched, yet it stops being visible, clickable and drawn.
  screen->SetActive(false);
  EXPECT_FALSE(IsVisible(close));
  InputScript s;
  s.Tap(0, {960, 540});
  Play(s);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(PointerOverUi(0));
  EXPECT_TRUE(app.scene().Service<DrawList2D>().quads.empty()) << "nothing of it is drawn";
}

TEST_F(Events, ACanvasOfHigherSortOrderIsOnTop) {
  Object* top_root = app.scene().CreateObject("popup canvas");
  top_root->AddComponent<Canvas>()->sort_order = 5;
  // The popup's button is created before the lower one, so the order of the buttons would favour
  // the wrong one. The canvas's sort order of 5 has to decide.
  Button* top = AddButton(Box("top", {0, 0}, {300, 300}, top_root));
  Button* lower = AddButton(Box("lower", {0, 0}, {300, 300}));
  int top_clicks = 0, lower_clicks = 0;
  top->clicked_fn = [&] { ++top_clicks; };
  lower->clicked_fn = [&] { ++lower_clicks; };
  InputScript s;
  s.Tap(0, {960, 540});
  Play(s);
  EXPECT_EQ(top_clicks, 1);
  EXPECT_EQ(lower_clicks, 0);
}

TEST_F(Events, TouchEndingOutsideTheButtonDoesNotClick) {
  Button* b = AddButton(Box("b", {0, 0}, {200, 200}));
  std::vector<std::string> seen;
  b->clicked_fn = [&] { seen.push_back("click"); };
  b->pressed_fn = [&] { seen.push_back("press"); };
  b->released_fn = [&] { seen.push_back("release"); };
  InputScript s;
  // The button spans x from 860 to 1060, so the finger goes down inside and comes up at 1400,
  // outside. The release is still reported, which lets code that reacts to a press end its action,
  // but no click follows.
  s.Drag(0, 0, {960, 540}, {1400, 540}, 4);
  Play(s);
  EXPECT_EQ(seen, (std::vector<std::string>{"press", "release"}));
  seen.clear();
  // Moving a little and coming back is still a click.
  InputScript again;
  again.TouchBegin(0, 0, {960, 540}).TouchMove(1, 0, {990, 540}).TouchEnd(2, 0, {970, 540});
  Play(again);
  // The order is part of the contract: the release is reported before the click.
  EXPECT_EQ(seen, (std::vector<std::string>{"press", "release", "click"}));
}

TEST_F(Events, PressAndReleaseWithTwoFingers) {
  Button* left = AddButton(Box("left", {-400, 0}, {200, 200}));
  Button* right = AddButton(Box("right", {400, 0}, {200, 200}));
  std::vector<std::string> seen;
  left->pressed_fn = [&] { seen.push_back("left down"); };
  left->released_fn = [&] { seen.push_back("left up"); };
  right->pressed_fn = [&] { seen.push_back("right down"); };
  right->released_fn = [&] { seen.push_back("right up"); };
  InputScript s;
  s.TouchBegin(0, 0, {560, 540});
  s.TouchBegin(2, 1, {1360, 540});
  s.TouchEnd(4, 0, {560, 540});
  s.TouchEnd(6, 1, {1360, 540});
  // The step runs ahead of the interface's pass for frame 4, so the first finger's lift in that
  // same frame has not been handled yet and both buttons still count as pressed.
  s.Call(4, [&] {
    EXPECT_TRUE(left->pressed());
    EXPECT_TRUE(right->pressed());
  });
  // Attached by hand instead of through Play, because the fingers must be examined while both are
  // down. Three frames cover frames 0 to 2, and the second finger lands in frame 2; the next six
  // cover frames 3 to 8 with both lifts.
  s.Attach(app);
  app.RunFrames(3, 0.02f);
  EXPECT_TRUE(PointerOverUi(0));
  EXPECT_TRUE(PointerOverUi(1));
  app.RunFrames(6, 0.02f);
  EXPECT_EQ(seen, (std::vector<std::string>{"left down", "right down", "left up", "right up"}));
  EXPECT_FALSE(left->pressed());
}

TEST_F(Events, ADragInAListCancelsTheRowButtonsClickButReleasesIt) {
  Object* view = Box("view", {0, 0}, {400, 400});
  view->AddComponent<Image>();
  auto* scroll = view->AddComponent<ScrollRect>();
  // The content hangs from the view's top edge and is as wide as the view. The fitter takes its
  // height from the rows, ten of 100 units, which leaves 1000 - 400 = 600 units to scroll, more
  // than the 200 dragged below.
  Object* content = Rect("content", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0}, view);
  content->AddComponent<VerticalLayoutGroup>();
  content->AddComponent<ContentSizeFitter>();
  scroll->content = content->GetComponent<RectTransform>();
  // Without inertia the list rests where the finger left it, which the exact offset of 200 and the
  // later tap on row 4 rely on.
  scroll->inertia = false;
  std::vector<std::string> seen;
  for (int i = 0; i < 10; ++i) {
    Object* row = Rect("row", {0, 1}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {400, 100}, content);
    Button* b = AddButton(row);
    // The row number is captured by value because the loop variable is gone by the time the script
    // runs; the list is shared by reference.
    b->clicked_fn = [&seen, i] { seen.push_back("click " + std::to_string(i)); };
    b->released_fn = [&seen, i] { seen.push_back("release " + std::to_string(i)); };
  }
  InputScript s;
  s.Drag(0, 0, {960, 540}, {960, 740}, 5);  // drag the list up 200 units
  Play(s);
  // The view spans y from 340 to 740, so rows 1 and 2 meet at the centre, y = 540, and row 2 takes
  // the press. Once the drag belongs to the list, that row gets its release but no click.
  EXPECT_EQ(seen, (std::vector<std::string>{"release 2"}));  // row 2 is under the view's centre at first
  EXPECT_NEAR(content->GetComponent<RectTransform>()->anchored_position.y, 200, 1e-3f);
  seen.clear();
  InputScript tap;
  tap.Tap(0, {960, 540});  // now row 4 is at the centre
  Play(tap);
  EXPECT_EQ(seen, (std::vector<std::string>{"release 4", "click 4"}));
}

TEST_F(Events, DisabledButtonTakesNoEventsButBlocksWhatIsBelow) {
  Button* below = AddButton(Box("below", {0, 0}, {300, 300}));
  Button* off = AddButton(Box("off", {0, 0}, {300, 300}));
  // A button that is not interactable remains a pointer target. It swallows the tap instead of
  // letting it fall through to the active button underneath.
  off->interactable = false;
  int below_clicks = 0, off_clicks = 0;
  below->clicked_fn = [&] { ++below_clicks; };
  off->clicked_fn = [&] { ++off_clicks; };
  InputScript s;
  s.Tap(0, {960, 540});
  // Call steps run before the interface's pass of their frame: they see the frame before.
  s.Call(1, [&] { EXPECT_TRUE(PointerOverUi(0)); });
  Play(s);
  EXPECT_EQ(off_clicks, 0);
  EXPECT_EQ(below_clicks, 0);
}

TEST_F(Events, PointerOverInterfaceIsTrueOverAPanelAndFalseOverTheView) {
  // Anchored along the left edge with a height of 0 added to the stretch, the panel covers x from
  // 0 to 400 over the full height of the screen.
  Object* panel = Rect("panel", {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {400, 0});
  panel->AddComponent<Image>();
  // Call steps run before the interface's pass of their frame: each checks the frame before.
  InputScript s;
  s.MouseMove(0, {100, 500});
  // The mouse goes by pointer number -1; fingers go by the numbers given to TouchBegin.
  s.Call(1, [&] { EXPECT_TRUE(PointerOverUi(-1)); });
  s.MouseMove(1, {1000, 500});
  s.Call(2, [&] { EXPECT_FALSE(PointerOverUi(-1)); });
  s.TouchBegin(2, 3, {200, 200});
  s.Call(3, [&] {
    EXPECT_TRUE(PointerOverUi(3));
    EXPECT_FALSE(PointerOverUi(4)) << "a finger that is not down";
  });
  s.TouchMove(3, 3, {1200, 200});
  s.Call(4, [&] { EXPECT_FALSE(PointerOverUi(3)) << "a panel takes no presses, so it holds no finger"; });
  s.TouchEnd(4, 3, {1200, 200});
  // This finger starts over the view and never touches the panel, so it must not count as over the
  // interface even while it is down.
  s.TouchBegin(6, 5, {1500, 500});
  s.Call(7, [&] { EXPECT_FALSE(PointerOverUi(5)); });
  Play(s);
}

TEST_F(Events, FingerSlidingOffASliderLeavesTheInterfaceButKeepsTheDrag) {
  Object* o = Box("slider", {0, 0}, {400, 40});
  o->AddComponent<Image>();
  auto* slider = o->AddComponent<Slider>();
  InputScript s;
  s.TouchBegin(0, 0, {960, 540});
  s.Call(1, [&] { EXPECT_TRUE(PointerOverUi(0)); });
  // The slider spans 760 to 1160 across and 520 to 560 up, so y = 900 is far above it. Only x
  // matters to the value: (1110 - 760) / 400 = 0.875.
  s.TouchMove(1, 0, {1110, 900});
  s.Call(2, [&] { EXPECT_FALSE(PointerOverUi(0)) << "over the view now"; });
  s.TouchEnd(3, 0, {1110, 900});
  Play(s);
  EXPECT_NEAR(slider->value, 0.875f, 1e-4f) << "the slider followed the finger outside its rectangle";
}

struct SliderCase {
  SliderDirection direction;
  Vec2 from, to;  // pixels, the slider spans 860..1060 × 340..740
  // Given on the slider's own scale of 0 to 10, not as a fraction of its length.
  float expect;
};

// The parameter comes in through WithParamInterface because Events already derives from
// ::testing::Test; TestWithParam would bring in a second copy of that base.
class SliderDrag : public Events, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(SliderDrag, MovesTheValueInItsDirection) {
  const SliderCase& c = GetParam();
  Object* o = Box("slider", {0, 0}, {200, 400});
  o->AddComponent<Image>();
  Object* fill = Rect("fill", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, o);
  fill->AddComponent<Image>();
  auto* slider = o->AddComponent<Slider>();
  slider->direction = c.direction;
  slider->min_value = 0;
  slider->max_value = 10;
  // The slider shows its value by moving the anchors of this rectangle, which starts out stretched
  // over the whole slider. The end of the test reads those anchors back.
  slider->fill_rect = fill->GetComponent<RectTransform>();
  std::vector<float> changes;
  slider->changed_fn = [&](float v) { changes.push_back(v); };
  InputScript s;
  s.Drag(0, 0, c.from, c.to, 4);
  Play(s);
  EXPECT_NEAR(slider->value, c.expect, 1e-3f);
  // Calling back() on an empty vector is undefined, so the test must stop here if nothing was
  // reported.
  ASSERT_FALSE(changes.empty());
  EXPECT_NEAR(changes.back(), c.expect, 1e-3f);
  if (slider->vertical()) {
    // The fill grows from the end where the value is smallest. At 7.5 of 10, bottom to top puts
    // its upper anchor at 0.75, while top to bottom hangs it from the top and puts its lower
    // anchor at 1 - 0.75 = 0.25.
    float n = c.direction == SliderDirection::BottomToTop ? c.expect / 10 : 1 - c.expect / 10;
    auto* f = fill->GetComponent<RectTransform>();
    EXPECT_NEAR(c.direction == SliderDirection::BottomToTop ? f->anchor_max.y : f->anchor_min.y, n, 1e-4f);
  }
}

// Each 7.5 is three quarters of the way from the low end: (640 - 340) / 400 upwards, (740 - 440) /
// 400 downwards, (1010 - 860) / 200 to the right and (1060 - 910) / 200 to the left. The second
// case ends at y = 100, below the slider, and is held at 0.
INSTANTIATE_TEST_SUITE_P(Directions, SliderDrag,
                         ::testing::Values(SliderCase{SliderDirection::BottomToTop, {960, 360}, {960, 640}, 7.5f},
                                           SliderCase{SliderDirection::BottomToTop, {960, 700}, {960, 100}, 0},
                                           SliderCase{SliderDirection::TopToBottom, {960, 700}, {960, 440}, 7.5f},
                                           SliderCase{SliderDirection::LeftToRight, {900, 540}, {1010, 540}, 7.5f},
                                           SliderCase{SliderDirection::RightToLeft, {1050, 540}, {910, 540}, 7.5f}));

TEST_F(Events, SliderWholeNumbersAndSetWithoutNotify) {
  Slider* s = Box("s", {0, 0}, {200, 40})->AddComponent<Slider>();
  s->max_value = 4;
  s->whole_numbers = true;
  int calls = 0;
  s->changed_fn = [&](float) { ++calls; };
  s->Set(2.6f);
  EXPECT_EQ(s->value, 3);
  // 9 is above the maximum, so the value is held at 4 without a report. The only call counted is
  // therefore the one for 2.6, which was rounded to 3.
  s->SetValueWithoutNotify(9);
  EXPECT_EQ(s->value, 4);
  s->Set(4);
  EXPECT_EQ(calls, 1) << "setting the same value again reports nothing";
}

TEST_F(Events, ToggleClickNotifiesAndSetWithoutNotifyDoesNot) {
  Object* o = Box("toggle", {0, 0}, {100, 100});
  o->AddComponent<Image>();
  Object* check = Box("check", {0, 0}, {60, 60}, o);
  auto* mark = check->AddComponent<Image>();
  auto* t = o->AddComponent<Toggle>();
  t->graphic_on = mark;
  std::vector<bool> changes;
  t->changed_fn = [&](bool on) { changes.push_back(on); };
  InputScript s;
  s.Tap(0, {960, 540});
  Play(s);
  EXPECT_TRUE(t->is_on);
  EXPECT_TRUE(mark->enabled());
  t->SetIsOnWithoutNotify(false);
  app.Frame(0.02f);
  EXPECT_FALSE(mark->enabled()) << "the check mark follows the state";
  // The second argument says whether to notify. Of the four changes made here only the tap (on)
  // and the last Set (off) are reported, hence the list of true and false.
  t->Set(true, false);
  t->Set(false, true);
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(Events, TogglesOfAGroupAreExclusive) {
  auto* group = canvas_obj->AddComponent<ToggleGroup>();
  Toggle* a = Box("a", {-200, 0}, {100, 100})->AddComponent<Toggle>();
  Toggle* b = Box("b", {200, 0}, {100, 100})->AddComponent<Toggle>();
  a->object()->AddComponent<Image>();
  b->object()->AddComponent<Image>();
  a->group = group;
  b->group = group;
  a->Set(true);
  InputScript s;
  s.Tap(0, {1160, 540});  // b
  // The first tap turns b on and a off through their shared group. The second would turn a lone
  // toggle off, but the group keeps its last one on.
  s.Tap(3, {1160, 540});  // b again: the only one on stays on
  Play(s);
  EXPECT_FALSE(a->is_on);
  EXPECT_TRUE(b->is_on);
}

TEST_F(Events, InputFieldTakesTypedUtf8AndBackspace) {
  Object* o = Box("name", {0, 0}, {600, 80});
  o->AddComponent<Image>();
  Object* label = Box("text", {0, 0}, {580, 70}, o);
  auto* text = label->AddComponent<Text>();
  Object* hint = Box("placeholder", {0, 0}, {580, 70}, o);
  auto* placeholder = hint->AddComponent<Text>();
  placeholder->text = "name";
  auto* field = o->AddComponent<InputField>();
  field->text_component = text;
  field->placeholder = placeholder;
  // The limit counts characters, not bytes: the final text has 8 characters but takes 16 bytes in
  // UTF-8.
  field->character_limit = 8;
  std::vector<std::string> changes, ends;
  field->changed_fn = [&](const std::string& t) { changes.push_back(t); };
  field->end_edit_fn = [&](const std::string& t) { ends.push_back(t); };
  InputScript s;
  s.Text(0, "ignored");  // not focused yet
  s.Tap(1, {960, 540});
  s.Text(3, "Машина");
  // Each backspace removes a whole two-byte letter. Both arrive in one step and give a single
  // change report, from six letters straight to four.
  s.Text(4, "\b\b");
  s.Text(5, "ΩΩΩΩΩ");  // only four fit
  // A newline is not inserted: it ends the edit, reports the text once and drops the focus, so the
  // text of the next step goes nowhere.
  s.Text(6, "\n");
  s.Text(7, "after");
  Play(s);
  EXPECT_EQ(field->text, "МашиΩΩΩΩ");
  EXPECT_EQ(text->text, field->text);
  EXPECT_FALSE(placeholder->enabled());
  EXPECT_EQ(changes, (std::vector<std::string>{"Машина", "Маши", "МашиΩΩΩΩ"}));
  EXPECT_EQ(ends, (std::vector<std::string>{"МашиΩΩΩΩ"}));
  EXPECT_FALSE(field->focused());
}

TEST_F(Events, InputFieldEndsTheEditWhenSomethingElseIsPressed) {
  Object* o = Box("field", {0, 200}, {600, 80});
  o->AddComponent<Image>();
  auto* field = o->AddComponent<InputField>();
  int ends = 0;
  field->end_edit_fn = [&](const std::string&) { ++ends; };
  AddButton(Box("ok", {0, -200}, {200, 100}));
  InputScript s;
  // The field lies around y = 740 and the button around y = 340. Pressing the button ends the edit
  // without a newline, and as a button does not take the text focus, nothing is focused
  // afterwards.
  s.Tap(0, {960, 740}).Text(2, "ab").Tap(3, {960, 340});
  Play(s);
  EXPECT_EQ(field->text, "ab");
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(ui().focused(), nullptr);
}

TEST_F(Events, ShadeBlocksEverythingBelow) {
  int clicks = 0;
  AddButton(Box("b", {0, 0}, {200, 200}))->clicked_fn = [&] { ++clicks; };
  Object* shade = app.scene().CreateObject("wait", canvas_obj);
  shade->AddComponent<Shade>();
  InputScript s;
  // The second tap is in the corner, well away from the button: the shade fills the whole canvas
  // though it was given no size here. The Call step in frame 3 sees that finger from frame 2.
  s.Tap(0, {960, 540}).Tap(2, {5, 5});
  s.Call(3, [&] { EXPECT_TRUE(PointerOverUi(0)); });
  Play(s);
  EXPECT_EQ(clicks, 0);
}

TEST_F(Events, CanvasGroupThatDoesNotBlockLetsPointersThrough) {
  int clicks = 0;
  AddButton(Box("b", {0, 0}, {200, 200}))->clicked_fn = [&] { ++clicks; };
  Object* overlay = Box("overlay", {0, 0}, {400, 400});
  // The overlay is above the button and has an image that would take the tap; the group's flag
  // alone lets it through.
  overlay->AddComponent<CanvasGroup>()->blocks_raycasts = false;
  overlay->AddComponent<Image>();
  InputScript s;
  s.Tap(0, {960, 540});
  Play(s);
  EXPECT_EQ(clicks, 1);
}

}  // namespace bm::ui::test

namespace bm::ui::test {

TEST_F(Events, ACanvasKeptAcrossASceneLoadStillTakesPointers) {
  canvas_obj->set_dont_destroy_on_load(true);
  int clicks = 0;
  AddButton(Box("b", {0, 0}, {200, 200}))->clicked_fn = [&] { ++clicks; };
  app.ResetScene("next");
  // The pointer must be the very same object, not a rebuilt one, because the canvas was marked to
  // be kept before the reset. Its button comes along as a child, and the callback set before the
  // load still works.
  ASSERT_EQ(app.scene().Find("canvas"), canvas_obj);
  InputScript s;
  s.Tap(0, {960, 540});
  Play(s);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(app.scene().Service<DrawList2D>().quads.empty());
}

}  // namespace bm::ui::test
