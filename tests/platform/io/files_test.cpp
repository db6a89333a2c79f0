// Writing and reading the game's files: long names save, failed writes leave nothing behind,
// temporaries of crashed writes are swept, things that are not plain files are refused without
// blocking, names are made fit for folders, and logged names cannot forge lines.

#include "platform/io/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/io/log.h"

namespace bm::io {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("bm_files_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    SetLogQuiet(true);
    // Taking the lines empties the buffer, so the log checks see only what their own test logged.
    TakeLoggedLines();
  }
  void TearDown() override {
    // The hook is global and the tests' hooks refer to their local variables, so one left set
    // would be called after those are gone.
    SetWriteFaultHook(nullptr);
    fs::remove_all(dir);
  }
  /// Every entry below dir, as paths relative to it.
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
    // Directory order is unspecified, so the list is sorted to compare equal to a literal one.
    std::sort(out.begin(), out.end());
    return out;
  }
  void Touch(const fs::path& p, std::chrono::minutes age) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
    // The time is set last because writing the file would renew it; the unnamed stream has already
    // closed at the end of its statement.
    fs::last_write_time(p, fs::file_time_type::clock::now() - age);
  }
  fs::path dir;
};

TEST_F(FilesTest, NamesUpToTheLongestASaveMayHaveAreWrittenWithoutLeftovers) {
  // With ".qm2" the longest name here is 251 + 4 = 255 bytes, the usual limit for a file name. The
  // step from 240 to 241 matters for temporaries: an 11 byte suffix such as ".tmp-Zx81Qa" added to
  // the full name gives 255 bytes, then 256, so the temporary's name cannot be built that way.
  for (std::size_t length : {1u, 200u, 240u, 241u, 245u, 251u}) {
    std::string name(length, 'n');
    fs::path file = dir / name / (name + ".qm2");
    ASSERT_TRUE(WriteFileAtomic(file, "bytes")) << length;
    EXPECT_EQ(ReadFile(file), "bytes") << length;
    EXPECT_EQ(fs::directory_iterator(dir / name)->path(), file) << "only the file is left";
    fs::remove_all(dir / name);
  }
}

TEST_F(FilesTest, AFailedWriteKeepsTheOldFileAndRemovesOnlyTheFoldersItMade) {
  for (const char* step : {"write", "flush", "rename"}) {
    // Returning false makes the named step fail, so each pass breaks the write at a different
    // point. The hook holds step by reference and is cleared before the loop moves on.
    SetWriteFaultHook([&](std::string_view s, const fs::path&) { return s != step; });
    EXPECT_FALSE(WriteFileAtomic(dir / "Car" / "Car.qm2", "new")) << step;
    EXPECT_EQ(Entries(), std::vector<std::string>{}) << step << ": the new folder goes again";

    SetWriteFaultHook(nullptr);
    ASSERT_TRUE(WriteFileAtomic(dir / "Tank" / "Tank.qm2", "old"));
    SetWriteFaultHook([&](std::string_view s, const fs::path&) { return s != step; });
    EXPECT_FALSE(WriteFileAtomic(dir / "Tank" / "Tank.qm2", "new")) << step;
    EXPECT_EQ(ReadFile(dir / "Tank" / "Tank.qm2"), "old") << step;
    // Tank existed before the failed write, so it must stay, unlike the Car folder above, which
    // that write had created itself.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Tank", "Tank/Tank.qm2"})) << step;
    SetWriteFaultHook(nullptr);
    fs::remove_all(dir / "Tank");
  }
  EXPECT_NE(TakeLoggedLines().find("cannot write"), std::string::npos);
}

TEST_F(FilesTest, TemporariesOfInterruptedWritesAreSweptWhenOldAndNothingElse) {
  Touch(dir / "saves" / "Car" / ".bm-a1B2c3.tmp", std::chrono::minutes(90));
  Touch(dir / "saves" / "Car" / "Car.qm2.tmp-Zx81Qa", std::chrono::minutes(90));  // an earlier version's name
  Touch(dir / ".bm-q9W8e7.tmp", std::chrono::minutes(5));
  Touch(dir / "fresh" / ".bm-r5T4y3.tmp", std::chrono::minutes(0));  // a write of this moment
  Touch(dir / "saves" / "Car" / "Car.qm2", std::chrono::minutes(90));
  Touch(dir / "saves" / "Car" / ".bm-notes.txt", std::chrono::minutes(90));
  Touch(dir / "saves" / "Car" / "Car.tmp", std::chrono::minutes(90));
  // The three are both 90 minute temporaries in Car and the 5 minute one at the top. The one just
  // made stays, as its write may still be running. ".bm-notes.txt" has only the prefix and
  // "Car.tmp" only the ending, so neither counts as a temporary.
  EXPECT_EQ(RemoveStaleTemporaries(dir), 3);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"fresh", "fresh/.bm-r5T4y3.tmp", "saves", "saves/Car",
                                                 "saves/Car/.bm-notes.txt", "saves/Car/Car.qm2", "saves/Car/Car.tmp"}));

  Touch(dir / "saves" / ".bm-u6I7o8.tmp", std::chrono::minutes(90));
  fs::path before = DataFolder();
  SetDataFolder(dir);
  EXPECT_FALSE(fs::exists(dir / "saves" / ".bm-u6I7o8.tmp")) << "setting the data folder sweeps it";
  // Puts the global folder back, since TearDown deletes dir.
  SetDataFolder(before);
}

