// Catalogue icons: rendered once and cached, then taken from the cache with their pixels decoded only
// when first needed; a cache file that is not a picture is rendered again.

#include "editor/icon_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/app/app.h"
#include "platform/io/files.h"
#include "platform/io/image.h"
#include "platform/io/settings.h"
#include "platform/render/graphics_context.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

struct IconCacheTest : ::testing::Test {
  void SetUp() override {
    std::random_device r;
    data = fs::temp_directory_path() / ("brickmoor-icons-" + std::to_string(r()));
    fs::create_directories(data);
    io::SetDataFolder(data);
    Settings::ResetForTests();
    std::string error;
    ASSERT_TRUE(store.LoadFolder(io::AssetsFolder() / "objs", error)) << error;
    ASSERT_FALSE(store.all().empty());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(data, ec);
  }
  App app;  // registers the component types
  fs::path data;
  TemplateStore store;
};

double MeanDifference(const Texture& a, const Texture& b) {
  double sum = 0;
  for (size_t i = 0; i < a.pixels().size(); ++i) sum += std::abs(int(a.pixels()[i]) - int(b.pixels()[i]));
  return sum / double(a.pixels().size());
}

TEST_F(IconCacheTest, CachedIconIsDecodedWhenFirstNeededAndMatchesTheRenderedOne) {
  if (!GraphicsContext::SharedOffscreen()) GTEST_SKIP() << "no graphics context";
  const Object& block = *store.all().front();
  IconCache first(store);
  auto rendered = first.IconFor(block);
  ASSERT_TRUE(rendered);
  EXPECT_EQ(first.rendered(), 1);
  ASSERT_TRUE(fs::exists(first.CacheFile(block.name())));

  IconCache second(store);
  auto cached = second.IconFor(block);
  ASSERT_TRUE(cached);
  EXPECT_EQ(second.rendered(), 0);
  EXPECT_EQ(second.from_cache(), 1);
  // Its size is known at once, its pixels only once something reads or draws them.
  EXPECT_EQ(cached->width(), IconCache::kIconSize);
  EXPECT_EQ(cached->height(), IconCache::kIconSize);
  EXPECT_FALSE(cached->realized());
  ASSERT_EQ(cached->pixels().size(), rendered->pixels().size());
  EXPECT_TRUE(cached->realized());
  EXPECT_LT(MeanDifference(*cached, *rendered), 3.0);
  uint8_t corner[4], tile[4];
  cached->GetPixel(1, 1, corner);
  rendered->GetPixel(1, 1, tile);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(corner[k], tile[k], 6);
  EXPECT_EQ(corner[3], 255);
}

TEST_F(IconCacheTest, CacheFileThatIsNoPictureIsRenderedAgain) {
  if (!GraphicsContext::SharedOffscreen()) GTEST_SKIP() << "no graphics context";
  const Object& block = *store.all().front();
  IconCache icons(store);
  fs::path file = icons.CacheFile(block.name());
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(io::WriteFileAtomic(file, "not a picture"));
  auto icon = icons.IconFor(block);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icons.rendered(), 1);
  EXPECT_EQ(icons.from_cache(), 0);
  // The broken file was replaced by a good one.
  auto bytes = io::ReadFile(file);
  ASSERT_TRUE(bytes);
  int w = 0, h = 0;
  std::string error;
  EXPECT_TRUE(JpegSize(*bytes, w, h, error)) << error;
  EXPECT_EQ(w, IconCache::kIconSize);
}

}  // namespace
}  // namespace bm
