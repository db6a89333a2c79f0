// The catalogue taken from its cache is the catalogue read from the files: same templates in the same
// order with the same lists, names and hidden flags, parsed when first used; a file changed since (or a
// file it includes) is parsed at start and shows its new content; a broken one is reported at start as
// without a cache; a damaged cache is set aside with one line and made again.

#include "editor/block_catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "editor/catalogue_check.h"
#include "model/obj_info.h"
#include "platform/app/app.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/io/settings.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

// The random number in the name keeps runs going on at the same time out of each other's folder.
// The folder exists on return, and the caller has to remove it.
fs::path TempFolder(const char* what) {
  std::random_device r;
  auto p = fs::temp_directory_path() / (std::string("brickmoor-") + what + "-" + std::to_string(r()));
  fs::create_directories(p);
  return p;
}

// The tree of a template as far as a block is made of it: names, poses, components, children.
std::string Shape(const Object& o) {
  // Depth first: a node writes its name, component count and local position, then its children in
  // order between the brackets. Components enter as a count and the pose as a position, so equal
  // strings say nothing of component values or rotation.
  std::string s = o.name() + "(" + std::to_string(o.components().size()) + " " + std::to_string(o.local_position().x) +
                  "," + std::to_string(o.local_position().y) + "," + std::to_string(o.local_position().z) + ")[";
  for (size_t i = 0; i < o.child_count(); ++i) s += Shape(*o.child(i)) + ";";
  return s + "]";
}

// Gives a test an empty data folder of its own, so its first load finds no cache and has to parse
// the files, and nothing it writes reaches the next test.
struct CatalogueCacheTest : ::testing::Test {
  void SetUp() override {
    data = TempFolder("catalogue-data");
    io::SetDataFolder(data);
    Settings::ResetForTests();
    SetLogQuiet(true);
    // Throws away what was logged so far, so that a later call returns the lines of the test
    // itself.
    TakeLoggedLines();
  }
  void TearDown() override {
    SetLogQuiet(false);
    // A hook set by a test may hold references to that test's locals, so it must not outlive the
    // test.
    io::SetWriteFaultHook(nullptr);
    // With an error code, a folder that can't be removed doesn't throw out of the teardown.
    std::error_code ec;
    fs::remove_all(data, ec);
  }
  App app;  // registers the component types
  fs::path data;
};

// Copies the entries without parsing a template, so it can be called before the parsed flags are
// looked at.
std::vector<CatalogueEntry> Entries(const BlockCatalogue& c) {
  std::vector<CatalogueEntry> out;
  for (size_t i = 0; i < c.size(); ++i) out.push_back(c.at(i).entry());
  return out;
}

// Must be called before a block is dereferenced: parsed() also turns true on first use, and the
// count would then no longer tell what Load did.
int ParsedAtStart(const BlockCatalogue& c) {
  int n = 0;
  for (size_t i = 0; i < c.size(); ++i) n += c.at(i).parsed();
  return n;
}

