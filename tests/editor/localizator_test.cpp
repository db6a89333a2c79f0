// Language tables: a start lists every language by its own name but reads only the table it uses,
// the names coming from the data folder's list where that list vouches for a table's bytes; a
// changed table is read again, a broken one is reported at every start, a damaged list is told of
// once and made again.

#include "editor/localizator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/app/app.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/io/settings.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

struct LanguageListTest : ::testing::Test {
  void SetUp() override {
    const std::string run = std::to_string(std::random_device()());
    data = fs::temp_directory_path() / ("brickmoor-lang-data-" + run);
    tables = fs::temp_directory_path() / ("brickmoor-lang-tables-" + run);
    fs::create_directories(data);
    fs::create_directories(tables);
    io::SetDataFolder(data);
    Settings::ResetForTests();
    SetLogQuiet(true);
    TakeLoggedLines();
    io::SetWriteFaultHook([this](std::string_view step, const fs::path& p) {
      if (step == "rename") written.push_back(p);
      return true;
    });
    Table("0_a.json", "Russian", "Blocks-ru");
    Table("1_b.json", "English", "Blocks");
    Table("2_c.json", "German", "Bausteine");
  }
  void TearDown() override {
    SetLogQuiet(false);
    io::SetWriteFaultHook(nullptr);
    std::error_code ec;
    fs::remove_all(data, ec);
    fs::remove_all(tables, ec);
  }
  void Table(const std::string& file, const std::string& lang, const std::string& word) {
    std::ofstream(tables / file) << R"({"lang": ")" << lang << R"(", "worlds": ["x", ")" << word
                                 << R"("], "blocks_names": ["core"]})";
  }
  std::vector<Localisation> List(bool expect_whole = true) {
    std::vector<Localisation> out;
    EXPECT_EQ(localizator::ListTables(tables.string(), out), expect_whole);
    return out;
  }
  static std::string Names(const std::vector<Localisation>& l) {
    std::string s;
    for (auto& t : l) s += t.lang + (t.read ? "*" : "") + " ";
    return s;
  }

  App app;  // registers the component types
  fs::path data, tables;
  std::vector<fs::path> written;
};

TEST_F(LanguageListTest, ALaterStartKnowsEveryNameAndReadsNoTable) {
  EXPECT_EQ(Names(List()), "Russian* English* German* ");
  EXPECT_EQ(written, std::vector<fs::path>{localizator::NamesFile()});
  written.clear();
  std::vector<Localisation> again = List();
  EXPECT_EQ(Names(again), "Russian English German ");
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(TakeLoggedLines(), "");
  // A table is read when it is needed, with the texts of its file.
  ASSERT_TRUE(localizator::ReadTable(again[2]));
  EXPECT_EQ(again[2].lang, "German");
  ASSERT_EQ(again[2].worlds.size(), 2u);
  EXPECT_EQ(again[2].worlds[1], "Bausteine");

  // A changed table is read again, and its new name listed.
  Table("2_c.json", "French", "Blocs");
  EXPECT_EQ(Names(List()), "Russian English French* ");
  EXPECT_EQ(written, std::vector<fs::path>{localizator::NamesFile()});
  EXPECT_EQ(Names(List()), "Russian English French ");
}

TEST_F(LanguageListTest, ABrokenTableIsReportedAtEveryStart) {
  List();
  std::ofstream(tables / "1_b.json") << R"({"lang": "English", "worlds": [)";
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    EXPECT_EQ(Names(List(false)), "Russian ");
    std::string lines = TakeLoggedLines();
    EXPECT_NE(lines.find("language table " + (tables / "1_b.json").string() + " is broken"), std::string::npos)
        << lines;
  }
}

TEST_F(LanguageListTest, ADamagedListIsToldOfOnceAndMadeAgain) {
  List();
  const std::string good = *io::ReadFile(localizator::NamesFile());
  const std::string damages[] = {
      good.substr(0, good.size() / 2),
      R"({"format": 1, "tables": [{"file": "x", "bytes": "12", "lang": "English"}]})",
      "[]",
  };
  for (const std::string& d : damages) {
    SCOPED_TRACE(d);
    std::ofstream(localizator::NamesFile(), std::ios::trunc) << d;
    TakeLoggedLines();
    EXPECT_EQ(Names(List()), "Russian* English* German* ");
    std::string lines = TakeLoggedLines();
    EXPECT_NE(lines.find(localizator::NamesFile().string() + ": damaged"), std::string::npos) << lines;
    EXPECT_EQ(lines.find('\n'), lines.rfind('\n')) << "one line: " << lines;
    EXPECT_EQ(*io::ReadFile(localizator::NamesFile()), good);
  }
}

// The game's own selector, started twice: the second start reads only the table it shows, and
// switching reads the other one, with the same texts as its file.
TEST_F(LanguageListTest, TheSelectorShowsTheChosenTableAndReadsAnotherWhenChosen) {
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    Settings::ResetForTests();
    Settings::Get().SetString("SelectedLanguage", "English");
    App game;
    Object* o = game.scene().CreateObject("lang");
    auto* l = o->AddComponent<localizator>();
    ASSERT_EQ(localizator::instance, l);
    ASSERT_EQ(l->localisations.size(), 3u);
    EXPECT_EQ(l->cur_lang.lang, "English");
    for (auto& t : l->localisations) EXPECT_EQ(t.read, start == 0 || t.lang == "English") << t.lang;
    l->SetLanguage("German");
    Localisation file;
    file.file = (io::AssetsFolder() / "lang" / "2_german.json").string();
    ASSERT_TRUE(localizator::ReadTable(file));
    EXPECT_EQ(l->cur_lang.lang, "German");
    EXPECT_EQ(l->cur_lang.worlds, file.worlds);
    EXPECT_EQ(l->cur_lang.blocks_names, file.blocks_names);
    EXPECT_EQ(l->Word(2), file.worlds.at(2));
    game.scene().Destroy(o);
    game.RunFrames(1, 1.0f / 60);
    EXPECT_EQ(localizator::instance, nullptr);
  }
}

}  // namespace
}  // namespace bm
