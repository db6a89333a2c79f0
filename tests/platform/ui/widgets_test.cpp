// Widgets read from scene files with their events bound to operations of other objects; texts laid out
// from UTF-8 in three scripts; lists of rows in scroll views; what the draw list receives.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/io/files.h"
#include "platform/io/image.h"
#include "platform/io/log.h"
#include "platform/render/graphics_context.h"
#include "platform/render/renderer.h"
#include "platform/scene/registry.h"
#include "platform/scene/template.h"
#include "platform/ui/ui_fixture.h"

namespace bm::ui::test {

/// Receives the operations the interface's events call.
class ui_probe : public Component {
 public:
  // One entry for each call, in order, with the operation's name and its argument, so a test can
  // check the order and the values together.
  std::vector<std::string> calls;
  void OpenCategory(int i) { calls.push_back("OpenCategory " + std::to_string(i)); }
  void SetMusic(bool on) { calls.push_back(std::string("SetMusic ") + (on ? "on" : "off")); }
  // std::to_string prints six decimals, so the expected strings are built with the same call
  // instead of being typed by hand.
  void SetBrightness(float v) { calls.push_back("SetBrightness " + std::to_string(v)); }
  void Rename(std::string s) { calls.push_back("Rename " + s); }
  void Press() { calls.push_back("Press"); }
  void Release() { calls.push_back("Release"); }
};

// Scene files refer to components and operations by name, so the probe has to be registered before
// a file that mentions it can be read.
BM_REGISTER(ui_test_probe) {
  RegisterComponent<ui_probe>("ui_probe")
      .Operation("OpenCategory", &ui_probe::OpenCategory)
      .Operation("SetMusic", &ui_probe::SetMusic)
      .Operation("SetBrightness", &ui_probe::SetBrightness)
      .Operation("Rename", &ui_probe::Rename)
      .Operation("Press", &ui_probe::Press)
      .Operation("Release", &ui_probe::Release);
}

// The button's click carries a fixed argument, 2. The toggle, slider and input field give no
// argument, so their operations receive the widget's new value instead. Names such as "check",
// "fill" and "text" refer to children of the widget's own object, while targets that begin with a
// slash are looked up from the scene's root.
constexpr const char* kScreen = R"({"objects": [
  {"name": "controller", "components": [{"type": "ui_probe"}]},
  {"name": "ui", "layer": "UI", "components": [
     {"type": "Canvas", "reference_resolution": [1920, 1080], "match_width_or_height": 0.5},
     {"type": "RectTransform"}],
   "children": [
     {"name": "cubes", "components": [
        {"type": "RectTransform", "anchor_min": [0, 1], "anchor_max": [0, 1], "pivot": [0, 1],
         "anchored_position": [20, -20], "size_delta": [200, 100]},
        {"type": "Image", "corner_radius": -1},
        {"type": "Button",
         "on_click": [{"target": "/controller", "component": "ui_probe", "op": "OpenCategory", "arg": 2}],
         "on_press": [{"target": "/controller", "op": "Press"}],
         "on_release": [{"target": "/controller", "op": "Release"}]}]},
     {"name": "music", "components": [
        {"type": "RectTransform", "anchored_position": [0, 0], "size_delta": [100, 100]},
        {"type": "Image"},
        {"type": "Toggle", "is_on": true, "graphic_on": "check",
         "on_value_changed": [{"target": "/controller", "op": "SetMusic"}]}],
      "children": [{"name": "check", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
     {"name": "brightness", "components": [
        {"type": "RectTransform", "anchored_position": [0, -300], "size_delta": [400, 40]},
        {"type": "Image"},
        {"type": "Slider", "value": 0.5, "fill_rect": "fill",
         "on_value_changed": [{"target": "/controller", "op": "SetBrightness"}]}],
      "children": [{"name": "fill", "components": [
        {"type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [1, 1], "size_delta": [0, 0]},
        {"type": "Image", "color": "#FFB833"}]}]},
     {"name": "save_name", "components": [
        {"type": "RectTransform", "anchored_position": [0, 300], "size_delta": [600, 80]},
        {"type": "Image"},
        {"type": "InputField", "text_component": "text", "character_limit": 20,
         "on_end_edit": [{"target": "/controller", "op": "Rename"}]}],
      "children": [{"name": "text", "components": [
        {"type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [1, 1], "size_delta": [-20, 0]},
        {"type": "Text", "alignment": "MiddleLeft", "font_size": 40}]}]}
   ]}
]})";

class FromFile : public UiTest {
 protected:
  // The ASSERT macros return from the function they stand in, which is why this helper returns
  // void. They leave only Load and not the test that called it.
  void Load() {
    std::vector<std::unique_ptr<Object>> roots;
    std::string error;
    ASSERT_TRUE(ParseSceneObjects(kScreen, "screen.json", roots, error)) << error;
    // Ownership passes from the local vector to the scene, so the objects live on after Load
    // returns and can be found by type or path.
    for (auto& r : roots) app.scene().Adopt(std::move(r));
    probe = app.scene().FindObjectOfType<ui_probe>();
    ASSERT_NE(probe, nullptr);
  }
  // Belongs to the scene and is set by Load; it is null until then.
  ui_probe* probe = nullptr;
};

TEST_F(FromFile, EventsCallOperationsOfOtherObjectsByName) {
  Load();
  canvas_obj->SetActive(false);  // only the file's canvas
  InputScript s;
  // The button hangs from the top-left corner by its own top-left pivot: it spans 20 to 220 across
  // and 960 to 1060 up, so this point is its centre.
  s.Tap(0, {120, 1010});                     // the button at the top-left corner
  s.Tap(3, {960, 540});                      // the toggle in the middle: off
  // The slider spans x from 760 to 1160. The press at 800 gives 40 / 400 = 0.1 and the end at 1060
  // gives 300 / 400 = 0.75.
  s.Drag(6, 0, {800, 240}, {1060, 240}, 3);  // the slider, to three quarters
  s.Tap(12, {960, 840}).Text(14, "Кран").Text(15, "\n");
  Play(s);
  // Only a lower bound, because the number of slider reports between the first and the last
  // depends on the steps of the drag. Later checks therefore count from the start or from the end
  // of the list.
  ASSERT_GE(probe->calls.size(), 5u);
  EXPECT_EQ(probe->calls[0], "Press");
  EXPECT_EQ(probe->calls[1], "Release");
  EXPECT_EQ(probe->calls[2], "OpenCategory 2");
  EXPECT_EQ(probe->calls[3], "SetMusic off");
  // The press alone already moves the slider to the finger, before any dragging.
  EXPECT_EQ(probe->calls[4], "SetBrightness " + std::to_string(0.1f));
  EXPECT_EQ(probe->calls.back(), "Rename Кран");
  auto* slider = app.scene().Find("ui/brightness")->GetComponent<Slider>();
  EXPECT_NEAR(slider->value, 0.75f, 1e-4f);
  // The rename is last, so the entry before it is the slider's final report.
  EXPECT_EQ(probe->calls[probe->calls.size() - 2], "SetBrightness " + std::to_string(0.75f));
}

TEST_F(FromFile, CopiesKeepTheirBindingsAndState) {
  Load();
  Object* music = app.scene().Find("ui/music");
  Object* copy = app.scene().Instantiate(*music, music->parent());
  auto* t = copy->GetComponent<Toggle>();
  EXPECT_TRUE(t->is_on);
  // The reference was given in the file as the name of a child. In the copy it must lead to the
  // copy's own child, or switching the copy would change the mark of the original.
  EXPECT_EQ(t->graphic_on.Get()->object()->parent(), copy) << "the check mark of the copy";
  t->Set(false);
  // A single entry shows that making the copy reported nothing, and that the copy's binding still
  // reaches the one controller.
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"SetMusic off"}));
}