TEST_F(CatalogueCacheTest, TheGamesCatalogueFromTheCacheIsTheOneReadFromItsFiles) {
  const fs::path objs = io::AssetsFolder() / "objs";
  std::string error;
  BlockCatalogue cold;
  ASSERT_TRUE(cold.Load(objs, error)) << error;
  // The data folder is new, so there is no cache to take a block from and all of them are parsed.
  EXPECT_EQ(ParsedAtStart(cold), static_cast<int>(cold.size()));
  ASSERT_TRUE(fs::exists(BlockCatalogue::CacheFile()));

  BlockCatalogue warm;
  ASSERT_TRUE(warm.Load(objs, error)) << error;
  EXPECT_EQ(ParsedAtStart(warm), 0);
  // Covers both loads: neither making the cache nor taking the catalogue from it may log a line.
  EXPECT_EQ(TakeLoggedLines(), "");
  // Stops the test on a difference, because the loop below uses one index for both catalogues.
  ASSERT_EQ(Entries(warm), Entries(cold));

  // Each parsed when first looked into, the same tree as read at start, its icon given before.
  auto icon = std::make_shared<Texture>(1, 1, std::vector<uint8_t>(4, 255));
  // Set while block 3 is still unparsed. The catalogue has to keep the icon and hand it to the
  // block's obj_info when the template is parsed, and to no other block.
  warm.SetIcon(3, icon);
  for (size_t i = 0; i < warm.size(); ++i) {
    // This dereference is what parses the template, so parsed() is asked after it.
    Object& t = *warm.at(i);
    EXPECT_TRUE(warm.at(i).parsed());
    EXPECT_EQ(Shape(t), Shape(*cold.at(i))) << t.name();
    const auto* info = t.GetComponent<obj_info>();
    ASSERT_TRUE(info) << t.name();
    EXPECT_EQ(info->category_index, warm.at(i).entry().category_index);
    EXPECT_EQ(info->ico, i == 3 ? icon : nullptr) << t.name();
  }
  // The same as the resource store reads and the check passes.
  TemplateStore store;
  ASSERT_TRUE(store.LoadFolder(objs, error)) << error;
  ASSERT_EQ(store.size(), warm.size());
  for (size_t i = 0; i < store.size(); ++i) EXPECT_EQ(store.all()[i]->name(), warm.at(i).name());
}

// A folder of assets of its own: objs/ with three blocks, the second including parts/wheel.json.
struct SmallCatalogue : CatalogueCacheTest {
  // The base comes first, as it sets up the data folder the cache goes to. The old assets folder
  // is noted before it is replaced, because TearDown puts it back for the tests that follow.
  void SetUp() override {
    CatalogueCacheTest::SetUp();
    old_assets = io::AssetsFolder();
    assets = TempFolder("catalogue-assets");
    io::SetAssetsFolder(assets);
    fs::create_directories(assets / "objs");
    fs::create_directories(assets / "parts");
    WriteBlocks();
  }
  // Blocks stand in the order of their file names, not of their own names: a, b, c give cube,
  // wheel, lamp. b.json holds nothing but the include, so its name and list come from
  // parts/wheel.json.
  void WriteBlocks() const {
    Write("objs/a.json", Block("cube", 1));
    Write("objs/b.json", R"({"include": "parts/wheel.json"})");
    Write("parts/wheel.json", Block("wheel", 3));
    Write("objs/c.json", Block("lamp", 7, true));
  }
  void TearDown() override {
    io::SetAssetsFolder(old_assets);
    std::error_code ec;
    fs::remove_all(assets, ec);
    CatalogueCacheTest::TearDown();
  }
  // Block("lamp", 7, true) gives {"name": "lamp", "components": [{"type": "obj_info",
  // "category_index": 7, "hiden": true}]}.
  static std::string Block(const std::string& name, int category, bool hidden = false) {
    return R"({"name": ")" + name + R"(", "components": [{"type": "obj_info", "category_index": )" +
           std::to_string(category) + R"(, "hiden": )" + (hidden ? "true" : "false") + "}]}";
  }
  // Replaces the whole file. The temporary stream closes at the end of the statement, so the text
  // is written out before a following Load reads it.
  void Write(const std::string& rel, const std::string& text) const { std::ofstream(assets / rel) << text; }
  bool Load(BlockCatalogue& c, std::string& error) const { return c.Load(assets / "objs", error); }
  // What the game said of this folder before it had a cache: the resource store and the check.
  std::string ErrorWithoutCache() const {
    TemplateStore store;
    std::string error;
    // The check runs only on a folder the store could load, so the error is that of the first
    // stage to fail.
    if (store.LoadFolder(assets / "objs", error)) CheckCatalogue(store, error);
    return error;
  }

  fs::path old_assets, assets;
};

// One change made between two starts and what the second start must show. The three lists run in
// parallel, one element per block in catalogue order.
struct Edit {
  const char* name;
  std::function<void(const SmallCatalogue&)> change;
  std::vector<std::string> names;     // the catalogue after it, in order
  std::vector<int> categories;        // the lists of those
  std::vector<bool> parsed_at_start;  // which were parsed at the second start
};

class EditedSinceTheCache : public SmallCatalogue, public ::testing::WithParamInterface<Edit> {};

