// Rectangles placed by anchors, pivots and sizes at three screen sizes; canvas scaling; screen points
// to local points.

#include <cmath>

#include "platform/ui/ui_fixture.h"

namespace bm::ui::test {

// Checks the arithmetic that turns anchors, pivots and canvas units into pixels and back. The
// scale factor is tested first on a bare Canvas, then whole rectangles are laid out at several
// screen sizes, and finally screen points are converted to local points and world points to the
// screen. Rectangles are kept in canvas units with y pointing up, so pixels are units times the
// scale factor. The screen size is shared by the whole process, so tests that change it must put
// it back.
TEST(CanvasScale, MatchesWidthHeightOrABlendInLogSpace) {
  Canvas c;
  EXPECT_FLOAT_EQ(c.ScaleFactor(1920, 1080), 1);
  EXPECT_FLOAT_EQ(c.ScaleFactor(960, 540), 0.5f);
  c.match_width_or_height = 0;
  EXPECT_FLOAT_EQ(c.ScaleFactor(2340, 1080), 2340.0f / 1920);
  c.match_width_or_height = 1;
  EXPECT_FLOAT_EQ(c.ScaleFactor(2340, 1080), 1);
  c.match_width_or_height = 0.5f;
  EXPECT_NEAR(c.ScaleFactor(2340, 1080), std::sqrt(2340.0f / 1920), 1e-5f);
  EXPECT_NEAR(c.ScaleFactor(800, 600), std::sqrt(800.0f / 1920 * 600.0f / 1080), 1e-5f);
  c.scale_with_screen = false;
  EXPECT_FLOAT_EQ(c.ScaleFactor(800, 600), 1);
}

// The position and size are in canvas units, while the expected rectangle is in pixels and starts
// at its lower-left corner.
struct PlaceCase {
  const char* what;
  int screen_w, screen_h;
  Vec2 anchor_min, anchor_max, pivot, pos, size;
  bm::Rect expect;  // pixels
};

class Placement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Placement, InPixels) {
  const PlaceCase& c = GetParam();
  // Set before the app and its canvas exist, so the first layout already uses the size of this
  // case.
  Screen::Set(c.screen_w, c.screen_h);
  App app;
  Object* root = app.scene().CreateObject("canvas");
  Canvas* canvas = root->AddComponent<Canvas>();
  Object* o = app.scene().CreateObject("o", root);
  auto* rt = o->AddComponent<RectTransform>();
  rt->anchor_min = c.anchor_min;
  rt->anchor_max = c.anchor_max;
  rt->pivot = c.pivot;
  rt->anchored_position = c.pos;
  rt->size_delta = c.size;
  app.Frame(0.02f);
  float s = canvas->scale_factor();
  bm::Rect r = rt->world_rect();
  EXPECT_NEAR(r.x * s, c.expect.x, 0.01f) << c.what;
  EXPECT_NEAR(r.y * s, c.expect.y, 0.01f) << c.what;
  EXPECT_NEAR(r.width * s, c.expect.width, 0.01f) << c.what;
  EXPECT_NEAR(r.height * s, c.expect.height, 0.01f) << c.what;
  bm::Rect now = rt->ComputeWorldRect();
  EXPECT_FLOAT_EQ(now.x, r.x) << c.what << ": computed on demand as the pass does";
  EXPECT_FLOAT_EQ(now.height, r.height) << c.what;
  // Later tests in the process see the same screen, so the size is put back to the one UiTest also
  // restores.
  Screen::Set(1280, 720);
}

// No case sets the canvas's match value, so both scales also pin its default, an even blend of
// width and height.
constexpr float kPhone = 1.1039701f;  // sqrt(2340/1920 * 1080/1080)
constexpr float kSmall = 0.4811252f;  // sqrt(800/1920 * 600/1080)

// In the corner case the pivot sits at (1920 - 40, 0 + 40) = (1880, 40), and as it is the
// lower-right corner, the left edge is at 1880 - 200 = 1680. When the anchors are apart, the size
// is added to the stretched span: the top bar is 1920 - 100 = 1820 wide, which leaves 50 on either
// side.
INSTANTIATE_TEST_SUITE_P(
    ThreeScreens, Placement,
    ::testing::Values(
        PlaceCase{
            "centre", 1920, 1080, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {860, 490, 200, 100}},
        PlaceCase{"bottom-right corner, pivot there",
                  1920,
                  1080,
                  {1, 0},
                  {1, 0},
                  {1, 0},
                  {-40, 40},
                  {200, 120},
                  {1680, 40, 200, 120}},
        PlaceCase{"top stretch bar", 1920, 1080, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {-100, 80}, {50, 1000, 1820, 80}},
        PlaceCase{"full stretch with insets",
                  1920,
                  1080,
                  {0, 0},
                  {1, 1},
                  {0.5f, 0.5f},
                  {10, 0},
                  {-40, -20},
                  {30, 10, 1880, 1060}},
        PlaceCase{"phone: bottom-right corner",
                  2340,
                  1080,
                  {1, 0},
                  {1, 0},
                  {1, 0},
                  {-40, 40},
                  {200, 120},
                  {2340 - 240 * kPhone, 40 * kPhone, 200 * kPhone, 120 * kPhone}},
        PlaceCase{"phone: top stretch bar",
                  2340,
                  1080,
                  {0, 1},
                  {1, 1},
                  {0.5f, 1},
                  {0, 0},
                  {-100, 80},
                  {50 * kPhone, 1080 - 80 * kPhone, 2340 - 100 * kPhone, 80 * kPhone}},
        PlaceCase{"800x600: centre, lower-left pivot",
                  800,
                  600,
                  {0.5f, 0.5f},
                  {0.5f, 0.5f},
                  {0, 0},
                  {0, 0},
                  {200, 100},
                  {400, 300, 200 * kSmall, 100 * kSmall}},
        PlaceCase{"800x600: left column",
                  800,
                  600,
                  {0, 0},
                  {0, 1},
                  {0, 0.5f},
                  {20, 0},
                  {300, -100},
                  {20 * kSmall, 50 * kSmall, 300 * kSmall, 600 - 100 * kSmall}}));

