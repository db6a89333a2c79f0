// The gizmo driven as a pointer would drive it, seen by a camera that looks straight along +Z at it,
// so that the X arrow points right on the screen, the Y arrow up, and a pixel is a known distance.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/app/app.h"
#include "platform/app/screen.h"
#include "platform/render/camera.h"
#include "platform/scene/scene.h"
#include "platform/scene/template.h"
#include "tools/manipulator.h"

namespace bm {
namespace {

constexpr float kTol = 1e-4f;

class ManipulatorTest : public ::testing::Test {
 protected:
  App app;
  Scene& scene = app.scene();
  Camera* cam = nullptr;
  manipulator* gizmo = nullptr;

  void SetUp() override {
    Screen::Set(1280, 720);
    Object* c = scene.CreateObject("camera");
    c->set_tag("MainCamera");
    c->SetPosition({0, 0, -20});
    cam = c->AddComponent<Camera>();
    Object* proto = Prefab("gizmo");
    ASSERT_NE(proto, nullptr);
    gizmo = scene.Instantiate(*proto, {0, 0, 0}, Quat(), nullptr)->GetComponent<manipulator>();
    ASSERT_NE(gizmo, nullptr);
    gizmo->SetSnapping(false);
    app.RunFrames(1, 1.0f / 60);
  }
  Object* Handle(const char* path) { return gizmo->object()->Find(path); }
  Vec3 ScreenOf(Vec3 world) {
    Vec3 p = cam->WorldToScreenPoint(world);
    return {p.x, p.y, 0};
  }
  /// Drags a handle from `from` by `delta` pixels in `steps` equal steps.
  void Drag(Vec3 from, Vec3 delta, int steps = 10) {
    for (int i = 1; i <= steps; ++i) {
      Vec3 p = from + delta * (float(i) / steps);
      gizmo->GetState() == ManipulatorState::move ? gizmo->MoveStep(p) : gizmo->RotateStep(p);
    }
  }
  /// Presses on the arrow's shaft.
  Vec3 PressArrow(const char* name) {
    Object* a = Handle(("move/" + std::string(name)).c_str());
    Vec3 at = ScreenOf(a->position() + a->forward() * 1.5f);
    EXPECT_TRUE(gizmo->Pick(at)) << name;
    return at;
  }
};

TEST_F(ManipulatorTest, HandlesLieAlongTheirAxes) {
  struct Case {
    const char* path;
    Vec3 along;  // forward of an arrow, up of a ring
    bool ring;
  };
  const Case cases[] = {{"move/x", {1, 0, 0}, false},   {"move/y", {0, 1, 0}, false},   {"move/z", {0, 0, 1}, false},
                        {"rotate/xr", {1, 0, 0}, true}, {"rotate/yr", {0, 1, 0}, true}, {"rotate/zr", {0, 0, 1}, true}};
  for (const Case& c : cases) {
    Object* h = Handle(c.path);
    ASSERT_NE(h, nullptr) << c.path;
    const Vec3 v = c.ring ? h->up() : h->forward();
    EXPECT_NEAR(Dot(v, c.along), 1, kTol) << c.path;
  }
  EXPECT_EQ(AxisVector(MonipulatorAxis::yr).y, -1) << "the y ring turns about the downward axis";
  EXPECT_EQ(AxisVector(static_cast<MonipulatorAxis>(9)).Length(), 0);
}

TEST_F(ManipulatorTest, ArrowDragsMoveAQuarterUnitPerPixelAlongTheirAxisOnly) {
  struct Case {
    const char* arrow;
    Vec3 drag;      // pixels
    Vec3 expected;  // world movement
  };
  const Case cases[] = {
      {"x", {8, 0, 0}, {2, 0, 0}},     // toward where the arrow points: forward
      {"x", {-12, 0, 0}, {-3, 0, 0}},  // away from it: backward
      {"x", {0, 40, 0}, {0, 0, 0}},    // across the arrow on the screen: nothing
      {"y", {0, 6, 0}, {0, 1.5f, 0}}, {"y", {30, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    gizmo->object()->SetPosition({0, 0, 0});
    const Vec3 at = PressArrow(c.arrow);
    ASSERT_EQ(gizmo->GetState(), ManipulatorState::move);
    Drag(at, c.drag);
    const Vec3 moved = gizmo->object()->position();
    EXPECT_NEAR(moved.x, c.expected.x, 1e-3f) << c.arrow << " by " << c.drag.x << "," << c.drag.y;
    EXPECT_NEAR(moved.y, c.expected.y, 1e-3f) << c.arrow;
    EXPECT_NEAR(moved.z, c.expected.z, 1e-3f) << c.arrow;
    gizmo->EndDrag();
    EXPECT_EQ(gizmo->GetState(), ManipulatorState::wait);
  }
}

TEST_F(ManipulatorTest, SnappingShowsHalfUnitsWhileTheDragAccumulates) {
  EXPECT_EQ(manipulator::SnapPosition({0.25f, 0.75f, -0.25f}).x, 0) << "halfway goes to the even multiple";
  EXPECT_EQ(manipulator::SnapPosition({0.25f, 0.75f, -0.25f}).y, 1);
  EXPECT_EQ(manipulator::SnapPosition({0.25f, 0.75f, -0.25f}).z, 0);
  gizmo->SetSnapping(true);
  gizmo->object()->SetPosition({0.2f, 0, 0});
  Vec3 at = PressArrow("x");
  // A slow drag (0.03 units a step) shows 0 at 0.23, 0.5 once past 0.25 (0.26).
  const float slow[] = {0, 0.5f};
  for (float want : slow) {
    gizmo->MoveStep(at += Vec3{0.12f, 0, 0});
    EXPECT_NEAR(gizmo->object()->position().x, want, kTol);
  }
  gizmo->EndDrag();
  // From 0, a pixel (0.25 units) a step: 0.25 → 0, 0.5 → 0.5, 0.75 → 1, 1 → 1.
  gizmo->object()->SetPosition({0, 0, 0});
  at = PressArrow("x");
  const float shown[] = {0, 0.5f, 1, 1};
  for (float want : shown) {
    gizmo->MoveStep(at += Vec3{1, 0, 0});
    EXPECT_NEAR(gizmo->object()->position().x, want, kTol);
  }
}

TEST_F(ManipulatorTest, RingsTurnAboutTheirAxesAndSnapInFiveDegreeSteps) {
  gizmo->SwitchMode(ManipulatorState::rotate);
  app.RunFrames(1, 1.0f / 60);
  Object* ring = Handle("rotate/zr");
  ASSERT_TRUE(ring->active_in_hierarchy());
  EXPECT_FALSE(Handle("move")->active_in_hierarchy());
  // The z ring's up axis points away from the camera: its screen direction has no length, and a
  // ring seen edge-on... is what the x ring is here: press it where it crosses the screen's centre line.
  Object* xr = Handle("rotate/xr");
  const Vec3 at = ScreenOf(xr->position() + Vec3{0, 2.2f, 0});
  ASSERT_TRUE(gizmo->Pick(at));
  ASSERT_EQ(gizmo->GetState(), ManipulatorState::rotate);
  gizmo->SetSnapping(true);
  // A slow drag: 0.25 × 0.5 = 0.125 of the accumulator per pixel along the ring's screen direction.
  Vec3 p = at;
  const Quat before = gizmo->object()->rotation();
  for (int i = 0; i < 39; ++i) gizmo->RotateStep(p += Vec3{1, 0, 0});
  EXPECT_NEAR(std::fabs(Dot(gizmo->object()->rotation(), before)), 1, 1e-6f) << "nothing turns before ±5";
  for (int i = 0; i < 200 && std::fabs(Dot(gizmo->object()->rotation(), before)) > 1 - 1e-6f; ++i)
    gizmo->RotateStep(p += Vec3{1, 0, 0});
  const Vec3 right = gizmo->object()->right();
  EXPECT_NEAR(right.x, 1, kTol) << "turning about x leaves the x axis where it is";
  const float angle = std::acos(std::clamp(Dot(gizmo->object()->up(), Vec3{0, 1, 0}), -1.0f, 1.0f)) * 57.29578f;
  EXPECT_NEAR(angle, 5, 1e-2f);
}

TEST_F(ManipulatorTest, APressOffTheHandlesStartsNothing) {
  EXPECT_FALSE(gizmo->Pick({20, 20, 0}));
  EXPECT_EQ(gizmo->GetState(), ManipulatorState::wait);
  // The handle set shown first is the arrows.
  EXPECT_TRUE(Handle("move")->active_in_hierarchy());
  EXPECT_FALSE(Handle("rotate")->active_in_hierarchy());
}

}  // namespace
}  // namespace bm