// ---- texts ----

struct ScriptCase {
  const char* script;
  const char* text;
};

class TextScripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(TextScripts, EveryCharacterHasAGlyphAndTheWidthIsTheSumOfAdvances) {
  // A Text can be laid out by itself, without an object, a canvas or a scene.
  Text t;
  t.text = GetParam().text;
  t.font_size = 40;
  t.wrap = false;
  t.alignment = TextAnchor::LowerLeft;
  // The box is 4000 wide so that none of the samples comes near its edge, and the scale of 1 makes
  // font units equal to pixels.
  Text::Layout l = t.LayOut({4000, 100}, 1);
  ASSERT_FALSE(l.missing) << GetParam().script;
  // One glyph entry for each code point, spaces included. Counting bytes would be wrong for
  // everything outside ASCII.
  ASSERT_EQ(l.glyphs.size(), CodepointCount(t.text));
  Font* f = Font::Get("DejaVuSans");
  ASSERT_NE(f, nullptr);
  float sum = 0;
  for (auto& g : l.glyphs) {
    EXPECT_TRUE(g.glyph->found);
    // A space has an advance but no ink, so its width is not checked.
    if (g.codepoint != ' ') {
      EXPECT_GT(g.glyph->width, 0) << GetParam().script << " U+" << std::hex << g.codepoint;
    }
    sum += g.glyph->advance;
  }
  ASSERT_EQ(l.line_widths.size(), 1u);
  // The measured line includes kerning and must match closely; the plain sum of advances does not,
  // so it gets a margin of 4 pixels.
  EXPECT_NEAR(l.line_widths[0], f->MeasureLine(t.text, 40), 1e-3f);
  EXPECT_NEAR(l.line_widths[0], sum, 4.0f) << "kerning moves little";
  // Kerning and side bearings can pull a glyph slightly to the left, so a step back of up to 2
  // pixels is allowed.
  for (size_t i = 1; i < l.glyphs.size(); ++i)
    EXPECT_GE(l.glyphs[i].quad.x + 2, l.glyphs[i - 1].quad.x) << "glyphs run left to right";
}

