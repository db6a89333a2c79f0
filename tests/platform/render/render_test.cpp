// Real rendering through an off-screen GL context (no display needed), checked by probing pixels.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/app/app.h"
#include "platform/io/files.h"
#include "platform/io/image.h"
#include "platform/render/camera.h"
#include "platform/render/draw2d.h"
#include "platform/render/graphics_context.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/scene/object.h"
#include "render_fixture.h"

namespace bm {
namespace {

using namespace render_test;

TEST_F(RenderTest, LitRedCubeOnGreyUnderTheSky) {
  AddSun({0.3f, -1, 0.6f});
  AddBlock({0, -1.6f, 0}, {0.5f, 0.5f, 0.5f}, {40, 0.2f, 40});  // grey ground
  AddBlock({0, 0, 0}, {0.9f, 0.1f, 0.1f});
  Image img = Render();
  Rgb centre = At(img, kW / 2, kH / 2);
  EXPECT_GT(centre.r, 90);
  // Compared as ratios, so the check asks for red without fixing how strong the light is.
  EXPECT_GT(centre.r, 2 * centre.g);
  EXPECT_GT(centre.r, 2 * centre.b);
  // The top corners show the sky: bluish, bright, the same on both sides.
  Rgb tl = At(img, 1, 1), tr = At(img, kW - 2, 1);
  EXPECT_GT(tl.b, tl.r);
  EXPECT_GT(tl.sum(), 300);
  EXPECT_LT(Difference(tl, tr), 12);
  // The bottom corners show the grey ground.
  Rgb bl = At(img, 1, kH - 2);
  EXPECT_LT(std::abs(bl.r - bl.g), 25);
  EXPECT_LT(Difference(bl, tl), 600);
  EXPECT_GT(Difference(bl, tl), 40);
  // Two boxes in two colours need at most one call each.
  EXPECT_LE(renderer().stats().surface_draw_calls, 2);
  EXPECT_EQ(renderer().stats().cameras, 1);
}

TEST_F(RenderTest, LitFaceBrighterThanTheShadedOneAndShadowsOnTheGround) {
  cam_->object()->SetPosition({-4, 4, -5});
  cam_->object()->SetRotation(LookRotation(Vec3{4, -3.5f, 5}.Normalized()));
  Light* sun = AddSun({1, -1.2f, 0.15f});  // from the −X side, from above
  AddBlock({0, -0.6f, 0}, {0.8f, 0.8f, 0.8f}, {40, 0.2f, 40});
  AddBlock({0, 1.0f, 0}, {0.9f, 0.9f, 0.9f});
  Image img = Render();
  Rgb lit = AtWorld(img, {-0.5f, 1.0f, 0.0f});     // −X face, toward the sun
  Rgb shaded = AtWorld(img, {0.0f, 1.0f, -0.5f});  // −Z face, grazed
  EXPECT_GT(lit.sum(), shaded.sum() + 60);
  // The cube's shadow falls down-sun of it on the ground.
  Vec3 d = sun->direction();
  // Walks from the cube's centre at y = 1 along the light to the ground's top at y = -0.5: 1.5
  // down, divided by the downward part of d. For this sun that lands near (1.25, -0.5, 0.19). The
  // sun must point downwards, or the division gives a point behind it.
  Vec3 under = Vec3{0, 1.0f, 0} + d * ((1.0f - (-0.5f)) / -d.y);
  Rgb in_shadow = AtWorld(img, under);
  // On the side the light comes from, so the cube's shadow cannot reach it.
  Rgb open_ground = AtWorld(img, {-2.5f, -0.5f, -1.0f});
  EXPECT_LT(in_shadow.sum() + 60, open_ground.sum());
  EXPECT_GE(renderer().stats().shadow_draw_calls, 1);

  // With shadows off the same spot must look like open ground, which shows that the darkness was
  // the shadow and not the shading.
  sun->shadows = false;
  Image plain = Render();
  EXPECT_LT(Difference(AtWorld(plain, under), open_ground), 40);
}

TEST_F(RenderTest, FogThickensWithDistance) {
  RenderSettings& rs = RenderSettings::Of(scene());
  rs.fog = true;
  rs.fog_color = {0.2f, 0.9f, 0.2f, 1};
  rs.fog_density = 0.04f;
  AddSun({0, -1, 0.5f});
  AddBlock({-1.2f, 0, 2}, {0.9f, 0.1f, 0.1f});
  // Four times as large, so that it still covers the probed pixel from 42 units away.
  AddBlock({14, 0, 40}, {0.9f, 0.1f, 0.1f}, {4, 4, 4});
  Image img = Render();
  // The fog colour in pixel values: 0.2 * 255 = 51 and 0.9 * 255 = 229.5, rounded up.
  Rgb fog{51, 230, 51};
  // The probes sit on the front faces: 2 - 0.5 = 1.5 for the near block and 40 - 2 = 38 for the
  // far one.
  Rgb near = AtWorld(img, {-1.2f, 0, 1.5f});
  Rgb far = AtWorld(img, {14, 0, 38});
  EXPECT_GT(near.r, near.g);
  EXPECT_LT(Difference(far, fog), Difference(near, fog) - 80);
  EXPECT_GT(far.g, far.r);  // mostly fog by now
}

TEST_F(RenderTest, NightSkyIsDarkAndStarryDayIsBright) {
  cam_->object()->SetRotation(Quat::Euler(-60, 0, 0));  // looking up
  AddSun({0.2f, -0.5f, 1});
  Image day = Render();
  RenderSettings::Of(scene()).SetNight(true);
  Image night = Render();
  EXPECT_TRUE(RenderSettings::Of(scene()).night());
  long day_sum = 0, night_sum = 0;
  // Adds up the whole picture, as single night pixels may hit a star.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) day_sum += At(day, x, y).sum(), night_sum += At(night, x, y).sum();
  EXPECT_GT(day_sum, 4 * night_sum);
  EXPECT_GT(At(day, kW / 2, kH / 2).b, 150);
  EXPECT_LT(At(night, kW / 2, 5).sum(), 150);
  RenderSettings::Of(scene()).SetNight(false);
  // Exactly equal, not just close: switching night off has to bring the day's settings back
  // without a trace.
  EXPECT_EQ(Difference(At(Render(), kW / 2, kH / 2), At(day, kW / 2, kH / 2)), 0);
}

TEST_F(RenderTest, OverlayLayerDrawsOverANearerObjectAndCullingMaskHidesLayers) {
  AddSun({0.3f, -1, 0.6f});
  AddBlock({0, 0, 0}, {0.9f, 0.1f, 0.1f});  // in front
  // Smaller and farther away, so the red box hides it completely in an ordinary depth test.
  MeshRenderer* behind = AddBlock({0, 0, 3}, {0.1f, 0.9f, 0.1f}, {0.5f, 0.5f, 0.5f});
  behind->object()->set_layer(5);
  // Layers are bits of a mask, so layer 5 is 1 << 5 = 32.
  RenderSettings::Of(scene()).overlay_layers = 1u << 5;
  Rgb c = At(Render(), kW / 2, kH / 2);
  EXPECT_GT(c.g, 2 * c.r) << "the overlay layer shows through the red box";

  RenderSettings::Of(scene()).overlay_layers = 0;
  c = At(Render(), kW / 2, kH / 2);
  EXPECT_GT(c.r, 2 * c.g) << "as a normal layer it is hidden behind the red box";

  // A camera that does not draw layer 0 sees only the green box.
  cam_->culling_mask = 1 << 5;
  c = At(Render(), kW / 2, kH / 2);
  EXPECT_GT(c.g, 2 * c.r);
}

TEST_F(RenderTest, CamerasDrawByDepthAndClearAsAsked) {
  AddSun({0.3f, -1, 0.6f});
  AddBlock({0, 0, 0}, {0.9f, 0.1f, 0.1f});
  MeshRenderer* blue = AddBlock({0, 0, 0}, {0.1f, 0.1f, 0.9f}, {0.3f, 0.3f, 0.3f});
  blue->object()->set_layer(7);
  // Everything but layer 7, so the blue box is left to the second camera.
  cam_->culling_mask = ~(1 << 7);
  // A second camera over the first: keeps its colour, clears the depth, draws the blue box only.
  Object* o = scene().CreateObject("second");
  o->SetPosition({0, 0, -4});
  auto* second = o->AddComponent<Camera>();
  second->depth = 1;
  // The blue box sits inside the red cube. If the first camera's depth were kept, the red front
  // face would hide it; if the colour were cleared too, the red beside it would be lost.
  second->clear = CameraClear::Depth;
  second->culling_mask = 1 << 7;
  Image img = Render();
  EXPECT_EQ(renderer().stats().cameras, 2);
  Rgb c = At(img, kW / 2, kH / 2);
  EXPECT_GT(c.b, 2 * c.r);
  // Ten pixels to the side is past the small box but still on the cube.
  Rgb edge = At(img, kW / 2 + 10, kH / 2);  // beside the small box: the first camera's red
  EXPECT_GT(edge.r, 2 * edge.b);

  // Now the second camera wipes the colour as well, so yellow replaces the first camera's sky even
  // in the corner.
  second->clear = CameraClear::SolidColor;
  second->background = {1, 1, 0, 1};
  Rgb corner = At(Render(), 2, 2);
  EXPECT_GT(corner.r, 240);
  EXPECT_GT(corner.g, 240);
  EXPECT_LT(corner.b, 15);
  // Only the main camera, by name.
  Rgb main_only = At(Render(cam_), 2, 2);
  EXPECT_GT(main_only.b, main_only.r);
}

TEST_F(RenderTest, TwoThousandInstancedCubesTakeFewDrawCalls) {
  AddSun({0.3f, -1, 0.6f});
  cam_->object()->SetPosition({0, 30, -30});
  cam_->object()->SetRotation(LookRotation(Vec3{0, -30, 30}.Normalized()));
  auto mesh = SharedPrimitive("box");
  const char* names[] = {"metal", "wood", "plastic", "rubber"};
  for (int i = 0; i < 2000; ++i) {
    Object* o = scene().CreateObject("b");
    // 50 columns from x = -25 to 24 and 40 rows from z = -20 to 19.
    o->SetPosition({float(i % 50) - 25, 0, float(i / 50) - 20});
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    // One mesh and four materials in turn: the 2000 cubes fall into four groups, which is where
    // the limit of 4 calls comes from.
    r->shared_material = FindMaterial(names[i % 4]);
  }
  Image img = Render();
  const RenderStats& s = renderer().stats();
  EXPECT_GT(s.renderers, 1900);  // a few at the near corners are outside the view
  EXPECT_LE(s.surface_draw_calls, 4);
  EXPECT_LE(s.shadow_draw_calls, 4);
  EXPECT_LT(s.draw_calls, 20);
  // A box has six faces of two triangles. The exact product also shows that culled cubes add
  // nothing and that the sky is not counted.
  EXPECT_EQ(s.triangles, s.renderers * 12);
  EXPECT_GT(Difference(At(img, kW / 2, kH / 2), At(img, kW / 2, 2)), 30);  // blocks, not sky
}

// Renderers leaving in bulk (destroyed, switched off, their object hidden) in any order: the ones gone
// are not drawn, every one left still is, and one switched back on is drawn again.
TEST_F(RenderTest, RenderersLeavingInBulkVanishAndTheRestStay) {
  AddSun({0.3f, -1, 0.6f});
  cam_->object()->SetPosition({0, 0, -12});
  std::vector<MeshRenderer*> row;
  // Centres run from x = -6 to 6 in steps of 1.5, so each block stands clear of its neighbours and
  // can be probed alone.
  for (int i = 0; i < 9; ++i) row.push_back(AddBlock({float(i) * 1.5f - 6, 0, 0}, {0.9f, 0.1f, 0.1f}));
  auto red = [](Rgb p) { return p.r > 90 && p.r > 2 * p.g; };
  scene().Destroy(row[0]->object());
  scene().Destroy(row[4]->object());
  row[8]->set_enabled(false);
  row[2]->object()->SetActive(false);
  // Destroys the renderer only; its object stays in the scene, unlike blocks 0 and 4.
  scene().Destroy(row[5]);
  row[6]->set_enabled(false);
  // One frame passes with block 6 switched off, so switching it on afterwards tests a real return
  // and not a change that cancels itself.
  app_.RunFrames(1, 1.0f / 60);
  row[6]->set_enabled(true);
  Image img = Render();
  // Blocks 1, 3, 6 and 7 remain, which gives the count of 4 below.
  const bool shown[] = {false, true, false, true, false, false, true, true, false};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(red(AtWorld(img, {float(i) * 1.5f - 6, 0, -0.5f})), shown[i]) << "block " << i;
  EXPECT_EQ(renderer().stats().renderers, 4);
}

TEST_F(RenderTest, InterfaceQuadsLinesAndParticles) {
  auto& list = scene().Service<DrawList2D>();
  list.AddRect({0, 0, 20, 10}, {0, 0, 1, 1});  // bottom-left, in pixels
  Quad2D clipped;
  clipped.corners[0] = {100, 50};
  clipped.corners[1] = {150, 50};
  clipped.corners[2] = {150, 100};
  clipped.corners[3] = {100, 100};
  clipped.color = {1, 0, 1, 1};
  clipped.clipped = true;
  // The clip spans x = 100 to 125 of a quad that reaches 150, so the probe at 110 is inside and
  // the one at 140 is cut away.
  clipped.clip = {100, 50, 25, 50};  // only the left half
  list.Add(clipped);
  auto tex = Texture::Create(2, 1);
  tex->SetPixel(0, 0, 255, 255, 0);
  tex->SetPixel(1, 0, 0, 255, 255);
  // Keeps the yellow and the cyan texel from blending. Each covers 10 pixels of the rect, and the
  // probes at 45 and 55 fall into separate halves.
  tex->linear_filter = false;
  list.AddRect({40, 100, 20, 10}, {1, 1, 1, 1}, tex);

  Image img = Render(nullptr, true);
  // Interface coordinates count from the bottom and image rows from the top, hence kH - 1 - y in
  // these probes.
  Rgb blue = At(img, 5, kH - 1 - 5);
  EXPECT_GT(blue.b, 240);
  EXPECT_LT(blue.r, 15);
  Rgb inside = At(img, 110, kH - 1 - 70), outside = At(img, 140, kH - 1 - 70);
  EXPECT_GT(inside.r, 240);
  EXPECT_LT(inside.g, 15);
  EXPECT_LT(outside.r, 240);  // clipped away: sky
  Rgb left = At(img, 45, kH - 1 - 105), right = At(img, 55, kH - 1 - 105);
  EXPECT_GT(left.r, 240);
  EXPECT_LT(left.b, 15);
  EXPECT_LT(right.r, 15);
  EXPECT_GT(right.b, 240);
  // The same list without the interface pass: the blue rect must be gone.
  Image no_ui = Render(nullptr, false);
  EXPECT_LT(At(no_ui, 5, kH - 6).b, 240);

  list.Clear();
  Object* beam = scene().CreateObject("beam");
  auto* line = beam->AddComponent<LineRenderer>();
  line->SetPositions(std::vector<Vec3>{{-3, 0, 2}, {3, 0, 2}});
  line->start_width = line->end_width = 0.4f;
  line->start_color = line->end_color = {1, 0.5f, 0, 1};
  Rgb c = At(Render(), kW / 2, kH / 2);
  EXPECT_GT(c.r, 230);
  // The scene has no sun, so the line has to show its own colour: 0.5 * 255 is about 128.
  EXPECT_NEAR(c.g, 128, 20);
  EXPECT_LT(c.b, 30);
  // Hidden so that its orange cannot colour the particle check, which probes the same pixel.
  beam->SetActive(false);

  Object* fx = scene().CreateObject("fx");
  fx->SetPosition({0, 0, 1});
  auto* ps = fx->AddComponent<ParticleSystem>();
  ps->Clear();
  // No speed and a point shape keep the particles on the emitter, in the middle of the view.
  ps->start_speed = 0;
  ps->start_size = 1.5f;
  ps->end_size = 1;
  ps->shape = ParticleShape::Point;
  ps->start_color = ps->end_color = {1, 1, 1, 1};
  ps->Emit(3);
  // Ends the emission only; the three particles already out must survive it.
  ps->Stop();
  c = At(Render(), kW / 2, kH / 2);
  EXPECT_GT(c.sum(), 700) << "stopped, the emitted particles are still drawn";
}

TEST_F(RenderTest, CaptureCameraAndResizedTargets) {
  AddSun({0.3f, -1, 0.6f});
  AddBlock({0, 0, 0}, {0.9f, 0.1f, 0.1f});
  Image a;
  ASSERT_TRUE(CaptureCamera(*cam_, 64, 32, a));
  EXPECT_EQ(a.width, 64);
  EXPECT_EQ(a.height, 32);
  EXPECT_GT(At(a, 32, 16).r, 90);
  Image b;
  // Larger than the first capture and of another shape, so a target kept from the first size would
  // not do. Both probes are the middle of their picture.
  ASSERT_TRUE(CaptureCamera(*cam_, 200, 300, b));
  EXPECT_GT(At(b, 100, 150).r, 90);
  EXPECT_FALSE(renderer().RenderToImage(scene(), cam_, 0, 10, false, b));
  // 1 << 20 is over a million pixels a side. Like the zero width above, it must be refused before
  // the output image is touched.
  EXPECT_FALSE(renderer().RenderToImage(scene(), cam_, 1 << 20, 1 << 20, false, b));
  EXPECT_EQ(b.width, 200);  // untouched by the refused sizes
}

// The window's own framebuffer (a hidden window here): what the game loop draws and presents.
TEST_F(RenderTest, WindowFramebufferShowsTheScene) {
  AddSun({0.3f, -1, 0.6f});
  AddBlock({0, 0, 0}, {0.9f, 0.1f, 0.1f});
  WindowOptions wo;
  wo.width = 96;
  wo.height = 64;
  wo.hidden = true;
  wo.vsync = false;
  std::string error;
  auto window = GraphicsContext::OpenWindow(wo, error);
  // A machine may offer an off-screen context but no window, so this case skips instead of
  // failing.
  if (!window) GTEST_SKIP() << "no window: " << error;
  // Needed before drawing, and also for glReadPixels below, which reads from whichever context is
  // current.
  window->MakeCurrent();
  EXPECT_EQ(GraphicsContext::Current(), window.get());
  int w = 0, h = 0;
  // The drawable may differ from the 96 by 64 asked for, so the drawing and the probe use the
  // reported size.
  window->DrawableSize(w, h);
  ASSERT_GT(w, 0);
  window->renderer().RenderFrame(scene(), w, h);
  uint8_t px[4] = {};
  // Read before Present, because a swap leaves the back buffer's contents undefined.
  glReadPixels(w / 2, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_GT(px[0], 90);
  EXPECT_GT(px[0], 2 * px[1]);
  window->Present();
  window.reset();
  // The off-screen context is current again for the other tests.
  EXPECT_NE(GraphicsContext::Current(), nullptr);
  Image img = Render();
  EXPECT_GT(At(img, kW / 2, kH / 2).r, 90);
}

// Every primitive on a ground, with shadows, fog and the sky, by day and by night. With
// BRICKMOOR_RENDER_DUMP set to a folder the pictures are written there to be looked at.
TEST_F(RenderTest, ShowcaseOfPrimitivesByDayAndNight) {
  cam_->object()->SetPosition({0, 4, -9});
  cam_->object()->SetRotation(Quat::Euler(18, 0, 0));
  RenderSettings& rs = RenderSettings::Of(scene());
  rs.fog = true;
  rs.fog_density = 0.02f;
  AddSun({0.5f, -0.8f, 0.6f});
  Object* ground = scene().CreateObject("ground");
  ground->SetPosition({0, -0.5f, 20});
  ground->SetLocalScale({200, 0.1f, 200});
  auto* g = ground->AddComponent<MeshRenderer>();
  g->mesh = SharedPrimitive("box");
  g->shared_material = FindMaterial("ground");
  g->material().tiling = {50, 50};
  const char* meshes[] = {"box", "wedge", "cylinder", "sphere", "capsule", "cone", "torus"};
  const char* materials[] = {"metal", "wood", "plastic", "rubber", "glass", "default", "lamp"};
  const Color colours[] = {{0.9f, 0.2f, 0.2f}, {1, 1, 1},          {0.2f, 0.5f, 0.9f}, {0.9f, 0.8f, 0.2f},
                           {1, 1, 1, 0.4f},    {0.3f, 0.8f, 0.3f}, {1, 1, 1}};
  // The three arrays are read in parallel: entry i gives the mesh, the material and the colour, so
  // they must stay the same length as this loop.
  for (int i = 0; i < 7; ++i) {
    Object* o = scene().CreateObject(meshes[i]);
    o->SetPosition({float(i) * 1.6f - 4.8f, 0.5f, float(i % 2) * 2.0f});
    o->SetRotation(Quat::Euler(0, 25, 0));
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = SharedPrimitive(meshes[i]);
    r->shared_material = FindMaterial(materials[i]);
    // Glass and lamp, entries 4 and 6, keep the look of their shared materials, so the colours
    // listed for them are not applied.
    if (i != 4 && i != 6) r->material().color = colours[i];
  }
  // Four columns in three rows at z = 12, 24 and 36, so the fog has something to fade at growing
  // distances.
  for (int i = 0; i < 12; ++i) AddBlock({float(i % 4) * 3 - 4.5f, 0.5f, 12.0f + float(i / 4) * 12}, {0.8f, 0.8f, 0.8f});
  Object* beam = scene().CreateObject("beam");
  auto* line = beam->AddComponent<LineRenderer>();
  line->SetPositions(std::vector<Vec3>{{-5, 2.5f, 0}, {0, 3.0f, 2}, {5, 2.5f, 0}});
  line->start_color = {1, 0.2f, 0.1f, 1};
  line->end_color = {1, 0.9f, 0.1f, 1};
  Object* fx = scene().CreateObject("fx");
  fx->SetPosition({4.8f, 1.2f, 2});
  fx->SetRotation(Quat::Euler(-90, 0, 0));
  auto* ps = fx->AddComponent<ParticleSystem>();
  ps->start_color = {1, 0.6f, 0.2f, 1};
  ps->additive = true;
  // No app frames run here, so the system is advanced by hand for one second to have particles in
  // the picture.
  ps->Simulate(0.5f);
  ps->Simulate(0.5f);

  const char* dump = std::getenv("BRICKMOOR_RENDER_DUMP");
  Rgb day_sky{};
  // Day has to come first: its pass stores day_sky, which the night pass is measured against.
  for (bool night : {false, true}) {
    rs.SetNight(night);
    rs.fog_color = night ? Color{0.06f, 0.07f, 0.12f, 1} : Color{0.75f, 0.85f, 0.95f, 1};
    Image img;
    // Called directly because the fixture's Render is fixed at 160 by 120.
    ASSERT_TRUE(renderer().RenderToImage(scene(), nullptr, 640, 360, false, img));
    // Sky above, lit ground below; the night sky darker than the day's.
    Rgb sky = At(img, 320, 5), ground_px = At(img, 320, 330);
    EXPECT_GT(Difference(sky, ground_px), 15);
    if (night) EXPECT_LT(sky.sum() * 3, day_sky.sum());
    else day_sky = sky;
    // Writing the pictures is extra; without the variable the checks above are the whole test.
    if (dump) {
      std::string jpeg, error;
      ASSERT_TRUE(EncodeJpeg(img, 92, jpeg, error)) << error;
      io::WriteFileAtomic(std::string(dump) + (night ? "/showcase_night.jpg" : "/showcase_day.jpg"), jpeg);
    }
  }
}

}  // namespace
}  // namespace bm
