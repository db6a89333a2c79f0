// Combat in the real game scene: a cannon cart built from the catalogue's templates breaks the
// castle's wall through its own control; a car driven into a hidden block unlocks it in the catalogue
// for good; the effects show where a player looks. Set BRICKMOOR_SHOTS to a folder to keep pictures:
//   BRICKMOOR_SHOTS=/tmp/shots build/tests/scenarios/test_scenarios --gtest_filter='Combat*'

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "combat/damage.h"
#include "combat/weapons.h"
#include "editor/catalogue_buttons.h"
#include "editor/constructor.h"
#include "editor/orbit_cam.h"
#include "model/creation.h"
#include "model/obj_info.h"
#include "platform/app/screen.h"
#include "platform/io/files.h"
#include "platform/io/image.h"
#include "platform/io/settings.h"
#include "platform/render/camera.h"
#include "platform/render/graphics_context.h"
#include "platform/render/line_renderer.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene.h"
#include "platform/scene/template.h"
#include "scenarios/harness.h"

namespace bm {
namespace {

/// Builds creations block by block from their records, as a construction is loaded.
class Builder {
 public:
  Builder(GameHarness& g, creation* cr) : g_(g), cr_(cr) {}
  Object* Place(const char* name, Vec3 local, Quat rot = Quat::Identity()) {
    int index = g_.CatalogueIndex(name);
    if (index < 0) return nullptr;
    g_.ctl().SelectObj(index);
    auto r = std::make_shared<ConstructionBlock>();
    r->name = NString(name);
    r->trs = std::make_shared<TRS>(cr_->root_cube_inst->local_position() + local, rot, Vec3::One());
    r->color = std::make_shared<ObjectColor>(0.8f, 0.78f, 0.7f, 1);
    return g_.ctl().CreateObject(cr_, r);
  }
  /// A cart: four wheels on two axle cubes beside the root.
  std::vector<Object*> Cart() {
    std::vector<Object*> wheels;
    for (float z : {1.0f, -1.0f}) {
      Place("cube", {0, 0, z});
      // Standing on the axle cube's side faces, as the side anchors turn them.
      wheels.push_back(Place("wheel", {1, 0, z}, Quat::Euler(0, 0, -90)));
      wheels.push_back(Place("wheel", {-1, 0, z}, Quat::Euler(0, 0, 90)));
    }
    return wheels;
  }
  /// A key control driving `blocks` (directions by the side the block's up axis points to when `by_side`).
  void Control(KeyCode key, const std::vector<Object*>& blocks, bool by_side = false) {
    auto control = std::make_shared<CustomButtonData>();
    control->keyboard_button = key;
    for (Object* b : blocks) {
      auto t = std::make_shared<CustomButtonTarget>();
      t->obj_id = NString(b->GetComponent<obj_id>()->id);
      t->direction = !by_side || b->up().x > 0 ? 1 : -1;
      control->targets.Add(t);
    }
    cr_->AddControl(control);
  }