class Local : public UiTest {};

TEST_F(Local, ScreenPointFromTheLowerLeftPivotCountsFromTheCorner) {
  // A palette picture 256 × 256 units with its pivot at the lower-left corner.
  Object* pic = Rect("palette", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, -50}, {256, 256});
  Vec2 local;
  // No frame has run yet, so the rectangle is worked out from the current fields. The pivot is at
  // (1060, 490) and the point at (1090, 690), which gives (30, 200).
  ASSERT_TRUE(ScreenToRectLocal(pic, {960 + 100 + 30, 540 - 50 + 200}, local));
  EXPECT_NEAR(local.x, 30, 1e-3f);
  EXPECT_NEAR(local.y, 200, 1e-3f);
  // Centre pivot: from the middle.
  pic->GetComponent<RectTransform>()->pivot = {0.5f, 0.5f};
  // Changing the pivot moves the picture, not the pivot's place: (1060, 490) is now its middle.
  ASSERT_TRUE(ScreenToRectLocal(pic, {960 + 100, 540 - 50}, local));
  EXPECT_NEAR(local.x, 0, 1e-3f);
  EXPECT_NEAR(local.y, 0, 1e-3f);
}

TEST_F(Local, ScaledCanvasGivesCanvasUnits) {
  Screen::Set(960, 540);  // scale 0.5
  Object* pic = Rect("pic", {0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 200});
  Vec2 local;
  ASSERT_TRUE(ScreenToRectLocal(pic, {100, 100}, local));  // pixel (100, 100) is unit (200, 200)
  EXPECT_NEAR(local.x, 100, 1e-3f);
  EXPECT_NEAR(local.y, 100, 1e-3f);
  // The size stays in canvas units; on this screen the picture covers only 100 × 100 pixels.
  EXPECT_EQ(RectSize(pic), Vec2(200, 200));
}

TEST_F(Local, NoCanvasNoLocalPoint) {
  Object* loose = app.scene().CreateObject("loose");
  loose->AddComponent<RectTransform>();
  Vec2 local;
  EXPECT_FALSE(ScreenToRectLocal(loose, {1, 1}, local));
  EXPECT_FALSE(ScreenToRectLocal(nullptr, {1, 1}, local));
}

TEST_F(Local, CanvasPositionPutsThePivotOnAScreenPoint) {
  Object* marker = Rect("marker", {0, 0}, {0, 0}, {0.5f, 0}, {0, 0}, {50, 50});
  // The result is an anchored position for this marker, so it depends on the marker's anchors and
  // parent. Converting the same screen point back must give the pivot itself, (0, 0).
  Vec2 p = ScreenToCanvasPosition(marker, {300, 200});
  SetAnchoredPosition(marker, p);
  Vec2 local;
  ASSERT_TRUE(ScreenToRectLocal(marker, {300, 200}, local));
  EXPECT_NEAR(local.x, 0, 1e-3f);
  EXPECT_NEAR(local.y, 0, 1e-3f);
}

TEST(WorldToScreen, ProjectsThroughAViewProjection) {
  // The camera stands at z = -10 and looks along +z, so the origin is 10 units ahead and z = -20
  // is 10 units behind. The sign of the returned z is what tells the two apart.
  Mat4 vp = Mat4::Perspective(60, 16.0f / 9, 0.3f, 1000) * Mat4::View({0, 0, -10}, Quat::Identity());
  Vec3 centre = WorldToScreenPoint(vp, {0, 0, 0}, {1920, 1080});
  EXPECT_NEAR(centre.x, 960, 0.01f);
  EXPECT_NEAR(centre.y, 540, 0.01f);
  EXPECT_GT(centre.z, 0);
  Vec3 up = WorldToScreenPoint(vp, {0, 1, 0}, {1920, 1080});
  EXPECT_GT(up.y, 540);
  Vec3 right = WorldToScreenPoint(vp, {1, 0, 0}, {1920, 1080});
  EXPECT_GT(right.x, 960);
  EXPECT_LT(WorldToScreenPoint(vp, {0, 0, -20}, {1920, 1080}).z, 0) << "behind the camera";
}

}  // namespace bm::ui::test
