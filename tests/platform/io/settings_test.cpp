/*
 * Exercises the settings store against real files in a folder of its own for each test. A store
 * reads its file when constructed and writes it in Save, so the tests set values, save, and open a
 * second store on the same path to see what reached the disk. The write fault hook, which is
 * global, serves both to break a save at a chosen step and to count the writes.
 */
#include "platform/io/settings.h"

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "platform/io/files.h"
#include "platform/io/log.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs that overlap from sharing a folder.
    dir = fs::temp_directory_path() / ("bm_settings_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    SetLogQuiet(true);
    TakeLoggedLines();
  }
  void TearDown() override {
    // Cleared here too, since a hook left set would act on the writes of later tests.
    io::SetWriteFaultHook(nullptr);
    SetLogQuiet(false);
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(SettingsTest, KeepsTypedValuesAcrossAFlush) {
  {
    Settings s(dir / "settings.json");
    EXPECT_FALSE(s.HasKey("Music"));
    EXPECT_EQ(s.GetInt("Music", 1), 1);
    s.SetInt("Music", 0);
    s.SetFloat("Volume", 0.25f);
    s.SetString("SelectedLanguage", "Русский");
    s.SetInt("gone", 3);
    s.DeleteKey("gone");
    ASSERT_TRUE(s.Save());
  }
  Settings s(dir / "settings.json");
  // The default differs from the stored 0, so a lost key would show up as 1.
  EXPECT_EQ(s.GetInt("Music", 1), 0);
  EXPECT_EQ(s.GetFloat("Volume"), 0.25f);
  EXPECT_EQ(s.GetString("SelectedLanguage"), "Русский");
  EXPECT_FALSE(s.HasKey("gone"));
  EXPECT_EQ(s.GetString("Music", "fallback"), "fallback") << "a value of another type reads as missing";
}

TEST_F(SettingsTest, AWriteInterruptedAtAnyStepLeavesTheOldValues) {
  for (const char* step : {"write", "flush", "rename"}) {
    Settings s(dir / "settings.json");
    s.SetInt("Autosave", 1);
    ASSERT_TRUE(s.Save());
    s.SetInt("Autosave", 0);
    // The step named here fails while the ones before it go through, so the save stops at a
    // different point in each pass.
    io::SetWriteFaultHook([step](std::string_view at, const fs::path&) { return at != step; });
    EXPECT_FALSE(s.Save()) << step;
    io::SetWriteFaultHook(nullptr);
    // The store in memory already holds 0, so a new one is opened to read what the file says.
    EXPECT_EQ(Settings(dir / "settings.json").GetInt("Autosave", -1), 1) << step;
    size_t files = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    EXPECT_EQ(files, 1u) << "no temporary file is left behind after " << step;
  }
  EXPECT_NE(TakeLoggedLines().find("cannot write"), std::string::npos);
}

TEST_F(SettingsTest, SavingAValueTheStoreHoldsAlreadyWritesNothing) {
  // Every start sets its defaults again; the file is rewritten only when one of them changed.
  struct Case {
    const char* what;
    std::function<void(Settings&)> set;
    bool writes;
  } cases[] = {
      {"the same int", [](Settings& s) { s.SetInt("Music", 1); }, false},
      {"the same float", [](Settings& s) { s.SetFloat("Volume", 0.5f); }, false},
      {"the same string", [](Settings& s) { s.SetString("Language", "English"); }, false},
      {"another int", [](Settings& s) { s.SetInt("Music", 0); }, true},
      {"another string", [](Settings& s) { s.SetString("Language", "Deutsch"); }, true},
      {"the same number as another type", [](Settings& s) { s.SetFloat("Music", 1.0f); }, true},
      {"a new key", [](Settings& s) { s.SetInt("Autosave", 1); }, true},
  };
  for (const Case& c : cases) {
    Settings s(dir / "settings.json");
    // The cases share one file, so each is brought back to the same three values before its own
    // change.
    s.DeleteAll();
    s.SetInt("Music", 1);
    s.SetFloat("Volume", 0.5f);
    s.SetString("Language", "English");
    ASSERT_TRUE(s.Save());
    int writes = 0;
    // Set only after the first Save, so it counts just the save under test. Returning true lets
    // the write go ahead, and comparing with "write" counts each save once, not once for every
    // step.
    io::SetWriteFaultHook([&writes](std::string_view at, const fs::path&) {
      writes += at == "write";
      return true;
    });
    c.set(s);
    EXPECT_TRUE(s.Save()) << c.what;
    io::SetWriteFaultHook(nullptr);
    EXPECT_EQ(writes, c.writes ? 1 : 0) << c.what;
  }
}

TEST_F(SettingsTest, AnUnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
  // The first entry is well formed and only the rest is broken; the store must not take over even
  // that part, so Music reads as missing.
  std::ofstream(dir / "settings.json") << "{\"Music\": {\"i\": 1}, broken";
  Settings s(dir / "settings.json");
  EXPECT_FALSE(s.HasKey("Music"));
  EXPECT_NE(TakeLoggedLines().find("unreadable"), std::string::npos);
  bool kept = false;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("settings.json.broken-", 0) == 0) kept = true;
  EXPECT_TRUE(kept);
  s.SetInt("Music", 0);
  EXPECT_TRUE(s.Save());
  EXPECT_EQ(Settings(dir / "settings.json").GetInt("Music", 1), 0);
}

TEST_F(SettingsTest, AtomicWriteReplacesWholeFiles) {
  fs::path f = dir / "saves" / "1" / "1.qm2";
  ASSERT_TRUE(io::WriteFileAtomic(f, std::string("first")));
  // The second content is far longer than the first, and the size must match exactly, with nothing
  // of "first" added or left over.
  ASSERT_TRUE(io::WriteFileAtomic(f, std::string(100000, 'x')));
  EXPECT_EQ(io::ReadFile(f)->size(), 100000u);
  EXPECT_FALSE(io::ReadFile(dir / "missing").has_value());
}

}  // namespace
}  // namespace bm