TEST_P(EditedSinceTheCache, IsParsedAtStartAndShowsItsNewContent) {
  std::string error;
  {
    // The first catalogue is gone before the change is made, so only the cache file can carry
    // anything over to the next one.
    BlockCatalogue first;
    ASSERT_TRUE(Load(first, error)) << error;
  }
  GetParam().change(*this);
  BlockCatalogue again;
  ASSERT_TRUE(Load(again, error)) << error;
  std::vector<std::string> names;
  std::vector<int> categories;
  std::vector<bool> parsed;
  for (size_t i = 0; i < again.size(); ++i) {
    names.push_back(again.at(i).name());
    categories.push_back(again.at(i).entry().category_index);
    // Read after name() and entry(), so a false here also shows that neither of them parses the
    // template.
    parsed.push_back(again.at(i).parsed());
  }
  EXPECT_EQ(names, GetParam().names);
  EXPECT_EQ(categories, GetParam().categories);
  EXPECT_EQ(parsed, GetParam().parsed_at_start);
  // The cache now speaks for the new files: a third start parses nothing.
  BlockCatalogue third;
  ASSERT_TRUE(Load(third, error)) << error;
  EXPECT_EQ(ParsedAtStart(third), 0);
  EXPECT_EQ(Entries(third), Entries(again));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, EditedSinceTheCache,
    ::testing::Values(Edit{"nothing", [](auto&) {}, {"cube", "wheel", "lamp"}, {1, 3, 7}, {false, false, false}},
                      Edit{"template",
                           [](auto& f) { f.Write("objs/a.json", SmallCatalogue::Block("brick", 2)); },
                           {"brick", "wheel", "lamp"},
                           {2, 3, 7},
                           {true, false, false}},
                      Edit{"included file",
                           [](auto& f) { f.Write("parts/wheel.json", SmallCatalogue::Block("tyre", 4)); },
                           {"cube", "tyre", "lamp"},
                           {1, 4, 7},
                           {false, true, false}},
                      Edit{"new file",
                           [](auto& f) { f.Write("objs/ab.json", SmallCatalogue::Block("plate", 1)); },
                           {"cube", "plate", "wheel", "lamp"},
                           {1, 1, 3, 7},
                           {false, true, false, false}},
                      Edit{"removed file",
                           [](auto& f) { fs::remove(f.assets / "objs/a.json"); },
                           {"wheel", "lamp"},
                           {3, 7},
                           {false, false}}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "included file" becomes
      // "included_file". The cast is needed because isalnum is undefined for negative char values.
      std::string name;
      for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST_F(SmallCatalogue, ABrokenTemplateIsReportedAtStartAsWithoutACache) {
  // Each change spoils one file of a sound folder that already has a valid cache, so a load that
  // trusted the cache without looking at the files would wrongly succeed.
  const std::vector<std::pair<const char*, std::function<void()>>> breaks = {
      {"not JSON", [&] { Write("objs/c.json", R"({"name": "lamp", )"); }},
      {"unknown component", [&] { Write("objs/c.json", R"({"name": "lamp", "components": [{"type": "nope"}]})"); }},
      {"name of another", [&] { Write("objs/c.json", Block("cube", 7)); }},
      {"list of none", [&] { Write("objs/c.json", Block("lamp", 0)); }},
      {"included file gone", [&] { fs::remove(assets / "parts/wheel.json"); }},
      {"included file broken", [&] { Write("parts/wheel.json", R"({"name": 3})"); }},
  };
  for (const auto& [what, change] : breaks) {
    SCOPED_TRACE(what);
    WriteBlocks();  // the three sound blocks again, and a cache that speaks for them
    std::string error;
    BlockCatalogue first;
    ASSERT_TRUE(Load(first, error)) << error;
    change();
    BlockCatalogue again;
    // Emptied so that the text checked below can only come from the failed load.
    error.clear();
    EXPECT_FALSE(Load(again, error));
    EXPECT_FALSE(error.empty());
    // The cache must not change what is reported: the same broken folder is read by the plain
    // store and check, and the two texts have to match exactly.
    EXPECT_EQ(error, ErrorWithoutCache());
    // A failed load leaves no blocks behind, not even the two whose files are sound.
    EXPECT_EQ(again.size(), 0u);
  }
}

TEST_F(SmallCatalogue, ADamagedCacheIsSetAsideWithOneLineAndMadeAgain) {
  // Each function takes the text of a good cache and returns a damaged one. The edits rely on how
  // the cache is written, with no space after the colon in "category_index":1, for example.
  const std::vector<std::pair<const char*, std::function<std::string(const std::string&)>>> damages = {
      {"not JSON", [](const std::string& s) { return s.substr(0, s.size() / 2); }},
      {"empty", [](const std::string&) { return std::string(); }},
      {"another format",
       [](const std::string& s) { return std::string(R"({"format": 0,)") + s.substr(s.find(',') + 1); }},
      {"a list of no block",
       [](const std::string& s) {
         std::string t = s;
         // Both texts are 18 characters long, so only the digit changes; the first match is the
         // cube's entry. If the text weren't found, replace would throw rather than let the case
         // pass undamaged.
         return t.replace(t.find(R"("category_index":1)"), 18, R"("category_index":0)");
       }},
      {"an include outside the assets",
       [](const std::string& s) {
         std::string t = s;
         // 16 is the length of "parts/wheel.json". The new path climbs out of the assets folder,
         // and the cache has to be refused for it.
         return t.replace(t.find("parts/wheel.json"), 16, "../../etc/passwd");
       }},
      {"a file twice",
       [](const std::string& s) {
         // Takes the text from just after the bracket that opens the templates up to and including
         // the first "},", then inserts it again in front of itself, comma included, so the list
         // stays valid JSON.
         size_t from = s.find('[', s.find("templates")) + 1, to = s.find("},", from) + 2;
         std::string t = s;
         return t.insert(from, s.substr(from, to - from));
       }},
  };
  std::string error;
  {
    BlockCatalogue first;
    ASSERT_TRUE(Load(first, error)) << error;
  }
  const std::string good = *io::ReadFile(BlockCatalogue::CacheFile());
  for (const auto& [what, damage] : damages) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(io::WriteFileAtomic(BlockCatalogue::CacheFile(), damage(good)));
    // Drops earlier lines, so the count below is of what Load logs.
    TakeLoggedLines();
    BlockCatalogue c;
    ASSERT_TRUE(Load(c, error)) << error;
    std::string said = TakeLoggedLines();
    EXPECT_NE(said.find(BlockCatalogue::CacheFile().string()), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // One bad entry discards the whole cache: all three blocks are parsed, though the entries of
    // the others were sound.
    EXPECT_EQ(ParsedAtStart(c), 3);
    std::vector<std::string> names = {c.at(0).name(), c.at(1).name(), c.at(2).name()};
    EXPECT_EQ(names, (std::vector<std::string>{"cube", "wheel", "lamp"}));
    EXPECT_EQ(c.at(2).entry().hiden, true);
    // Byte for byte the same, so the cache text may depend on nothing but the block files.
    EXPECT_EQ(*io::ReadFile(BlockCatalogue::CacheFile()), good) << "the cache is not made again";
  }
}

TEST_F(SmallCatalogue, TheCacheIsWrittenOnlyWhenItChanges) {
  std::string error;
  BlockCatalogue first;
  ASSERT_TRUE(Load(first, error)) << error;
  std::vector<fs::path> written;
  // Notes only the rename step, so a file whose writing goes through several steps is counted
  // once.
  io::SetWriteFaultHook([&](std::string_view step, const fs::path& p) {
    if (step == "rename") written.push_back(p);
    return true;
  });
  BlockCatalogue again;
  ASSERT_TRUE(Load(again, error)) << error;
  EXPECT_TRUE(written.empty());
  Write("objs/a.json", Block("brick", 2));
  BlockCatalogue changed;
  ASSERT_TRUE(Load(changed, error)) << error;
  // The list has run since before the unchanged load, which added nothing, so the one write
  // belongs to the edited a.json.
  EXPECT_EQ(written.size(), 1u);
}

}  // namespace
}  // namespace bm
