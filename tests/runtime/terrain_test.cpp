// The ground kept in the data folder: a later start reads back the very land the first one worked out
// (heights, the shader's mix, normals, the collider's samples), writes nothing, and a damaged file is
// told of in one line and made again.

#include "runtime/terrain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/app/app.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

template <typename T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// What a terrain gave its object: the mesh's arrays and the collider's heights.
struct Ground {
  std::vector<Vec3> positions, normals;
  std::vector<Vec2> uvs;
  std::vector<uint32_t> indices;
  std::vector<float> heights;
};

struct TerrainKeptTest : ::testing::Test {
  void SetUp() override {
    std::random_device r;
    data = fs::temp_directory_path() / ("brickmoor-terrain-" + std::to_string(r()));
    fs::create_directories(data);
    io::SetDataFolder(data);
    SetLogQuiet(true);
    TakeLoggedLines();
    io::SetWriteFaultHook([this](std::string_view step, const fs::path& p) {
      if (step == "rename") written.push_back(p);
      return true;
    });
  }
  void TearDown() override {
    SetLogQuiet(false);
    io::SetWriteFaultHook(nullptr);
    std::error_code ec;
    fs::remove_all(data, ec);
  }

  // The game's land (sea, island, rim) at a smaller grid, made in a scene of its own.
  Ground Make(int seed = 7) {
    App app;
    Object* o = app.scene().CreateObject("ground");
    o->SetActive(false);
    auto* t = o->AddComponent<terrain>();
    t->resolution = 48;
    t->seed = seed;
    t->sand_level = -1.5f;
    t->sea_depth = 14;
    o->SetActive(true);
    Ground g;
    const Mesh& m = *o->GetComponent<MeshRenderer>()->mesh;
    g.positions = m.positions, g.normals = m.normals, g.uvs = m.uvs, g.indices = m.indices;
    g.heights = o->GetComponent<HeightFieldCollider>()->heights;
    // The land is that of the terrain's own heights, and the normals those of its triangles.
    for (size_t k = 0; k < g.positions.size(); ++k) {
      EXPECT_EQ(g.positions[k].y, t->HeightAt(g.positions[k].x, g.positions[k].z)) << k;
      EXPECT_EQ(g.heights[k], g.positions[k].y) << k;
    }
    Mesh again;
    again.positions = g.positions, again.indices = g.indices;
    again.RecalculateNormals();
    EXPECT_TRUE(SameBytes(again.normals, g.normals));
    return g;
  }

  void ExpectSame(const Ground& a, const Ground& b) {
    EXPECT_TRUE(SameBytes(a.positions, b.positions));
    EXPECT_TRUE(SameBytes(a.normals, b.normals));
    EXPECT_TRUE(SameBytes(a.uvs, b.uvs));
    EXPECT_TRUE(SameBytes(a.indices, b.indices));
    EXPECT_TRUE(SameBytes(a.heights, b.heights));
  }

  std::vector<fs::path> Kept() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(data / "terrain", ec)) files.push_back(e.path());
    return files;
  }

  fs::path data;
  std::vector<fs::path> written;
};

TEST_F(TerrainKeptTest, ALaterStartReadsTheSameLandAndWritesNothing) {
  Ground first = Make();
  ASSERT_EQ(Kept().size(), 1u);
  EXPECT_EQ(written, Kept());
  written.clear();
  Ground second = Make();
  ExpectSame(first, second);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(TakeLoggedLines().find("terrain"), std::string::npos);

  // Other fields, other land: not the kept one.
  Ground other = Make(8);
  EXPECT_FALSE(SameBytes(first.heights, other.heights));
  EXPECT_EQ(Kept().size(), 2u);
}

TEST_F(TerrainKeptTest, ADamagedFileIsToldOfAndMadeAgain) {
  const Ground good = Make();
  const fs::path file = Kept().at(0);
  const std::string whole = *io::ReadFile(file);
  struct Damage {
    const char* what;
    std::string bytes;
  };
  std::string flipped = whole, other_magic = whole;
  flipped[whole.size() / 2] ^= 0x10;
  other_magic[0] = 'X';
  const Damage damages[] = {
      {"cut short", whole.substr(0, whole.size() - 5)},
      {"a byte changed", flipped},
      {"another kind of file", other_magic},
      {"empty", ""},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << d.bytes;
    TakeLoggedLines();
    written.clear();
    ExpectSame(good, Make());
    std::string lines = TakeLoggedLines();
    EXPECT_NE(lines.find(file.string() + ": damaged"), std::string::npos) << lines;
    EXPECT_EQ(lines.find('\n'), lines.rfind('\n')) << "one line: " << lines;
    EXPECT_EQ(written, std::vector<fs::path>{file});
    EXPECT_EQ(*io::ReadFile(file), whole);
  }
}

}  // namespace
}  // namespace bm