INSTANTIATE_TEST_SUITE_P(Scripts, TextScripts,
                         ::testing::Values(ScriptCase{"Latin", "Brickmoor works"},
                                           ScriptCase{"Cyrillic", "Сохранить машину"},
                                           ScriptCase{"Greek", "Αποθήκευση κατασκευής"},
                                           ScriptCase{"German", "Größe ändern"}));

TEST(TextLayout, WrapsAtWordsAndAligns) {
  Text t;
  t.text = "один два три четыре";
  t.font_size = 40;
  Font* f = Font::Get(t.font);
  // The box is sized from a measured word rather than a fixed number of pixels, so the test does
  // not depend on the exact metrics of the font.
  float one_word = f->MeasureLine("четыре", 40);
  Text::Layout l = t.LayOut({one_word * 1.9f, 400}, 1);
  ASSERT_GE(l.line_widths.size(), 2u);
  for (float w : l.line_widths) EXPECT_LE(w, one_word * 1.9f + 0.5f);
  t.wrap = false;
  // With wrapping off the same text stays on a single line, however narrow the box is.
  EXPECT_EQ(t.LayOut({one_word * 1.9f, 400}, 1).line_widths.size(), 1u);
  // Right alignment puts the line's end at the right edge.
  t.alignment = TextAnchor::MiddleRight;
  t.text = "Ω";
  // The end of the layout is the point after the last glyph; with right alignment it must meet the
  // box's edge at 300, give or take a pixel.
  Text::Layout r = t.LayOut({300, 100}, 1);
  EXPECT_NEAR(r.end.x, 300, 1.0f);
  // Twice the scale, twice the pixels.
  EXPECT_EQ(t.LayOut({300, 100}, 2).pixel_size, 80);
}

TEST(TextLayout, BestFitShrinksUntilItFits) {
  Text t;
  t.text = "Длинная строка текста";
  t.best_fit = true;
  t.wrap = false;
  t.min_size = 10;
  t.max_size = 80;
  Text::Layout l = t.LayOut({200, 60}, 1);
  EXPECT_LT(l.pixel_size, 80);
  // Half a pixel of slack absorbs rounding. With wrapping off there is one line to check.
  EXPECT_LE(l.line_widths[0], 200.5f);
}

