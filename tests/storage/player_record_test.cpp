// The player's record file: first start, votes, restarts, an unreadable file, a failed write, and the
// cloud_save component in a scene.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "storage/cloud_save.h"
#include "storage/ids.h"
#include "storage/player_record_store.h"
#include "storage/stream.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

// These tests run PlayerRecordStore and cloud_save against a real data.dat in a temporary folder,
// and judge them mostly by reading that file back, so a store that merely remembers a change in
// memory fails. SetUp gives the fixture an empty folder and a quiet log, and TearDown undoes the
// process-wide settings. Damaged files are planted with WriteRaw before a store loads, and
// KeptAside finds what the store moved away. The Ids tests at the end need no folder and check the
// id generators alone.
class PlayerRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test processes running at once out of each other's
    // folder; a folder left by an earlier run is cleared first.
    folder_ = fs::temp_directory_path() / ("bm_player_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    SetLogQuiet(true);
    // The result is dropped: the call is here so that later searches of the log see this test's
    // lines, not those of the test before.
    TakeLoggedLines();
  }
  void TearDown() override {
    // The hook outlives the test that sets it, so it is cleared here, where a test that stopped at
    // a failed ASSERT still arrives.
    io::SetWriteFaultHook(nullptr);
    SetLogQuiet(false);
    fs::remove_all(folder_);
  }

  fs::path File() const { return folder_ / "data.dat"; }
  // Null stands both for a file that cannot be read and for bytes that are no player record, so
  // one ASSERT_TRUE covers both.
  std::shared_ptr<GameDataSave> ReadFile() const {
    auto bytes = io::ReadFile(File());
    if (!bytes) return nullptr;
    return ReadGameDataSave(*bytes).record;
  }
  void WriteRaw(const std::string& bytes) const { std::ofstream(File(), std::ios::binary) << bytes; }
  std::vector<fs::path> KeptAside() const {
    std::vector<fs::path> kept;
    // rfind from position 0 matches a prefix alone; whatever follows "broken-" is left open.
    for (const auto& e : fs::directory_iterator(folder_))
      if (e.path().filename().string().rfind("data.dat.broken-", 0) == 0) kept.push_back(e.path());
    return kept;
  }

  fs::path folder_;
};

bool IsLongId(const std::string& id) {
  return id.size() == kLongIdLength && id.find_first_not_of(kIdAlphabet) == std::string::npos;
}

TEST_F(PlayerRecord, FirstStartWritesANewIdAndNoVotes) {
  PlayerRecordStore store(folder_);
  store.LoadGameState();
  auto file = ReadFile();
  ASSERT_TRUE(file);
  EXPECT_TRUE(IsLongId(file->user_id.str())) << file->user_id.str();
  EXPECT_EQ(file->user_id, store.user_id());
  EXPECT_TRUE(file->votes.empty());
}

TEST_F(PlayerRecord, AVoteChangedLeavesOneEntryAndARestartKeepsAll) {
  PlayerRecordStore store(folder_);
  store.LoadGameState();
  store.SetVote(Vote("workshop1", +1));
  store.SetVote(Vote("workshop2", +1));
  // The second vote on workshop1 replaces the first in its place: two entries remain, and index 0
  // goes from +1 to -1. No save is asked for, so the file read next shows that SetVote writes by
  // itself.
  store.SetVote(Vote("workshop1", -1));

  auto file = ReadFile();
  ASSERT_TRUE(file);
  ASSERT_EQ(file->votes.size(), 2u);
  EXPECT_EQ(file->votes[0]->id, "workshop1");
  EXPECT_EQ(file->votes[0]->vote, -1);
  EXPECT_EQ(file->votes[1]->vote, +1);

  PlayerRecordStore restarted(folder_);
  restarted.LoadGameState();
  EXPECT_EQ(restarted.user_id(), store.user_id());
  ASSERT_EQ(restarted.saved_data().votes.size(), 2u);
  EXPECT_EQ(restarted.saved_data().votes[0]->vote, -1);
}

