// The game world as a player sees it: by day, at night with lamps, and under water. With
// BRICKMOOR_SHOTS set to a folder the pictures are written there to be looked at:
//   BRICKMOOR_SHOTS=/tmp/shots build/tests/scenarios/test_scenarios --gtest_filter='Looks.*'

#include <gtest/gtest.h>

#include <cstdlib>

#include "editor/constructor.h"
#include "model/creation.h"
#include "platform/app/screen.h"
#include "platform/io/files.h"
#include "platform/io/image.h"
#include "platform/render/camera.h"
#include "platform/render/graphics_context.h"
#include "platform/render/point_light.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/water_surface.h"
#include "platform/scene/object.h"
#include "scenarios/harness.h"

namespace bm {
namespace {

// The main camera's picture without the interface; written as name.jpg when shots are asked for.
Image World(GameHarness& g, const std::string& name) {
  // Without a graphics context this stays an empty image, which Brightness could not read a pixel
  // from, so each test skips itself before calling here.
  Image image;
  GraphicsContext* gc = GraphicsContext::SharedOffscreen();
  if (!gc) return image;
  gc->MakeCurrent();
  // The failure is a non-fatal EXPECT because gtest's ASSERT macros need a function that returns
  // void.
  EXPECT_TRUE(gc->renderer().RenderToImage(g.scene(), nullptr, Screen::width, Screen::height, false, image));
  if (const char* dir = std::getenv("BRICKMOOR_SHOTS")) {
    std::string jpeg, error;
    std::filesystem::create_directories(dir);
    if (EncodeJpeg(image, 90, jpeg, error)) io::WriteFileAtomic(std::filesystem::path(dir) / (name + ".jpg"), jpeg);
  }
  return image;
}

// Sum of the three colour channels, 0 to 765. Screen points count y from the bottom and image rows
// from the top, so y is flipped: screen y 0 reads row height - 1. A point outside the picture is
// clamped to its nearest edge pixel.
int Brightness(const Image& img, Vec2 screen) {
  int x = std::clamp(int(screen.x), 0, img.width - 1),
      y = std::clamp(img.height - 1 - int(screen.y), 0, img.height - 1);
  const uint8_t* p = img.At(x, y);
  return p[0] + p[1] + p[2];
}

TEST(Looks, AtNightTheLandIsDimButALampLightsTheGroundAroundIt) {
  if (!GraphicsContext::SharedOffscreen()) GTEST_SKIP() << "no graphics context";
  GameHarness g;
  Image day = World(g, "world_day");
  Camera* cam = g.scene().FindWithTag("MainCamera")->GetComponent<Camera>();
  creation* cr = g.FirstCreation();
  ASSERT_NE(cr, nullptr);
  Vec3 at = cr->root_cube_inst->position();
  g.ctl().SetNight(true);
  g.Frames(1);
  // Two ground points 8.5 apart along x. The lamp hangs 1.2 above the first with range 6, while
  // the second is about 8.6 from it, so only the first should change.
  Vec3 spot = at + Vec3{2.5f, 0, 0}, elsewhere = at + Vec3{-6, 0, 0};
  spot.y = elsewhere.y = 0;
  // Projecting at the size the pictures are rendered at makes the results usable as pixel
  // positions in all three of them.
  cam->SetTargetSize(Screen::width, Screen::height);
  Vec3 s_spot = cam->WorldToScreenPoint(spot), s_else = cam->WorldToScreenPoint(elsewhere);
  Image dark = World(g, "world_night");
  Object* lamp = g.scene().CreateObject("lamp");
  lamp->SetPosition(spot + Vec3{0, 1.2f, 0});
  lamp->AddComponent<point_light>()->range = 6;
  Image lit = World(g, "world_night_lamp");
  cam->SetTargetSize(0, 0);
  EXPECT_LT(Brightness(dark, {s_else.x, s_else.y}), Brightness(day, {s_else.x, s_else.y}));
  EXPECT_GT(Brightness(dark, {s_else.x, s_else.y}), 60) << "the night is dark, not black";
  // 120 on the summed scale is an average gain of 40 per channel.
  EXPECT_GT(Brightness(lit, {s_spot.x, s_spot.y}), Brightness(dark, {s_spot.x, s_spot.y}) + 120)
      << "the lamp lights the ground below it";
  EXPECT_LT(std::abs(Brightness(lit, {s_else.x, s_else.y}) - Brightness(dark, {s_else.x, s_else.y})), 8)
      << "and nothing far from it";
}

TEST(Looks, AShoreByDayAndTheViewFromUnderTheSurface) {
  if (!GraphicsContext::SharedOffscreen()) GTEST_SKIP() << "no graphics context";
  GameHarness g;
  Object* sea = g.scene().CreateObject("sea");
  // Off to the side of the start, where no building stands in the view.
  sea->SetPosition({60, 0.3f, 0});
  sea->AddComponent<water_surface>()->size = {120, 60};
  Camera* cam = g.scene().FindWithTag("MainCamera")->GetComponent<Camera>();
  Object* eye = cam->object();
  // The water lies at height 0.3, so this eye is 3.7 above it, looking about 14 degrees down.
  eye->SetPosition({20, 4, 0});
  eye->SetRotation(LookRotation(Vec3{1, -0.25f, 0}.Normalized()));
  Image above = World(g, "water_from_above");
  RenderSettings& rs = RenderSettings::Of(g.scene());
  // Now 1.3 below the surface and looking slightly up.
  eye->SetPosition({50, -1, 0});
  eye->SetRotation(LookRotation(Vec3{1, 0.1f, 0}.Normalized()));
  // The test sets the underwater look itself, and only around this one picture.
  rs.SetUnderwater(true);
  Image below = World(g, "water_from_below");
  rs.SetUnderwater(false);
  const uint8_t* centre = below.At(below.width / 2, below.height / 2);
  EXPECT_GT(centre[1], centre[0] + 20) << "under water everything is tinted by the murk";
  // Rows count from the top, so two thirds down is below the middle of the view, where the
  // downward-looking camera sees water.
  const uint8_t* sea_px = above.At(above.width / 2, above.height * 2 / 3);
  EXPECT_GT(sea_px[2], sea_px[0]) << "the sea is blue";
}

}  // namespace
}  // namespace bm
