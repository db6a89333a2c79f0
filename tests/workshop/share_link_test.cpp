// Share links on the receiving side: the id a link carries, and the hand-over of a link from a second
// start to the game already running from the same data folder.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "storage/ids.h"
#include "workshop/dlink_manager.h"

namespace bm {
namespace {

TEST(ShareLinks, TheIdIsThePathWithoutItsSlashAndOnlyLettersAndDigitsPass) {
  struct Case {
    std::string link, id;
  } cases[] = {
      {"brickmoor://construction/AbCdEfGhIjKlMnOpQr12", "AbCdEfGhIjKlMnOpQr12"},
      {"https://workshop.example.org/AbCdEfGhIjKlMnOpQr12", "AbCdEfGhIjKlMnOpQr12"},
      {"brickmoor://construction/AbCd?utm=1", "AbCd"},
      {"brickmoor://construction/", ""},
      {"brickmoor://construction", ""},
      {"brickmoor://construction/abc/def", ""},  // a "/" after the id
      {"brickmoor://construction/abc/", ""},
      {"brickmoor://construction/..", ""},
      {"brickmoor://construction/a%2Fb", ""},  // nothing but letters and digits reaches an address
      {"brickmoor://construction/a b", ""},
      {"ftp://host/AbCd", ""},
      {"AbCd", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ConstructionIdFromLink(c.link), c.id) << c.link;
}

class LinkHandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path("/tmp") / ("bm_links_" + RandomId(8));
    std::filesystem::create_directories(folder_);
    TakeLaunchLinks();
  }
  void TearDown() override {
    StopListeningForLinks();
    std::filesystem::remove_all(folder_);
  }
  std::vector<std::string> Waiting() {
    std::vector<std::string> got;
    for (int i = 0; i < 500 && got.empty(); ++i) {
      got = TakeLaunchLinks();
      if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
  }
  std::filesystem::path folder_;
};

TEST_F(LinkHandOver, ASecondStartGivesItsLinkToTheRunningGame) {
  EXPECT_FALSE(HandOverToRunningGame(folder_.string(), "brickmoor://construction/A1")) << "no game runs yet";
  ASSERT_TRUE(ListenForLinks(folder_.string()));
  ASSERT_TRUE(HandOverToRunningGame(folder_.string(), "brickmoor://construction/A1"));
  EXPECT_EQ(Waiting(), std::vector<std::string>{"brickmoor://construction/A1"});
  // A link that is not a plain address is not taken.
  EXPECT_FALSE(HandOverToRunningGame(folder_.string(), "brickmoor://construction/A1\nrm -rf"));
  StopListeningForLinks();
  EXPECT_FALSE(std::filesystem::exists(folder_ / "link.sock"));
  EXPECT_FALSE(HandOverToRunningGame(folder_.string(), "brickmoor://construction/A2"));
}

TEST_F(LinkHandOver, ASocketLeftByAGameThatIsGoneIsTakenOver) {
  {
    // A plain file where the socket goes stands for what a crashed game leaves behind.
    std::ofstream(folder_ / "link.sock") << "";
  }
  // Not a socket that answers, so the game takes the place.
  ASSERT_TRUE(ListenForLinks(folder_.string()));
  ASSERT_TRUE(HandOverToRunningGame(folder_.string(), "brickmoor://construction/B2"));
  EXPECT_EQ(Waiting(), std::vector<std::string>{"brickmoor://construction/B2"});
}

}  // namespace
}  // namespace bm
