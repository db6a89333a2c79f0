// Broken block catalogues are refused with a line per broken rule naming the file, the object and
// the field; a sound one, and the game's own, pass.

#include "editor/catalogue_check.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/app/app.h"
#include "platform/io/files.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

// Builds the JSON of one template whose first component is obj_info. `extra` is pasted straight
// after that component, so it must start with a comma, as the negative sphere case does. Nothing
// is escaped: a quote in `name` would break the text.
std::string Block(const std::string& name, int category, const std::string& extra = "") {
  return R"({"name": ")" + name + R"(", "components": [{"type": "obj_info", "category_index": )" +
         std::to_string(category) + "}" + extra + "]}";
}

// One case: the files to write, as pairs of file name and content, and the fragments the error
// must contain.
struct Catalogue {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> said;  // empty: the catalogue passes
};

// The duplicate-name case gives its message as two fragments, which leaves open what stands
// between them, such as the folder's path.
std::vector<Catalogue> Catalogues() {
  return {
      {"sound", {{"a.json", Block("cube", 1)}, {"b.json", Block("wheel", 3)}, {"c.json", Block("lamp", 7)}}, {}},
      {"empty folder", {}, {"the catalogue holds no block templates"}},
      {"two of one name",
       {{"a.json", Block("cube", 1)}, {"b.json", Block("cube", 2)}},
       {"b.json: cube: name: also the name of ", "a.json"}},
      {"no obj_info",
       {{"a.json", R"({"name": "cube", "components": []})"}},
       {"a.json: cube: a block template needs obj_info"}},
      {"no name",
       {{"a.json", R"({"components": [{"type": "obj_info", "category_index": 1}]})"}},
       {"a.json: Object: name: a block template needs a name"}},
      {"category of the chooser",
       {{"a.json", Block("cube", 0)}},
       {"a.json: cube: obj_info.category_index: 0 is not a block list (1 to 7)"}},
      {"category past the lists", {{"a.json", Block("cube", 8)}}, {"obj_info.category_index: 8 is not a block list"}},
      {"negative box",
       {{"a.json", R"({"name": "cube", "components": [{"type": "obj_info", "category_index": 1}],
                      "children": [{"name": "side", "components": [{"type": "BoxCollider", "size": [1, -1, 1]}]}]})"}},
       {"a.json: cube/side: BoxCollider.size: negative size"}},
      {"negative sphere",
       {{"a.json", Block("ball", 1, R"(, {"type": "SphereCollider", "radius": -0.5})")}},
       {"a.json: ball: SphereCollider.radius: negative size"}},
      {"every rule at once",
       {{"a.json", Block("cube", 9)}, {"b.json", Block("cube", 1)}, {"c.json", R"({"name": "x"})"}},
       {"a.json: cube: obj_info.category_index: 9", "b.json: cube: name: also the name of",
        "c.json: x: a block template needs obj_info"}},
  };
}

// The folder carries the process id, so test processes running side by side keep apart, while
// cases within one process reuse the same path in turn.
class BrokenCatalogue : public ::testing::TestWithParam<Catalogue> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("bm_catalogue_" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left, since a stray file would
    // count as part of the catalogue.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(BrokenCatalogue, IsRefusedNamingFileObjectAndField) {
  App app;  // registers the component types
  const Catalogue& c = GetParam();
  // The temporary stream closes at the end of the statement, so each file is complete on disk
  // before the folder is loaded.
  for (const auto& [file, text] : c.files) std::ofstream(dir_ / file) << text;
  TemplateStore store;
  std::string error;
  // Loading must succeed even for the broken catalogues, the empty folder included: the rules are
  // CheckCatalogue's to enforce, not the loader's.
  ASSERT_TRUE(store.LoadFolder(dir_, error)) << error;
  bool passed = CheckCatalogue(store, error);
  EXPECT_EQ(passed, c.said.empty()) << error;
  // Fragments are looked for anywhere in the text, so neither their order nor further lines
  // matter.
  for (const std::string& part : c.said) EXPECT_NE(error.find(part), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Catalogues, BrokenCatalogue, ::testing::ValuesIn(Catalogues()), [](const auto& info) {
  std::string name;
  // GoogleTest takes only letters, digits and underscores here, so "two of one name" becomes
  // "two_of_one_name"; two cases must not end up with the same name.
  for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

TEST(Catalogue, TheGamesOwnPasses) {
  App app;
  TemplateStore store;
  std::string error;
  ASSERT_TRUE(store.LoadFolder(io::AssetsFolder() / "objs", error)) << error;
  EXPECT_TRUE(CheckCatalogue(store, error)) << error;
}

}  // namespace
}  // namespace bm