TEST(TextLayout, BestFitKeepsTheSetSizeShrinksToTheMinimumThenEndsInAnEllipsis) {
  struct Case {
    const char* text;
    Vec2 box;
    bool wrap;
    // Where this is 0 the chosen size must lie in 16 to 39, since its exact value depends on the
    // font's metrics.
    int expect_size;  // 0: between the minimum and the set size
    bool truncated;
  } cases[] = {
      {"Edit", {300, 80}, false, 40, false},                 // fits: the set size stays
      {"Datenschutzerklärung", {260, 80}, false, 0, false},  // shrinks, whole
      {"Редактировать", {200, 80}, false, 0, false},
      {"Datenschutzerklärung und Nutzungsbedingungen", {120, 40}, false, 16, true},  // too long even at 16
      {"Mouse0 Mouse1 Mouse2 Mouse3", {150, 120}, true, 0, false},                   // wraps, then shrinks
  };
  for (const Case& c : cases) {
    Text t;
    t.text = c.text;
    t.font_size = 40;
    t.min_size = 16;
    t.wrap = c.wrap;
    // Best fit is not switched on here, so the cases also rely on it being the default of a new
    // Text. At scale 1 the pixel size can be compared directly with the font size.
    Text::Layout l = t.LayOut(c.box, 1);
    float widest = 0;
    // Both directions have to fit: the widest line within the box's width and all lines together
    // within its height.
    for (float w : l.line_widths) widest = std::max(widest, w);
    EXPECT_LE(widest, c.box.x + 0.5f) << c.text;
    EXPECT_LE(l.height, c.box.y + 0.5f) << c.text;
    EXPECT_EQ(l.truncated, c.truncated) << c.text;
    if (c.expect_size) EXPECT_EQ(l.pixel_size, c.expect_size) << c.text;
    else EXPECT_TRUE(l.pixel_size >= 16 && l.pixel_size < 40) << c.text << ": " << l.pixel_size;
    if (c.truncated) {
      ASSERT_FALSE(l.glyphs.empty());
      EXPECT_EQ(l.glyphs.back().codepoint, 0x2026u) << "ends in an ellipsis";
      // Guards against a cut that would leave little more than the ellipsis itself.
      EXPECT_GT(l.glyphs.size(), 3u) << "keeps as much of the text as fits";
    }
    // The largest fitting size: one size up would not fit (unless it is already the set size).
    if (!c.truncated && l.pixel_size < 40) {
      Text bigger;
      bigger.text = c.text;
      bigger.wrap = c.wrap;
      // Best fit must be off for this second layout, or it would shrink the text again and hide
      // the overflow. If the first layout chose 30, for example, this one is laid out at exactly
      // 31.
      bigger.best_fit = false;
      bigger.font_size = l.pixel_size + 1;
      Text::Layout b = bigger.LayOut(c.box, 1);
      float bw = 0;
      for (float w : b.line_widths) bw = std::max(bw, w);
      // Overflow in one direction is enough: a wrapped text may keep within the width and fail
      // only by its height.
      EXPECT_TRUE(bw > c.box.x + 0.5f || b.height > c.box.y + 0.5f) << c.text;
    }
  }
  // Without best fit the set size is kept and the text may overflow.
  Text plain;
  plain.text = "Datenschutzerklärung";
  plain.font_size = 40;
  plain.best_fit = false;
  plain.wrap = false;
  EXPECT_EQ(plain.LayOut({100, 40}, 1).pixel_size, 40);
}

TEST(TextLayout, ACharacterNoFontHasIsReportedAndDrawnAsAReplacement) {
  Text t;
  t.text = "a\xE2\x80\x8B\xF0\x9F\x9B\xB8";  // a, zero-width space, a flying saucer (in no font here)
  Text::Layout l = t.LayOut({1000, 100}, 1);
  EXPECT_TRUE(l.missing);
  // The zero-width space has its own entry, although it shows nothing.
  ASSERT_EQ(l.glyphs.size(), 3u);
  // The entry keeps the code point from the text, so a caller can tell which character was
  // missing.
  EXPECT_EQ(l.glyphs[2].codepoint, 0x1F6F8u);
}

TEST(TextLayout, MalformedUtf8IsReplacedNotLost) {
  size_t i = 0;
  // 0xC3 opens a two-byte sequence, but the string ends before the second byte.
  std::string bad = "a\xC3";
  EXPECT_EQ(NextCodepoint(bad, i), uint32_t('a'));
  EXPECT_EQ(NextCodepoint(bad, i), 0xFFFDu);
  // The broken byte is consumed as well. Without that, a loop that reads until the end of the
  // string would not finish.
  EXPECT_EQ(i, bad.size());
  std::string s = "ΩЖ";
  // Removes the last character as a whole, here two bytes, so no half of a letter is left behind.
  PopCodepoint(s);
  EXPECT_EQ(s, "Ω");
}