TEST_F(FilesTest, OnlyPlainFilesWithinTheLimitAreRead) {
  std::ofstream(dir / "plain") << "0123456789";
  // Nobody writes to this pipe, so an ordinary open for reading would wait forever; the time check
  // below is there for this row.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directories(dir / "folder");
  // The limit is inclusive: the ten bytes of "plain" are read with a limit of 10 and refused with
  // 9. A refusal gives an empty optional, not a shortened text.
  struct Case {
    const char* name;
    std::size_t limit;
    bool read;
  } cases[] = {{"plain", kMaxReadBytes, true},
               {"plain", 10, true},
               {"plain", 9, false},
               {"fifo", kMaxReadBytes, false},
               {"folder", kMaxReadBytes, false},
               {"missing", kMaxReadBytes, false}};
  for (const Case& c : cases) {
    auto started = std::chrono::steady_clock::now();
    std::optional<std::string> text = ReadFile(dir / c.name, c.limit);
    EXPECT_EQ(text.has_value(), c.read) << c.name << " " << c.limit;
    if (text) {
      EXPECT_EQ(*text, "0123456789");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.name << " blocked";
  }
#ifndef __EMSCRIPTEN__
  // A file that says it is empty but is not (as the kernel's are) is read whole.
  std::optional<std::string> status = ReadFile("/proc/self/status");
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->rfind("Name:", 0), 0u);
  EXPECT_NE(status->find("\nPid:"), std::string::npos);
#endif
  std::string log = TakeLoggedLines();
  EXPECT_NE(log.find("fifo: not a regular file"), std::string::npos) << log;
  EXPECT_NE(log.find("more than the 9 allowed"), std::string::npos) << log;
}

// Control bytes are dropped, slashes of both kinds become "_", and dots and spaces are trimmed
// from the ends, so "../up" turns into ".._up" and then "_up". The limit counts bytes but cuts
// between characters: "ab" and a two byte é make 4, so a limit of 3 leaves "ab". A name with
// nothing left comes back empty, which callers must expect.
TEST(SafeName, KeepsTextAndDropsWhatFoldersAndLogsMustNotSee) {
  struct Case {
    std::string name;
    std::size_t max;
    std::string safe;
  } cases[] = {
      {"Tank", kMaxSaveNameBytes, "Tank"},
      {"Red car 2", kMaxSaveNameBytes, "Red car 2"},
      {"two\nlines", kMaxSaveNameBytes, "twolines"},
      {"\x1b[31mred\x1b[0m", kMaxSaveNameBytes, "[31mred[0m"},
      {"tab\there\r", kMaxSaveNameBytes, "tabhere"},
      {"../up", kMaxSaveNameBytes, "_up"},
      {"a/b\\c", kMaxSaveNameBytes, "a_b_c"},
      {"..", kMaxSaveNameBytes, ""},
      {" . ", kMaxSaveNameBytes, ""},
      {"  dots...", kMaxSaveNameBytes, "dots"},
      {std::string(300, 'x'), kMaxSaveNameBytes, std::string(250, 'x')},
      {"ab\xc3\xa9", 3, "ab"},                          // é is not split
      {"\xe6\xb1\xbd\xe8\xbd\xa6", 5, "\xe6\xb1\xbd"},  // nor are longer characters
  };
  for (const Case& c : cases) EXPECT_EQ(SafeName(c.name, c.max), c.safe) << c.name;
}

TEST(LogLines, ANameCannotForgeALineOrSendEscapes) {
  SetLogQuiet(true);
  TakeLoggedLines();
  // A line break inside a message goes on as an indented line, so it cannot pass for a new entry.
  // Escape and delete are written out as text, while the tab stays as it is.
  Log("saved \"Car\nfake line\x1b[2J\x7f\"\tok");
  EXPECT_EQ(TakeLoggedLines(), "saved \"Car\n    fake line\\x1B[2J\\x7F\"\tok\n");
  Log("plain line");
  EXPECT_EQ(TakeLoggedLines(), "plain line\n");
}

}  // namespace
}  // namespace bm::io
