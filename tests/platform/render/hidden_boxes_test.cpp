// Blocks walled in by other blocks are left out of the drawing: the picture must stay what it would be
// with every block drawn, whatever opens the inside up (a block taken away, the camera inside or close
// to the build, a neighbour that is see-through, round, smaller or turned).
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "platform/render/mesh.h"
#include "render_fixture.h"

namespace bm {
namespace {

using namespace render_test;

class HiddenBoxesTest;

/// Besides the picture matching the one with every block drawn, what a case checks.
enum class Middle {
  kLeftOut,  ///< walled in: the frame draws fewer pieces than with every block drawn
  kShows,    ///< the red middle block shows at the case's probe
  kAsItMay,  ///< only the picture
};

struct HiddenCase {
  const char* name;
  Middle middle;
  Vec3 probe;                                    // a world point on the middle block
  std::function<void(HiddenBoxesTest&)> change;  // made after a first frame of the whole build
};
void PrintTo(const HiddenCase& c, std::ostream* out) { *out << c.name; }

class HiddenBoxesTest : public RenderTest, public ::testing::WithParamInterface<HiddenCase> {
 public:
  // The 3 × 3 × 3 build's blocks by cell (x, y, z each −1, 0 or 1); the middle one is red.
  std::vector<MeshRenderer*> blocks;
  MeshRenderer* Cell(int x, int y, int z) { return blocks[size_t((x + 1) * 9 + (y + 1) * 3 + (z + 1))]; }
  MeshRenderer* Front() { return Cell(0, 0, -1); }

