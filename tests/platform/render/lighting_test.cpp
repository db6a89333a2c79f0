// Lamps, glow, bounded highlights, night, the ground's and the water's looks, see-through batches:
// rendered off-screen and checked by their pixels.
#include <gtest/gtest.h>

#include "platform/app/clock.h"
#include "platform/io/files.h"
#include "platform/render/point_light.h"
#include "platform/render/water_surface.h"
#include "render_fixture.h"

namespace bm {
namespace {

using namespace render_test;

// Adds a floor and lamps to the base fixture's scene. Each test gets a new fixture object and with
// it a new app, so lamps and night settings made in one scene do not carry over to the next test.
class LightingTest : public RenderTest {
 protected:
  // A wide grey floor at y = 0 seen from above and in front.
  void Floor(const char* material = nullptr) {
    // The slab is 0.2 thick and centred at y = -0.1, which puts its top at y = 0. The camera then
    // stands 6 up and 6 back, aimed at the origin.
    MeshRenderer* r = AddBlock({0, -0.1f, 0}, {0.6f, 0.6f, 0.6f}, {60, 0.2f, 60});
    if (material) r->shared_material = FindMaterial(material);
    cam_->object()->SetPosition({0, 6, -6});
    cam_->object()->SetRotation(LookRotation(Vec3{0, -6, 6}.Normalized()));
  }
  // The default colour is warm, with more red than blue; the first test depends on that when it
  // compares the two channels under the lamp.
  point_light* Lamp(Vec3 at, float range, Color color = {1, 0.9f, 0.7f, 1}) {
    Object* o = scene().CreateObject("lamp");
    o->SetPosition(at);
    auto* l = o->AddComponent<point_light>();
    l->range = range;
    l->color = color;
    return l;
  }
};

TEST_F(LightingTest, ALampLightsTheGroundAroundItAtNightAndNothingBeyondItsRange) {
  RenderSettings::Of(scene()).SetNight(true);
  AddSun({0.3f, -1, 0.6f});
  Floor();
  // The range is 3. The near probe lies 0.8 straight below the lamp, the far one at x = 3 is about
  // 5 away and must get nothing from it.
  point_light* lamp = Lamp({-2, 0.8f, 0}, 3);
  Image lit = Render();
  Rgb under = AtWorld(lit, {-2, 0, 0}), beyond = AtWorld(lit, {3, 0, 0});
  EXPECT_GT(under.sum(), beyond.sum() + 120) << "the lamp's pool of light on the ground";
  EXPECT_GT(under.r, under.b) << "a warm lamp tints what it lights";
  EXPECT_EQ(renderer().stats().point_lights, 1);

  // Switching off the object and drawing the same scene again isolates the lamp's share: the two
  // spots must now look alike, and the far one must look as it did before.
  lamp->object()->SetActive(false);
  Image dark = Render();
  EXPECT_LT(Difference(AtWorld(dark, {-2, 0, 0}), AtWorld(dark, {3, 0, 0})), 12) << "an inactive lamp lights nothing";
  EXPECT_LT(Difference(AtWorld(dark, {3, 0, 0}), beyond), 6);
  EXPECT_EQ(renderer().stats().point_lights, 0);
}

TEST_F(LightingTest, OnlyTheNearestLampsThatReachTheViewAreUsed) {
  std::vector<point_light*> lamps;
  // The lamps stand at x = 0, 10, ... 110. Seen from x = -5 their distances are 5, 15, ... 115, so
  // index order is also distance order.
  for (int i = 0; i < 12; ++i) lamps.push_back(Lamp({float(i) * 10, 0, 0}, 2));
  // Two ways of being out: lamp 1 through its inactive object, lamp 2 through its disabled
  // component. Both must be passed over without using up a place.
  lamps[1]->object()->SetActive(false);
  lamps[2]->enabled();
  lamps[2]->set_enabled(false);
  Lamp({1000, 0, 0}, 5);  // far beyond the view distance and its own reach
  std::vector<const point_light*> got = NearestPointLights(scene(), {-5, 0, 0}, 200);
  ASSERT_EQ(got.size(), size_t(kMaxPointLights));
  // Of the ten usable lamps in the row the nearest are 0 and 3 to 9; 10 and 11 are left out as the
  // farthest. The loop runs to kMaxPointLights, so this table must change along with that
  // constant.
  const int expected[] = {0, 3, 4, 5, 6, 7, 8, 9};
  for (int k = 0; k < kMaxPointLights; ++k) EXPECT_EQ(got[size_t(k)], lamps[size_t(expected[k])]) << k;
  // From x = 2000 the closest lamp is the one at 1000. Its reach of 5 and the view distance of 10
  // are far from bridging the gap.
  EXPECT_TRUE(NearestPointLights(scene(), {2000, 0, 0}, 10).empty());
}

TEST_F(LightingTest, HighlightsStayBelowWhiteFromEveryAngle) {
  AddSun({0.2f, -1, 0.5f})->intensity = 1.6f;
  MeshRenderer* cube = AddBlock({0, 0, 0}, {1, 1, 1});
  cube->material().smoothness = 1;
  int brightest = 0;
  // Twelve steps of 30 degrees take the camera once round the cube, 3.5 out and 2.5 up, aimed at
  // the origin each time. A highlight depends on the view angle, so one position would not do.
  for (int step = 0; step < 12; ++step) {
    float a = float(step) * 30 * kDeg2Rad;
    Vec3 eye{std::sin(a) * 3.5f, 2.5f, std::cos(a) * 3.5f};
    cam_->object()->SetPosition(eye);
    cam_->object()->SetRotation(LookRotation((-eye).Normalized()));
    Image img = Render();
    // The highlight wanders over the cube, so the whole picture is searched. The sky's pixels
    // count towards the maximum too.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) brightest = std::max(brightest, At(img, x, y).sum());
  }
  // White sums to 765; the limit is 744. The lower bound of 600 keeps a dark picture from passing.
  EXPECT_LT(brightest, 3 * 248) << "a shiny white face under a strong sun still shows shading, not flat white";
  EXPECT_GT(brightest, 3 * 200) << "but it is bright";
}

TEST_F(LightingTest, AGlowingMaterialShowsItsEmissionWithoutAnyLight) {
  RenderSettings::Of(scene()).SetNight(true);
  // The block is nearly black and no sun is added, so a bright centre has to come from the
  // emission. Unchanged, 0.9, 0.6 and 0.1 would be about 230, 153 and 26; the limits below leave
  // room around these.
  MeshRenderer* bulb = AddBlock({0, 0, 0}, {0.05f, 0.05f, 0.05f});
  bulb->material().emission = {0.9f, 0.6f, 0.1f, 1};
  Rgb c = At(Render(), kW / 2, kH / 2);
  EXPECT_GT(c.r, 180);
  EXPECT_GT(c.g, 110);
  EXPECT_LT(c.b, 70);
}

TEST_F(LightingTest, AtNightALitBlockIsStillPlainlyVisible) {
  AddSun({0.3f, -1, 0.6f});
  AddBlock({0, 0, 0}, {0.7f, 0.7f, 0.7f});
  Rgb day = At(Render(), kW / 2, kH / 2);
  // Only the night setting changes between the two pictures, so their difference is due to it
  // alone.
  RenderSettings::Of(scene()).SetNight(true);
  Rgb night = At(Render(), kW / 2, kH / 2);
  EXPECT_LT(night.sum(), day.sum());
  EXPECT_GT(night.sum(), day.sum() / 4) << "moonlight and the eye's adaptation: the creation can be seen";
  EXPECT_GE(night.b, night.r) << "the night's light is cool";
}

TEST_F(LightingTest, SeeThroughPiecesOfOneMeshAndMaterialDrawAsOneBatch) {
  AddSun({0.3f, -1, 0.6f});
  AddBlock({0, -3, 8}, {0.1f, 0.1f, 0.1f}, {40, 0.2f, 40});
  // Cloned so that the colours and the transparency set below do not alter the plastic that other
  // renderers share. All the marks share just these two materials.
  auto red = FindMaterial("plastic")->Clone(), blue = FindMaterial("plastic")->Clone();
  red->color = {1, 0, 0, 0.5f};
  blue->color = {0, 0, 1, 0.5f};
  red->transparent = blue->transparent = true;
  auto sphere = SharedPrimitive("sphere");
  for (int i = 0; i < 600; ++i) {
    Object* o = scene().CreateObject("mark");
    // 30 columns by 20 rows, with the depth cycling through 0 to 6. Red and blue marks alternate
    // and mix in depth, so drawing them strictly one by one would need hundreds of calls.
    o->SetPosition({float(i % 30) * 0.3f - 4.5f, float(i / 30) * 0.3f - 3, float(i % 7)});
    o->SetLocalScale({0.2f, 0.2f, 0.2f});
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = sphere;
    r->shared_material = i % 2 ? red : blue;
  }
  Image img = Render();
  EXPECT_LE(renderer().stats().surface_draw_calls, 3) << "two see-through batches and the floor";
  // A bound below the 601 renderers in the scene, as some may fall outside the view.
  EXPECT_GT(renderer().stats().renderers, 500);
  // The marks still blend over what is behind them.
  bool blended = false;
  for (int x = 0; x < kW && !blended; ++x) {
    Rgb c = At(img, x, kH / 2);
    blended = c.r > 40 && c.b > 40;
  }
  EXPECT_TRUE(blended);
}

TEST_F(LightingTest, SeeThroughMarksBetweenTwoSolidBlocksAreNotDrawnButOnesOnOpenFacesAre) {
  AddSun({0.3f, -1, 0.6f});
  cam_->object()->SetPosition({0.5f, 2, -4});
  // From (0.5, 2, -4) this direction meets (0.5, 0, 0), the middle of the face the two blocks
  // share.
  cam_->object()->SetRotation(LookRotation(Vec3{0, -2, 4}.Normalized()));
  auto mark_look = FindMaterial("default")->Clone();
  mark_look->color = {1, 1, 0, 0.5f};
  mark_look->transparent = true;
  // A mark is a child of its block, and the blocks are unit boxes. A slab 0.01 thick centred at
  // 0.505 therefore fills 0.5 to 0.51, just outside the face.
  auto mark = [&](Object* block, Vec3 local, Vec3 size) {
    Object* m = scene().CreateObject("mark", block);
    m->SetLocalPosition(local);
    m->SetLocalScale(size);
    auto* r = m->AddComponent<MeshRenderer>();
    r->mesh = SharedPrimitive("box");
    r->shared_material = mark_look;
    return r;
  };
  Object* a = AddBlock({0, 0, 0}, {0.3f, 0.3f, 0.8f})->object();
  Object* b = AddBlock({1, 0, 0}, {0.3f, 0.3f, 0.8f})->object();
  mark(a, {0.505f, 0, 0}, {0.01f, 0.8f, 0.8f});   // between the blocks: covered by b
  mark(b, {-0.505f, 0, 0}, {0.01f, 0.8f, 0.8f});  // the same face seen from b: covered by a
  mark(a, {0, 0, -0.505f}, {0.8f, 0.8f, 0.01f});  // a's front face: open, seen by the camera
  Image img = Render();
  // The scene holds five renderers; the two marks in the shared face must be missing from the
  // count.
  EXPECT_EQ(renderer().stats().renderers, 3) << "two blocks and the open face's mark";
  // Block b has no mark on its front, so the same height on it serves as the untinted reference.
  Rgb front = AtWorld(img, {0, 0, -0.5f}), plain = AtWorld(img, {1, 0, -0.5f});
  EXPECT_GT(front.r, plain.r + 40) << "the open mark tints its face yellow";
  // Moved away, the second block covers nothing: both marks of the shared face show again.
  b->SetPosition({1, 0, 1.2f});
  // Block b now begins at z = 0.7, while a's side mark ends at z = 0.4. Nothing covers either mark
  // any more: two blocks and three marks make five.
  Render();
  EXPECT_EQ(renderer().stats().renderers, 5);
}

TEST_F(LightingTest, TheGroundIsGrassOnTheFlatRockOnSlopesAndSandAtTheShore) {
  AddSun({0.3f, -1, 0.6f});
  cam_->object()->SetPosition({0, 5, -5});
  cam_->object()->SetRotation(LookRotation(Vec3{0, -5, 5}.Normalized()));
  // One mesh of three strips: flat grass (left), a steep slope (middle), flat sand (right).
  auto mesh = std::make_shared<Mesh>();
  // Each quad brings its own four vertices, so no normal is shared between strips. The second quad
  // starts at k = 4 and gets the triangles 4, 5, 6 and 4, 6, 7. The mix is stored as the same uv
  // at all four corners; only the sand strip has a second value other than zero.
  auto quad = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 mix) {
    uint32_t k = uint32_t(mesh->positions.size());
    for (Vec3 p : {a, b, c, d}) mesh->positions.push_back(p), mesh->uvs.push_back(mix);
    mesh->indices.insert(mesh->indices.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
  };
  quad({-4, 0, -2}, {-4, 0, 2}, {-1.5f, 0, 2}, {-1.5f, 0, -2}, {0, 0});
  // This strip climbs 4 over a width of 2, about 63 degrees.
  quad({-1, -1.5f, -2}, {-1, -1.5f, 2}, {1, 2.5f, 2}, {1, 2.5f, -2}, {0, 0});
  quad({1.5f, 0, -2}, {1.5f, 0, 2}, {4, 0, 2}, {4, 0, -2}, {0, 0.6f});
  // Must come after the last quad, as the normals are worked out from the finished positions and
  // indices.
  mesh->RecalculateNormals();
  mesh->MarkChanged();
  auto* r = scene().CreateObject("ground")->AddComponent<MeshRenderer>();
  r->mesh = mesh;
  r->shared_material = FindMaterial("ground");
  // Keeps the strips visible whichever way their corners wind.
  r->material().double_sided = true;
  Image img = Render();
  // Optional: with the variable set, the picture is also written to that folder. The checks below
  // do not depend on it.
  if (const char* dir = std::getenv("BRICKMOOR_SHOTS")) {
    std::string jpeg, error;
    if (EncodeJpeg(img, 90, jpeg, error)) io::WriteFileAtomic(std::string(dir) + "/ground_mix.jpg", jpeg);
  }
  // The most typical pixel of each strip: the one that differs most from grey in the strip's way.
  auto pick = [&](int x0, int x1, auto score) {
    // Black scores 0 in both uses, so only a pixel that leans the right way replaces it. If none
    // does, best stays black and the comparisons below fail.
    Rgb best{0, 0, 0};
    for (int y = 0; y < kH; ++y)
      for (int x = x0; x < x1; ++x)
        if (score(At(img, x, y)) > score(best)) best = At(img, x, y);
    return best;
  };
  Rgb grass = pick(0, kW / 3, [](Rgb c) { return c.g - c.r; });
  Rgb sand = pick(2 * kW / 3, kW, [](Rgb c) { return c.r - c.b; });
  // The slope passes through (0, 0.5, 0), halfway along its width.
  Rgb rock = AtWorld(img, {0, 0.5f, 0});
  EXPECT_GT(grass.g, grass.r + 20);
  EXPECT_GT(grass.g, grass.b + 30);
  EXPECT_LT(std::abs(rock.r - rock.g), 20) << "rock is grey";
  EXPECT_LT(std::abs(rock.r - rock.b), 25);
  EXPECT_GT(sand.r, sand.b + 40) << "sand is yellow";
  EXPECT_GT(sand.r, grass.r + 30);
}

TEST_F(LightingTest, WaterMovesAndMirrorsTheSkyMoreAtAGrazingView) {
  AddSun({0.3f, -1, 0.6f});
  AddBlock({0, -3, 0}, {0.2f, 0.15f, 0.1f}, {80, 0.2f, 80});  // the bottom
  auto* w = scene().CreateObject("water")->AddComponent<MeshRenderer>();
  w->mesh = SharedPrimitive("plane", {.size = {80, 1, 80}});
  w->shared_material = FindMaterial("water");
  cam_->object()->SetPosition({0, 6, 0});
  // The small z keeps the view from running parallel to the up axis, the case the fixture's AddSun
  // also steers around.
  cam_->object()->SetRotation(LookRotation(Vec3{0, -1, 0.02f}.Normalized()));
  // The clock is set by hand and no frames run, so the two pictures are exactly 0.7 seconds of
  // wave movement apart.
  Time().unscaled_time = 1;
  Image down = Render();
  Time().unscaled_time = 1.7;
  Image later = Render();
  Time().unscaled_time = 0;
  int moved = 0;
  // Samples 40 pixels of the middle row; each one that changes by more than 3 counts as 1.
  for (int x = 0; x < kW; x += 4) moved += Difference(At(down, x, kH / 2), At(later, x, kH / 2)) > 3;
  EXPECT_GT(moved, 5) << "the waves move with time";

  cam_->object()->SetPosition({0, 1, -30});
  cam_->object()->SetRotation(LookRotation(Vec3{0, -0.08f, 1}.Normalized()));
  Image grazing = Render();
  // Ten rows below the middle, to stay under the horizon in a view that is almost level.
  Rgb straight = At(down, kW / 2, kH / 2), far = At(grazing, kW / 2, kH / 2 + 10);
  EXPECT_GT(far.sum(), straight.sum() + 60) << "a flat view of the water mirrors the bright sky";
  EXPECT_GT(straight.b, straight.r) << "looking down, the water is blue-green";
}

TEST_F(LightingTest, TheSkyHasCloudsWhenItsLookAsksForThem) {
  cam_->object()->SetRotation(LookRotation(Vec3{0, 1, 0.4f}.Normalized()));
  RenderSettings& rs = RenderSettings::Of(scene());
  // Zero alpha draws the sky without clouds, as the picture to compare with. The rest of the look
  // stays the same.
  rs.sky.clouds.a = 0;
  Image clear = Render();
  rs.sky.clouds.a = 0.7f;
  Image cloudy = Render();
  int changed = 0;
  // Every fourth pixel both ways gives 40 * 30 = 1200 samples. More than 40 must change, but not
  // all of them.
  for (int y = 0; y < kH; y += 4)
    for (int x = 0; x < kW; x += 4) changed += Difference(At(clear, x, y), At(cloudy, x, y)) > 30;
  EXPECT_GT(changed, 40);
  EXPECT_LT(changed, (kW / 4) * (kH / 4)) << "clouds, not an overcast sheet";
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

using namespace render_test;

TEST_F(RenderTest, AWaterSurfaceDrawsWaterAndTheUnderwaterFogSwitchesWithTheCamera) {
  AddSun({0.3f, -1, 0.6f});
  RenderSettings& rs = RenderSettings::Of(scene());
  // The ordinary fog gets its own values first, so that leaving the water has something to
  // restore.
  rs.fog = true;
  rs.fog_density = 0.003f;
  Object* sea = scene().CreateObject("sea");
  sea->SetPosition({0, 0, 0});
  auto* surface = sea->AddComponent<water_surface>();
  surface->size = {40, 60};
  // Called directly, as this test runs no app frames. The checks that follow need the renderer and
  // the water material to be in place once it returns.
  surface->Awake();
  ASSERT_NE(sea->GetComponent<MeshRenderer>(), nullptr);
  EXPECT_EQ(sea->GetComponent<MeshRenderer>()->shared_material, FindMaterial("water"));
  EXPECT_TRUE(surface->IsBelow({3, -1, 5}));
  EXPECT_FALSE(surface->IsBelow({3, 1, 5}));
  EXPECT_FALSE(surface->IsBelow({30, -1, 5})) << "outside the rectangle";

  // A white block under water, 12 units in front of a camera just below the surface.
  AddBlock({0, -3, 12}, {1, 1, 1}, {3, 3, 3});
  cam_->object()->SetPosition({0, -2.5f, 0});
  cam_->object()->SetRotation(Quat::Identity());
  Image clear = Render();
  rs.SetUnderwater(true);
  Image murky = Render();
  Rgb block_clear = At(clear, kW / 2, kH / 2), block_murky = At(murky, kW / 2, kH / 2);
  // Column 4 is near the left edge, away from the block in the middle.
  Rgb far_murky = At(murky, 4, kH / 2);
  EXPECT_GT(block_clear.sum(), block_murky.sum() + 100) << "the murk dims what is under water";
  EXPECT_GT(block_murky.g, block_murky.r + 20) << "and tints it";
  // The fog colour is kept as 0 to 1 and is scaled to 0 to 255 to be compared with a pixel.
  EXPECT_LT(Difference(far_murky, {int(rs.underwater_fog_color.r * 255), int(rs.underwater_fog_color.g * 255),
                                   int(rs.underwater_fog_color.b * 255)}),
            12)
      << "beyond the block there is only murk, no sky";
  rs.SetUnderwater(false);
  EXPECT_LT(Difference(At(Render(), kW / 2, kH / 2), block_clear), 6) << "back above, the fog is as it was";
}

}  // namespace
}  // namespace bm