 private:
  GameHarness& g_;
  creation* cr_;
};

/// Renders the frame as the player sees it; when BRICKMOOR_SHOTS is set it is also written as name.jpg.
Image Shot(GameHarness& g, const std::string& name) {
  Image image;
  return g.Picture(name, image) ? image : Image{};
}

struct Rgb {
  float r = 0, g = 0, b = 0;
};

/// Calls `fn(r, g, b)` for each pixel of a square around the screen point where the camera sees `world`.
template <class Fn>
void ForPixelsAround(const Image& image, Vec3 world, int half, Fn&& fn) {
  Camera* cam = Camera::main();
  if (!cam || image.empty()) return;
  Vec3 s = cam->WorldToScreenPoint(world);
  int cx = int(s.x), cy = image.height - 1 - int(s.y);
  for (int y = cy - half; y <= cy + half; ++y)
    for (int x = cx - half; x <= cx + half; ++x) {
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
      const uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * image.channels];
      fn(float(p[0]), float(p[1]), float(p[2]));
    }
}

/// The mean colour of a square of pixels around the screen point of `world`.
Rgb SeenAround(const Image& image, Vec3 world, int half = 6) {
  Rgb sum;
  int n = 0;
  ForPixelsAround(image, world, half, [&](float r, float g, float b) {
    sum.r += r, sum.g += g, sum.b += b;
    ++n;
  });
  if (n) sum = {sum.r / n, sum.g / n, sum.b / n};
  return sum;
}

/// How many pixels of that square glow like fire (bright red and yellow with little blue).
int FieryAround(const Image& image, Vec3 world, int half) {
  int n = 0;
  ForPixelsAround(image, world, half, [&](float r, float, float b) { n += r > 200 && r - b > 80; });
  return n;
}

/// Points the camera at `at` from the direction (pitch, yaw) in degrees, `distance` away.
void Look(GameHarness& g, Vec3 at, float pitch, float yaw, float distance) {
  orbit_cam* cam = g.scene().FindObjectOfType<orbit_cam>();
  cam->SetFolow(nullptr, false);
  cam->cam_pos = at;
  cam->angle_vector = Vec3{pitch, yaw, 0} / cam->speed_rotation;
  cam->object()->SetPosition(at);
  if (Object* lens = cam->cam.Get()) lens->SetLocalPosition({0, 0, -distance});
  cam->cam_local_pos = {0, 0, -distance};
}

/// Pieces of the castle's front wall still standing.
int FrontWallPieces(GameHarness& g) {
  Object* castle = g.scene().Find("buildings/castle");
  if (!castle) return -1;
  int n = 0;
  for (const auto& ch : castle->children())
    if (ch->name().rfind("castle_front_", 0) == 0 && ch->active_self() && !ch->destroy_pending()) ++n;
  return n;
}

TEST(Combat, ACannonCartFiresThroughItsControlAndBreaksTheCastleWall) {
  GameHarness g;
  creation* cr = g.FirstCreation();
  ASSERT_NE(cr, nullptr);
  cr->object()->SetPosition({4, 0.5f, 0});  // in line with the wall beside the gate
  g.EditFirstCreation();
  Builder b(g, cr);
  b.Cart();
  Object* gun = b.Place("cannon", {0, 1, 0});
  ASSERT_NE(gun, nullptr);
  g.Frames(1);  // the neighbour scans
  b.Control(KeyCode::F, {gun});
  int standing = FrontWallPieces(g);
  ASSERT_GT(standing, 20);

  ASSERT_TRUE(g.Press("constructor/building/play"));
  g.Seconds(1.5f);
  ASSERT_TRUE(cr->inited);
  int f = g.input().frame();
  g.input().KeyDown(f, KeyCode::F).KeyUp(f + 300, KeyCode::F);
  bool saw_ball = false;
  for (int i = 0; i < 300; ++i) {
    g.Frames(1);
    if (!saw_ball && g.scene().Find("cannon_ball")) Shot(g, "combat_cannon_shot");
    saw_ball = saw_ball || g.scene().Find("cannon_ball");
  }
  EXPECT_TRUE(saw_ball);
  g.Seconds(1);
  Shot(g, "combat_broken_wall");
  EXPECT_LT(FrontWallPieces(g), standing) << "a piece of the front wall is gone";
  int remembered = 0;
  for (int row = 0; row < 4; ++row)
    for (int i = 0; i < 7; ++i)
      remembered += Settings::Get().HasKey("castle_front_" + std::to_string(row) + "_" + std::to_string(i));
  EXPECT_EQ(remembered, standing - FrontWallPieces(g)) << "each destroyed piece is remembered";
}

TEST(Combat, ADestroyedWallPieceIsStillGoneWhenTheGameStartsAgain) {
  std::filesystem::path folder;
  {
    GameHarness g;
    g.KeepDataFolder();
    folder = g.data_folder();
    Object* piece = g.scene().Find("buildings/castle/castle_front_1_5");
    ASSERT_NE(piece, nullptr);
    piece->GetComponent<creation_damage>()->AddDamage(Damage(1000));
    g.Frames(2);
  }
  GameHarness::Options o;
  o.data_folder = folder;
  GameHarness g(o);
  Object* piece = g.scene().Find("buildings/castle/castle_front_1_5");
  ASSERT_NE(piece, nullptr);
  EXPECT_FALSE(piece->active_self());
  EXPECT_TRUE(g.scene().Find("buildings/castle/castle_front_1_4")->active_self());
}

// A car is driven into the hidden gold cube: the block's entry appears in the catalogue, and is
// there from the start of the next game.
TEST(Combat, DrivingIntoAHiddenBlockUnlocksItForGood) {
  std::filesystem::path folder;
  int gold = -1;
  auto entry_shown = [&](GameHarness& g) {
    for (obj_select_button* e : g.scene().FindObjectsOfType<obj_select_button>(true))
      if (e->obj_index == gold) return e->object()->active_self();
    return false;
  };
  {
    GameHarness g;
    g.KeepDataFolder();
    folder = g.data_folder();
    gold = g.CatalogueIndex("gold_cube");
    ASSERT_GE(gold, 0);
    EXPECT_FALSE(entry_shown(g)) << "hidden at first";
    creation* cr = g.FirstCreation();
    g.EditFirstCreation();
    Builder b(g, cr);
    std::vector<Object*> wheels = b.Cart();
    g.Frames(1);
    b.Control(KeyCode::W, wheels, true);
    ASSERT_TRUE(g.Press("constructor/building/play"));
    g.Seconds(1.5f);
    Object* root = cr->root_cube_inst.Get();
    int f = g.input().frame();
    g.input().KeyDown(f, KeyCode::W).KeyUp(f + 600, KeyCode::W);
    Vec3 from = root->position();
    g.Seconds(1.2f);
    Vec3 heading = root->position() - from;
    heading.y = 0;
    ASSERT_GT(heading.Length(), 0.3f) << "the car moves";
    // The block lies a few units ahead on the car's way.
    Object* pickup =
        g.scene().Instantiate(*Prefab("combat_pickup_gold_cube"),
                              root->position() + heading.Normalized() * 4 + Vec3{0, 0.5f, 0}, Quat::Identity());
    Handle<Object> taken(pickup);
    g.Seconds(6);
    EXPECT_FALSE(taken) << "picked up";
    EXPECT_TRUE(entry_shown(g));
    EXPECT_EQ(Settings::Get().GetInt("hiden_gold_cube"), 1);
  }
  GameHarness::Options o;
  o.data_folder = folder;
  GameHarness g(o);
  EXPECT_TRUE(entry_shown(g)) << "still there after a restart";
}

// What a player sees of the weapons: the beam's line, the flame, a rocket's exhaust, an explosion
// against the castle, and a building on fire.
TEST(Combat, EffectsShowWhereThePlayerLooks) {
  GameHarness g;
  if (!GraphicsContext::SharedOffscreen()) GTEST_SKIP() << "no graphics context";
  creation* cr = g.FirstCreation();
  cr->object()->SetPosition({4, 0.5f, 6});
  g.EditFirstCreation();
  Builder b(g, cr);
  b.Cart();
  Object* beam = b.Place("beam_weapon", {0, 1, 0});
  Object* flame = b.Place("flamethrower", {0, 1, 1});
  Object* rack = b.Place("rocket_rack", {0, 2, 0});  // on the beam, clear of the blocks ahead
  ASSERT_TRUE(beam && flame && rack);
  g.Frames(1);
  b.Control(KeyCode::B, {beam});
  b.Control(KeyCode::F, {flame});
  b.Control(KeyCode::R, {rack});
  ASSERT_TRUE(g.Press("constructor/building/play"));
  g.Seconds(1.5f);
  Object* root = cr->root_cube_inst.Get();
  Vec3 cart = root->position();
  Look(g, cart + Vec3{0, 1, 5}, 25, -60, 12);
  g.Seconds(1);

  // The beam: its coloured line runs from the muzzle to the wall.
  Image idle = Shot(g, "combat_idle");
  int f = g.input().frame();
  g.input().KeyDown(f, KeyCode::B).KeyUp(f + 40, KeyCode::B);
  g.Frames(20);
  const std::vector<Vec3>& line = beam->GetComponent<ray_weapon>()->line_effect->positions;
  ASSERT_EQ(line.size(), 2u);
  Vec3 mid = Lerp(line[0], line[1], 0.4f);
  Rgb before = SeenAround(idle, mid, 1);
  Rgb lit = SeenAround(Shot(g, "combat_beam"), mid, 1);
  EXPECT_GT(lit.b - lit.r, before.b - before.r + 40) << "the cyan line shows";
  g.Frames(30);

  // The flame: an orange stream ahead of the nozzle.
  Vec3 stream = flame->position() + Vec3{0, 0.1f, 3};
  before = SeenAround(Shot(g, "combat_idle2"), stream, 8);
  f = g.input().frame();
  g.input().KeyDown(f, KeyCode::F).KeyUp(f + 90, KeyCode::F);
  g.Frames(45);
  Rgb fire = SeenAround(Shot(g, "combat_flamethrower"), stream, 8);
  EXPECT_GT(fire.r - fire.b, before.r - before.b + 40) << "the flame shows";
  g.Frames(60);

  // A rocket in flight and its explosion against the wall.
  f = g.input().frame();
  g.input().KeyDown(f, KeyCode::R).KeyUp(f + 30, KeyCode::R);
  Object* flying = nullptr;
  for (int i = 0; i < 40 && !flying; ++i) {
    g.Frames(1);
    for (rocket* r : g.scene().FindObjectsOfType<rocket>())
      if (r->is_lanched && Distance(r->object()->position(), rack->position()) > 4) flying = r->object();
  }
  ASSERT_NE(flying, nullptr);
  Shot(g, "combat_rocket_in_flight");
  Object* blast = nullptr;
  for (int i = 0; i < 120 && !blast; ++i) {
    g.Frames(1);
    blast = g.scene().Find("explosion");
  }
  ASSERT_NE(blast, nullptr) << "the rocket blew up at the wall";
  Vec3 at = blast->position();
  g.Frames(2);
  int boom = FieryAround(Shot(g, "combat_explosion"), at, 30);
  EXPECT_GT(boom, 100) << "the fireball";
  g.Seconds(3.5f);
  EXPECT_LT(FieryAround(Shot(g, "combat_after_explosion"), at, 30), boom / 10) << "and it is gone";
}

TEST(Combat, AHouseSetOnFireBurnsWithVisibleFlames) {
  GameHarness g;
  if (!GraphicsContext::SharedOffscreen()) GTEST_SKIP() << "no graphics context";
  Object* house = g.scene().Find("buildings/house");
  ASSERT_NE(house, nullptr);
  Object* roof = house->Find("house_roof");
  ASSERT_NE(roof, nullptr);
  Look(g, house->position() + Vec3{0, 2, 0}, 20, 200, 14);
  g.Seconds(1);
  Rgb before = SeenAround(Shot(g, "combat_house"), roof->position() + Vec3{0, 1, 0}, 8);
  for (const auto& ch : house->children())
    if (auto* r = ch->GetComponent<creation_damage>()) r->AddDamage(Damage(1, true));
  g.Seconds(1);
  Rgb burning = SeenAround(Shot(g, "combat_burning_house"), roof->position() + Vec3{0, 1, 0}, 8);
  EXPECT_GT(burning.r - burning.b, before.r - before.b + 40) << "flames over the roof";
  EXPECT_TRUE(roof->GetComponent<creation_damage>()->is_in_fire);
  g.Seconds(10);
  EXPECT_FALSE(g.scene().Find("buildings/house/house_front_0_0")) << "burnt down";
}

}  // namespace
}  // namespace bm