TEST_F(PlayerRecord, UnreadableFilesAreKeptAsideBeforeANewRecordIsMade) {
  ConstructionSave not_a_player_record;
  // The first is no stream at all, the second a sound stream of another class; both must count as
  // unreadable.
  const std::string cases[] = {"garbage", WriteStream(not_a_player_record)};
  for (const std::string& bytes : cases) {
    // Removing what the previous round kept lets the count of one below speak for this round
    // alone.
    for (const auto& kept : KeptAside()) fs::remove(kept);
    WriteRaw(bytes);
    PlayerRecordStore store(folder_);
    store.LoadGameState();

    auto kept = KeptAside();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(io::ReadFile(kept[0]), bytes);
    auto file = ReadFile();
    ASSERT_TRUE(file);
    EXPECT_TRUE(IsLongId(file->user_id.str()));
    EXPECT_NE(TakeLoggedLines().find("unreadable"), std::string::npos);
  }
}

TEST_F(PlayerRecord, AFifoInPlaceOfTheFileIsSetAsideWithoutWaitingOnIt) {
  fs::path file = folder_ / "data.dat";
  fs::remove(file);
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  PlayerRecordStore store(folder_);
  store.LoadGameState();  // would block for ever if the FIFO were opened for reading as a file
  ASSERT_EQ(KeptAside().size(), 1u);
  // Still being a FIFO shows that it was moved as it was, not read and copied.
  EXPECT_TRUE(fs::is_fifo(KeptAside()[0]));
  auto record = ReadFile();
  ASSERT_TRUE(record);
  EXPECT_TRUE(IsLongId(record->user_id.str()));
  EXPECT_NE(TakeLoggedLines().find("not a regular file"), std::string::npos);
}

TEST_F(PlayerRecord, AFailedWriteLeavesTheOldFileWhole) {
  PlayerRecordStore store(folder_);
  store.LoadGameState();
  auto before = io::ReadFile(File());
  // False from the hook makes the write fail at the step that would put the new file in place of
  // the old one, after the earlier steps have passed.
  io::SetWriteFaultHook([](std::string_view step, const fs::path&) { return step != "rename"; });
  store.SetVote(Vote("w", 1));
  EXPECT_FALSE(store.SaveGameState());
  EXPECT_EQ(io::ReadFile(File()), before);
  EXPECT_EQ(store.saved_data().votes.size(), 1u);  // kept in memory for the next write
}

TEST_F(PlayerRecord, CloudSaveLoadsWhenItComesAliveAndWritesVotes) {
  RegisterAllTypes();
  fs::path previous = io::DataFolder();
  // The component finds its file through the process-wide data folder. The scene has a block of
  // its own so that it is gone before the folder is set back.
  io::SetDataFolder(folder_);
  {
    Scene scene("game");
    Object* controller = scene.CreateObject("constructor");
    auto* cloud = controller->AddComponent<cloud_save>();
    EXPECT_TRUE(IsLongId(cloud->user_id()));
    auto file = ReadFile();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->user_id, cloud->user_id());

    cloud->SetVote(Vote("w", -1));
    EXPECT_EQ(ReadFile()->votes[0]->vote, -1);
    EXPECT_TRUE(IsLongId(cloud->GenerateID()));
    EXPECT_NE(cloud->GenerateID(), cloud->GenerateID());
  }
  io::SetDataFolder(previous);
}

TEST(Ids, HaveTheirLengthAndAlphabetAndDifferWhenMadeAtOnce) {
  std::set<std::string> seen;
  for (int i = 0; i < 10000; ++i) {
    std::string id = NewBlockId();
    ASSERT_EQ(id.size(), kBlockIdLength);
    ASSERT_EQ(id.find_first_not_of(kIdAlphabet), std::string::npos) << id;
    seen.insert(id);
  }
  // A repeated id would leave the set smaller than the number of ids drawn.
  EXPECT_EQ(seen.size(), 10000u) << "ids made in the same instant repeat";
  EXPECT_NE(NewLongId(), NewLongId());
}

TEST(Ids, DrawEveryCharacterAlike) {
  std::map<char, int> counts;
  for (int i = 0; i < 6200; ++i)
    for (char c : NewBlockId()) ++counts[c];
  // A character that was never drawn has no entry and would slip past the loop below, so the
  // number of entries is checked first.
  ASSERT_EQ(counts.size(), kIdAlphabet.size());
  for (auto [c, n] : counts) {
    // 1000 expected per character; the bounds are ten standard deviations away.
    EXPECT_GT(n, 700) << c;
    EXPECT_LT(n, 1300) << c;
  }
}

}  // namespace
}  // namespace bm