// ---- lists ----

class Lists : public UiTest {
 protected:
  // A 400 × 400 view with content anchored to its top.
  Object* View(ScrollRect** scroll) {
    // On the 1920 × 1080 screen the view covers 760 to 1160 across and 340 to 740 up; the expected
    // numbers in the list tests start from these edges.
    Object* view = Box("view", {0, 0}, {400, 400});
    view->AddComponent<Image>();
    *scroll = view->AddComponent<ScrollRect>();
    (*scroll)->inertia = false;
    Object* content = Rect("content", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0}, view);
    // The height follows from the layout group that each test adds to the returned content. The
    // width comes from the anchors, so it is the 400 of the view.
    content->AddComponent<ContentSizeFitter>();
    (*scroll)->content = content->GetComponent<RectTransform>();
    return content;
  }
};

TEST_F(Lists, VerticalRowsWithPaddingSpacingAndPreferredHeights) {
  ScrollRect* scroll;
  Object* content = View(&scroll);
  auto* group = content->AddComponent<VerticalLayoutGroup>();
  // The order is left, right, top, bottom: rows are 400 - 10 - 10 = 380 wide and the first one
  // starts 20 below the top.
  group->padding = {10, 10, 20, 20};
  group->spacing = 5;
  std::vector<Object*> rows;
  for (int i = 0; i < 6; ++i) rows.push_back(Rect("row", {0, 1}, {0, 1}, {0, 0}, {0, 0}, {50, 100}, content));
  // A preferred height takes the place of the row's own 100.
  rows[1]->AddComponent<LayoutElement>()->preferred_height = 60;
  // An inactive row gives up its spacing along with its height, so row 3 follows row 1 after a
  // single gap of 5.
  rows[2]->SetActive(false);
  // Positions are assigned during the frame, so the rectangles are read only after it.
  app.Frame(0.02f);
  // Five rows shown: 20 + 100 + 60 + 100 × 3 + 5 × 4 + 20 = 520 high, at the top of the view.
  bm::Rect c = content->GetComponent<RectTransform>()->world_rect();
  EXPECT_NEAR(c.height, 520, 1e-3f);
  EXPECT_NEAR(c.y_max(), 540 + 200, 1e-3f);
  bm::Rect r0 = rows[0]->GetComponent<RectTransform>()->world_rect();
  bm::Rect r1 = rows[1]->GetComponent<RectTransform>()->world_rect();
  bm::Rect r3 = rows[3]->GetComponent<RectTransform>()->world_rect();
  EXPECT_NEAR(r0.y_max(), 740 - 20, 1e-3f);
  EXPECT_NEAR(r0.x, 760 + 10, 1e-3f);
  EXPECT_NEAR(r0.width, 380, 1e-3f) << "rows as wide as the list";
  EXPECT_NEAR(r1.height, 60, 1e-3f);
  EXPECT_NEAR(r1.y_max(), r0.y - 5, 1e-3f);
  EXPECT_NEAR(r3.y_max(), r1.y - 5, 1e-3f) << "the hidden row takes no place";
  // What can be scrolled is the part that does not fit: 520 - 400 = 120. A normalized position of
  // 1 stands for the top of the list.
  EXPECT_NEAR(scroll->ScrollRange().y, 120, 1e-3f);
  EXPECT_FLOAT_EQ(scroll->vertical_normalized_position(), 1);
}

