// The rows of the save folders carry the paths they were listed from: two folders holding files of one
// name stay two rows, and deleting one row deletes its folder alone. Unknown blocks of a record are
// counted and named for the log.

#include "storage/library.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/io/log.h"
#include "storage/records.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("bm_library_" + std::to_string(::getpid()));
    fs::remove_all(root);
    saves = root / "saves";
    fs::create_directories(saves);
    SetLogQuiet(true);
  }
  void TearDown() override { fs::remove_all(root); }
  void Put(const fs::path& relative, const std::string& text = "x") {
    fs::create_directories((saves / relative).parent_path());
    std::ofstream(saves / relative) << text;
  }
  std::vector<LibraryRow> Rows() {
    std::vector<LibraryRow> rows = ListLibrary(saves, ".qm2");
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.folder < b.folder; });
    return rows;
  }
  fs::path root, saves;
};

TEST_F(LibraryTest, RowsOfOneNameInTwoFoldersAreDeletedEachByItsOwnPath) {
  Put("Car/Car.qm2", "first");
  Put("Car/Car.jpg");
  Put("Car2/Car.qm2", "second");
  std::vector<LibraryRow> rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "Car");
  EXPECT_EQ(rows[1].name, "Car");
  EXPECT_EQ(rows[0].record, saves / "Car" / "Car.qm2");
  EXPECT_EQ(rows[0].picture, saves / "Car" / "Car.jpg");
  EXPECT_EQ(rows[1].record, saves / "Car2" / "Car.qm2");
  EXPECT_TRUE(rows[1].picture.empty());

  ASSERT_TRUE(DeleteLibraryRow(saves, rows[1]));
  EXPECT_FALSE(fs::exists(saves / "Car2"));
  EXPECT_TRUE(fs::exists(saves / "Car" / "Car.qm2")) << "the other save of that name stays";
  EXPECT_TRUE(fs::exists(saves / "Car" / "Car.jpg"));
}

TEST_F(LibraryTest, RowsFollowTheFolderRules) {
  struct Case {
    const char* file;  // below saves
    const char* name;  // of the row of its folder
    bool record;       // the row has a record file
  } cases[] = {
      {"Tank/Tank.qm2", "Tank", true},
      {"Shot/Shot.jpg", "", false},  // a folder with only a picture: a row without a name
      {"Caps/Caps.QM2", "", false},  // the extension is exact
      {"Other/notes.txt", "", false},
      {"Odd/Other name.qm2", "Other name", true},  // the file's name, not the folder's
      {"Esc/\x1b[31mred.qm2", "\x1b[31mred", true},
  };
  for (const Case& c : cases) Put(c.file);
  std::vector<LibraryRow> rows = Rows();
  ASSERT_EQ(rows.size(), std::size(cases));
  for (const Case& c : cases) {
    fs::path folder = saves / fs::path(c.file).parent_path();
    auto row = std::find_if(rows.begin(), rows.end(), [&](auto& r) { return r.folder == folder; });
    ASSERT_NE(row, rows.end()) << c.file;
    EXPECT_EQ(row->name, c.name) << c.file;
    EXPECT_EQ(!row->record.empty(), c.record) << c.file;
  }
  auto esc = std::find_if(rows.begin(), rows.end(), [&](auto& r) { return r.folder == saves / "Esc"; });
  EXPECT_EQ(esc->shown_name, "[31mred") << "a row never shows control bytes";
}

TEST_F(LibraryTest, DeletingRefusesWhatIsNotASaveFolderOfTheLibrary) {
  Put("Car/Car.qm2");
  fs::create_directories(root / "elsewhere");
  std::ofstream(root / "elsewhere" / "keep") << "x";
  fs::create_symlink(root / "elsewhere", saves / "Link");
  LibraryRow outside{root / "elsewhere", {}, {}, "", ""};
  LibraryRow nested{saves / "Car" / "..", {}, {}, "", ""};
  LibraryRow link{saves / "Link", {}, {}, "", ""};
  for (const LibraryRow& row : {outside, nested, link}) EXPECT_FALSE(DeleteLibraryRow(saves, row)) << row.folder;
  EXPECT_TRUE(fs::exists(root / "elsewhere" / "keep"));
  EXPECT_TRUE(fs::exists(saves / "Car" / "Car.qm2"));
  EXPECT_EQ(ListLibrary(saves, ".qm2").size(), 1u) << "a linked folder is no row";
}

TEST(UnknownBlocks, AreCountedAndNamedInTheOrderMet) {
  ConstructionSave s;
  for (const char* name : {"cube", "wheel", "cube", "lamp", "wheel", "wheel"})
    s.blocks.Add(std::make_shared<ConstructionBlock>(name, "u", "id", nullptr, nullptr));
  UnknownBlocks none = FindUnknownBlocks(s, [](std::string_view) { return true; });
  EXPECT_EQ(none.count, 0u);
  EXPECT_EQ(none.summary, "");
  UnknownBlocks some = FindUnknownBlocks(s, [](std::string_view n) { return n == "cube"; });
  EXPECT_EQ(some.count, 4u);
  EXPECT_EQ(some.summary, "4 of 6 blocks: wheel \u00d73, lamp \u00d71");
}

}  // namespace
}  // namespace bm