  void Build() {
    AddSun({0.4f, -1, 0.5f});
    AddBlock({0, -1.6f, 0}, {0.6f, 0.6f, 0.6f}, {30, 0.2f, 30});  // the ground, for the shadow
    for (int x = -1; x <= 1; ++x)
      for (int y = -1; y <= 1; ++y)
        for (int z = -1; z <= 1; ++z) {
          bool middle = x == 0 && y == 0 && z == 0;
          blocks.push_back(AddBlock({float(x), float(y), float(z)},
                                    middle ? Color{0.9f, 0.05f, 0.05f, 1} : Color{0.75f, 0.75f, 0.7f, 1}));
        }
    LookFrom({0.3f, 0.4f, -6});
  }
  using RenderTest::AddBlock;
  void LookFrom(Vec3 eye, Vec3 at = {0, 0, 0}) {
    cam_->object()->SetPosition(eye);
    cam_->object()->SetRotation(LookRotation((at - eye).Normalized()));
  }
  // The same box, only not the shared primitive: never taken for a block that may hide another.
  void DrawEveryBlock() {
    auto plain = MakePrimitive("box");
    plain->name = "plain box";
    for (MeshRenderer* r : blocks)
      if (r->mesh && r->mesh->name == "box") r->mesh = plain;
  }
};

// Largest difference of one channel between two pictures, and where.
struct Worst {
  int difference = 0, x = 0, y = 0;
};
Worst Compare(const Image& a, const Image& b) {
  Worst w;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      for (int c = 0; c < 3; ++c) {
        int d = std::abs(int(a.At(x, y)[c]) - int(b.At(x, y)[c]));
        if (d > w.difference) w = {d, x, y};
      }
  return w;
}

const Vec3 kFrontFace{0, 0, -0.5f}, kFrontCorner{0.4f, 0.4f, -0.5f};

std::function<void(HiddenBoxesTest&)> ReplaceFront(const char* mesh, Vec3 scale, Vec3 turn) {
  return [=](HiddenBoxesTest& t) {
    if (mesh) t.Front()->mesh = SharedPrimitive(mesh);
    t.Front()->object()->SetLocalScale(scale);
    t.Front()->object()->SetEulerAngles(turn);
  };
}

std::function<void(HiddenBoxesTest&)> Looking(Vec3 eye, Vec3 at) {
  return [=](HiddenBoxesTest& t) { t.LookFrom(eye, at); };
}

const HiddenCase kCases[] = {
    {"WholeBuild", Middle::kLeftOut, {}, [](HiddenBoxesTest&) {}},
    {"FrontBlockTakenAway", Middle::kShows, kFrontFace,
     [](HiddenBoxesTest& t) { t.Front()->object()->SetActive(false); }},
    {"CameraInsideTheFrontBlock", Middle::kShows, kFrontFace, Looking({0, 0, -1}, {0, 0, 1})},
    {"NearPlaneInsideTheFrontBlock", Middle::kShows, kFrontFace, Looking({0.02f, 0.02f, -1.6f}, {0.02f, 0.02f, 1})},
    {"CameraInsideACornerBlock", Middle::kAsItMay, {}, Looking({-1, -1, -1}, {0.3f, 0.2f, 1})},
    {"CameraInsideTheMiddleBlock", Middle::kAsItMay, {}, Looking({0, 0, 0}, {0.2f, 0.1f, 1})},
    {"SeeThroughFrontBlock", Middle::kShows, kFrontFace,
     [](HiddenBoxesTest& t) {
       Material& m = t.Front()->material();
       m.transparent = true;
       m.color.a = 0.25f;
     }},
    {"RoundFrontBlock", Middle::kShows, kFrontCorner, ReplaceFront("sphere", {1, 1, 1}, {})},
    {"SmallerFrontBlock", Middle::kShows, kFrontCorner, ReplaceFront(nullptr, {0.5f, 0.5f, 0.5f}, {})},
    {"TurnedFrontBlock", Middle::kShows, kFrontCorner, ReplaceFront(nullptr, {1, 1, 1}, {0, 0, 45})},
    // The front block twice: each covers all of the other's faces, yet neither is walled in.
    {"TwoBlocksInOnePlace",
     Middle::kLeftOut,
     {},
     [](HiddenBoxesTest& t) {
       t.blocks.push_back(t.AddBlock({0, 0, -1}, {0.75f, 0.75f, 0.7f, 1}));
     }},
    {"FrontLayerOneBigBlock",
     Middle::kLeftOut,
     {},
     [](HiddenBoxesTest& t) {
       for (int x = -1; x <= 1; ++x)
         for (int y = -1; y <= 1; ++y) t.Cell(x, y, -1)->object()->SetActive(x == 0 && y == 0);
       t.Front()->object()->SetLocalScale({3, 3, 1});
     }},
    {"WholeBuildHalfABlockOver",
     Middle::kLeftOut,
     {},
     [](HiddenBoxesTest& t) {
       for (MeshRenderer* r : t.blocks) r->object()->SetPosition(r->object()->position() + Vec3{0.5f, 0.5f, 0.5f});
     }},
    {"WholeBuildTurned",
     Middle::kLeftOut,
     {},
     [](HiddenBoxesTest& t) {
       Quat turn = Quat::Euler({20, 35, 10});
       for (int x = -1; x <= 1; ++x)
         for (int y = -1; y <= 1; ++y)
           for (int z = -1; z <= 1; ++z) {
             Object* o = t.Cell(x, y, z)->object();
             o->SetPosition(turn * Vec3{float(x), float(y), float(z)});
             o->SetRotation(turn);
           }
     }},
};

TEST_P(HiddenBoxesTest, LooksAsWithEveryBlockDrawn) {
  const HiddenCase& c = GetParam();
  Build();
  Render();  // the whole build first: what was left out then must come back
  c.change(*this);
  Image img = Render();
  const int drawn = renderer().stats().renderers;
  if (c.middle == Middle::kShows) {
    Rgb m = AtWorld(img, c.probe);
    EXPECT_GT(m.r, m.g + 40) << "the red middle block shows: " << m.r << " " << m.g << " " << m.b;
  }
  DrawEveryBlock();
  Image reference = Render();
  if (c.middle == Middle::kLeftOut) {
    EXPECT_LT(drawn, renderer().stats().renderers) << "the middle block is left out";
  }
  Worst w = Compare(img, reference);
  EXPECT_LE(w.difference, 2) << "at " << w.x << ", " << w.y;
}

INSTANTIATE_TEST_SUITE_P(Cases, HiddenBoxesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HiddenCase>& info) { return info.param.name; });

}  // namespace
}  // namespace bm