TEST_F(Lists, GridFillsRowsAndScrollsWithTheWheelWithinItsBounds) {
  ScrollRect* scroll;
  Object* content = View(&scroll);
  auto* grid = content->AddComponent<GridLayoutGroup>();
  grid->cell_size = {120, 120};
  grid->spacing = {10, 10};
  grid->padding = {5, 5, 5, 5};
  for (int i = 0; i < 10; ++i) Rect("cell", {0, 1}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {1, 1}, content);
  app.Frame(0.02f);
  // Inside the padding 390 units are left. Three cells with two gaps take 3 × 120 + 2 × 10 = 380,
  // while a fourth would need 510.
  EXPECT_EQ(grid->Columns(400), 3);
  auto cell = [&](int i) { return content->child(i)->GetComponent<RectTransform>()->world_rect(); };
  EXPECT_NEAR(cell(0).x, 765, 1e-3f);
  EXPECT_NEAR(cell(1).x, 765 + 130, 1e-3f);
  EXPECT_NEAR(cell(3).y_max(), 740 - 5 - 130, 1e-3f) << "the fourth starts the second row";
  // 4 rows: 5 + 4 × 120 + 3 × 10 + 5 = 520; 120 to scroll.
  EXPECT_NEAR(content->GetComponent<RectTransform>()->world_rect().height, 520, 1e-3f);
  InputScript s;
  // The pointer is first placed over the list. One notch scrolls 60 units, so the later five would
  // add 300 and reach 360, but the list is held at its range of 120.
  s.MouseMove(0, {960, 540}).Wheel(1, -1).Wheel(3, -5);
  // Runs before the interface handles the second wheel step of the same frame, so only the first
  // notch is seen.
  s.Call(3, [&] { EXPECT_NEAR(content->GetComponent<RectTransform>()->anchored_position.y, 60, 1e-3f); });
  Play(s);
  EXPECT_NEAR(content->GetComponent<RectTransform>()->anchored_position.y, 120, 1e-3f) << "held at the end";
  EXPECT_NEAR(scroll->vertical_normalized_position(), 0, 1e-4f);
  scroll->set_vertical_normalized_position(1);
  EXPECT_NEAR(content->GetComponent<RectTransform>()->anchored_position.y, 0, 1e-3f);
}

TEST_F(Lists, RowsOutsideTheViewAreClipped) {
  ScrollRect* scroll;
  Object* content = View(&scroll);
  content->AddComponent<VerticalLayoutGroup>();
  for (int i = 0; i < 8; ++i) Rect("row", {0, 1}, {0, 1}, {0, 0}, {0, 0}, {10, 100}, content)->AddComponent<Image>();
  app.Frame(0.02f);
  auto& quads = app.scene().Service<DrawList2D>().quads;
  // Rows 0 to 3 fill the view from 740 down to 340. Row 4 only touches the lower edge and must not
  // be drawn. The assertion also protects the indexing below.
  ASSERT_EQ(quads.size(), 1u + 4u) << "the view and the four rows it shows";
  for (size_t i = 1; i < quads.size(); ++i) {
    EXPECT_TRUE(quads[i].clipped);
    EXPECT_FLOAT_EQ(quads[i].clip.y, 340);
    EXPECT_FLOAT_EQ(quads[i].clip.height, 400);
  }
  // A press below the view's edge does not reach the hidden rows.
  EXPECT_EQ(ui().Raycast({960, 300}), nullptr);
}

// ---- drawing ----

class Drawing : public UiTest {
 public:
  // Half the reference size gives a scale of 0.5, so a mix-up of pixels and canvas units shows up
  // as a wrong number.
  Drawing() : UiTest(960, 540) {}
};

TEST_F(Drawing, LowerLeftPivotLocalPointMapsToThePixelOfThePicture) {
  // A 4 × 4 palette picture shown 200 × 200 units with its pivot at the lower-left corner.
  auto tex = Texture::Create(4, 4);
  // Every pixel's colour tells its place: red is 60 times its column and green 60 times its row,
  // so the colour read back shows which pixel was hit.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) tex->SetPixel(x, y, uint8_t(x * 60), uint8_t(y * 60), 0);
  Object* pic = Rect("palette", {0, 0}, {0, 0}, {0, 0}, {300, 200}, {200, 200});
  pic->AddComponent<Image>()->set_texture(tex);
  app.Frame(0.02f);
  // Pixel (x = 3, y = 0 from the top) is the top-right cell: local (175, 175) of 200.
  Vec2 screen{(300 + 175) * 0.5f, (200 + 175) * 0.5f};
  Vec2 local;
  ASSERT_TRUE(ScreenToRectLocal(pic, screen, local));
  Vec2 size = RectSize(pic);
  // 175 / 200 × 4 = 3.5, which is cut to column 3.
  int px = int(local.x / size.x * tex->width());
  // Local y counts up from the bottom while texture rows count down from the top, so the row is
  // flipped: 4 - 1 - 3 = 0.
  int py = tex->height() - 1 - int(local.y / size.y * tex->height());
  uint8_t rgba[4];
  tex->GetPixel(px, py, rgba);
  EXPECT_EQ(rgba[0], 180);
  EXPECT_EQ(rgba[1], 0);
  // And the draw list puts that picture exactly there.
  const Quad2D& q = app.scene().Service<DrawList2D>().quads.at(0);
  EXPECT_EQ(q.texture, tex);
  // Corners are in pixels: the left edge is 300 × 0.5 = 150 and the top edge (200 + 200) × 0.5 =
  // 200.
  EXPECT_FLOAT_EQ(q.corners[0].x, 150);
  EXPECT_FLOAT_EQ(q.corners[2].y, 200);
}

TEST_F(Drawing, TintsAlphaAndGlyphs) {
  Object* b = Box("b", {0, 0}, {400, 100});
  b->AddComponent<Image>()->color = {1, 0, 0, 1};
  auto* button = b->AddComponent<Button>();
  Object* label = Rect("label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, b);
  auto* text = label->AddComponent<Text>();
  text->text = "Ок Ωk";
  // The group's alpha multiplies with the alpha of the disabled tint instead of replacing it, as
  // the checks on the first quad show.
  b->AddComponent<CanvasGroup>()->alpha = 0.5f;
  button->interactable = false;
  app.Frame(0.02f);
  auto& quads = app.scene().Service<DrawList2D>().quads;
  ASSERT_EQ(quads.size(), 1u + 4u) << "the panel and four glyphs (the space draws nothing)";
  const Style& st = style();
  EXPECT_NEAR(quads[0].color.r, st.disabled_tint.r, 1e-5f);
  EXPECT_NEAR(quads[0].color.a, st.disabled_tint.a * 0.5f, 1e-5f);
  for (size_t i = 1; i < quads.size(); ++i) {
    EXPECT_EQ(quads[i].mode, 1);
    ASSERT_NE(quads[i].texture, nullptr);
    // A glyph placed between pixels would be resampled and look blurred, so its left edge must be
    // a whole number.
    EXPECT_EQ(quads[i].corners[0].x, std::floor(quads[i].corners[0].x)) << "glyphs on whole pixels";
  }
}

TEST_F(Drawing, ADialogIsOpaqueOverItsShadeWhateverItsColoursAlpha) {
  GraphicsContext* gl = GraphicsContext::SharedOffscreen();
  // Drawing needs a real context, so on a machine without one the test is skipped and not failed.
  if (!gl) GTEST_SKIP() << "no OpenGL context";
  Object* behind = Rect("behind", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  behind->AddComponent<Image>()->color = {1, 0, 0, 1};  // a loud screen behind the dialog
  Object* shade = Rect("shade", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // At 0.45 the shade leaves 55% of the red behind it, about 140 of 255, which is the middle of
  // the range checked for the dimmed screen.
  shade->AddComponent<Image>()->color = {0, 0, 0, 0.45f};
  Object* window = Box("window", {0, 0}, {800, 500}, shade);
  auto* frame = window->AddComponent<Image>();
  frame->color = {0.1f, 0.12f, 0.16f, 0.5f};  // asked for see-through
  // The flag must override the alpha of 0.5 set just before.
  frame->dialog = true;
  app.Frame(0.02f);
  gl->MakeCurrent();
  bm::Image img;
  ASSERT_TRUE(gl->renderer().RenderToImage(app.scene(), nullptr, 960, 540, true, img));
  auto at = [&](int x, int y) { return img.At(x, y); };
  const uint8_t* inside = at(480, 270);
  // The window's own red is 0.1 × 255, about 26. Blended at its alpha of 0.5 over the dimmed red
  // it would be about 83, well above the limit.
  EXPECT_LT(inside[0], 40) << "nothing of the red screen shows through the window";
  EXPECT_NEAR(inside[2], 0.16f * 255, 4);
  // The window is 400 × 250 pixels here and covers 280 to 680 across, so (40, 40) shows only the
  // shade over the red screen.
  const uint8_t* shaded = at(40, 40);
  EXPECT_GT(shaded[0], 100);
  EXPECT_LT(shaded[0], 160) << "the screen behind is dimmed";
  // Just below the window's bottom edge (540 / 2 + 125 pixels down): the drop shadow is darker still.
  const uint8_t* below = at(480, 270 + 125 + 3);
  // Compared with the dimmed screen rather than a fixed value, so the check isolates what the
  // shadow adds.
  EXPECT_LT(below[0], shaded[0] - 15);
}

}  // namespace bm::ui::test

namespace bm::ui::test {

class Overlay : public UiTest {};

TEST_F(Overlay, ShowsTheFrameRateAndTheLatestLogLines) {
  SetLogQuiet(true);
  Object* o = app.scene().CreateObject("debug", canvas_obj);
  auto* overlay = o->AddComponent<DebugOverlay>();
  // With room for two lines, the oldest of the three logged below has to drop out.
  overlay->log_lines = 2;
  app.RunFrames(2, 0.02f);
  Log("first");
  Log("second");
  Log("third");
  // Thirty frames of 0.02 s are 0.6 s of running time, enough for the reading to settle at 1 /
  // 0.02 = 50.
  app.RunFrames(30, 0.02f);
  SetLogQuiet(false);
  // The log is shared by the process, so the lines made here are taken out before other tests read
  // it.
  TakeLoggedLines();
  EXPECT_NEAR(overlay->fps(), 50, 0.5f);
  // The overlay makes its own child objects; the test only looks them up by name.
  Text* fps = ui::Find<Text>(o->Find("fps"));
  Text* log = ui::Find<Text>(o->Find("log"));
  ASSERT_NE(fps, nullptr);
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(fps->text, "50 fps");
  EXPECT_EQ(log->text, "second\nthird");
  EXPECT_FALSE(ui().Raycast({20, 20})) << "the overlay takes no pointers";
}

}  // namespace bm::ui::test

namespace bm::ui::test {

TEST(Textures, ByNameFromTheAssetsFolderAndBrokenOnesLogged) {
  namespace fs = std::filesystem;
  // The process number keeps test runs that go on at the same time out of each other's folders.
  fs::path dir = fs::temp_directory_path() / ("bm_ui_textures_" + std::to_string(::getpid()));
  fs::create_directories(dir / "textures" / "icons");
  bm::Image picture(6, 4, 3);
  for (auto& p : picture.pixels) p = 200;
  std::string jpeg, error;
  ASSERT_TRUE(EncodeJpeg(picture, 90, jpeg, error)) << error;
  ASSERT_TRUE(io::WriteFileAtomic(dir / "textures" / "icons" / "wheel.jpg", jpeg));
  // The file exists under a picture's extension but cannot be decoded. It must be told apart from
  // a name with no file at all: both give null, but with different messages.
  ASSERT_TRUE(io::WriteFileAtomic(dir / "textures" / "broken.png", "not a picture"));
  // The assets folder is a setting of the whole process, so the old one is kept and put back at
  // the end.
  fs::path saved = io::AssetsFolder();
  io::SetAssetsFolder(dir);
  SetLogQuiet(true);
  // Lines left from earlier tests are dropped, so that the text examined later comes only from the
  // loads below.
  TakeLoggedLines();

  ui::Image img;
  // The name is relative to the textures folder and has no extension; the loader finds wheel.jpg
  // by itself.
  img.texture_name = "icons/wheel";
  auto t = img.texture();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width(), 6);
  EXPECT_EQ(t->height(), 4);
  // Comparing pointers shows that the second request gets the texture already loaded, not an equal
  // copy.
  EXPECT_EQ(LoadTexture("icons/wheel"), t) << "loaded once";
  img.preserve_aspect = true;
  // The picture is 6 × 4, so at the full width of 300 it is 300 × 4 / 6 = 200 high, and the 100
  // left over is split evenly above and below.
  bm::Rect shown = img.PictureRect({0, 0, 300, 300});
  EXPECT_FLOAT_EQ(shown.width, 300);
  EXPECT_FLOAT_EQ(shown.height, 200);
  EXPECT_FLOAT_EQ(shown.y, 50);

  EXPECT_EQ(LoadTexture("broken"), nullptr);
  EXPECT_EQ(LoadTexture("nowhere"), nullptr);
  std::string logged = TakeLoggedLines();
  EXPECT_NE(logged.find("broken.png cannot be decoded"), std::string::npos) << logged;
  EXPECT_NE(logged.find("texture nowhere not found"), std::string::npos) << logged;

  SetLogQuiet(false);
  io::SetAssetsFolder(saved);
  fs::remove_all(dir);
}

}  // namespace bm::ui::test
