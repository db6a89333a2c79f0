// The start screen: consent asked once, the main menu, the rating button, starting the game, the object
// that lives across scenes and the app-open advertising pacer.

#include <gtest/gtest.h>

#include "editor/constructor.h"
#include "editor/ui_glue.h"
#include "frontend/lobby.h"
#include "platform/app/system.h"
#include "platform/io/settings.h"
#include "platform/scene/scene.h"
#include "scenarios/harness.h"

namespace bm {
namespace {

// Plays the start scene and the ads pacer through the game harness, and checks what must survive a
// restart or a scene change. A restart is a second harness built on the first one's data folder,
// so the first is told to keep the folder and is destroyed before the second starts. Several tests
// put lambdas into hooks that outlive them, such as the address opener and the ad service factory,
// and set those hooks back as their last step. The ads tests play the ad service by hand: they set
// its readiness, call its callbacks and count what the pacer asked for.
GameHarness::Options Start(const std::filesystem::path& data = {}) {
  GameHarness::Options o;
  o.scene = "start";
  o.data_folder = data;
  return o;
}

Object* Lobby(GameHarness& g) { return g.scene().Find("lobby"); }
// A path that does not exist counts as not shown, and so does an object under a hidden parent. A
// mistyped path would therefore satisfy an EXPECT_FALSE.
bool LobbyShown(GameHarness& g, const std::string& path) {
  Object* o = Lobby(g)->Find(path);
  return o && o->active_in_hierarchy();
}

TEST(StartScreen, ConsentIsAskedOnceThenTheMenuComesAtOnce) {
  std::vector<std::string> opened;
  // Records the address and reports success through the comma operator. It holds `opened` by
  // reference, which is why the hook is cleared before the test returns.
  OpenUrlHook() = [&](const std::string& url) { return opened.push_back(url), true; };
  std::filesystem::path data;
  {
    GameHarness g(Start());
    data = g.data_folder();
    g.KeepDataFolder();
    EXPECT_TRUE(LobbyShown(g, "Policy"));
    EXPECT_FALSE(LobbyShown(g, "main"));
    g.scene().FindObjectOfType<lobby>()->OpenPP();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("privacy"), std::string::npos);
    g.scene().FindObjectOfType<lobby>()->AcceptPP();
    EXPECT_TRUE(LobbyShown(g, "main"));
    EXPECT_FALSE(LobbyShown(g, "Policy"));
    // The fallback is 0, so a 1 can only come from a stored consent.
    EXPECT_EQ(Settings::Get().GetInt("Policy", 0), 1);
  }
  GameHarness g(Start(data));
  EXPECT_TRUE(LobbyShown(g, "main"));
  EXPECT_FALSE(LobbyShown(g, "Policy"));
  OpenUrlHook() = nullptr;
}

TEST(StartScreen, TheLanguageCanBeChangedFromTheMenu) {
  GameHarness g(Start());
  g.scene().FindObjectOfType<lobby>()->AcceptPP();
  ASSERT_TRUE(g.Press("lobby/main/language"));
  ASSERT_TRUE(g.Shown("lobby/language_window"));
  ASSERT_TRUE(g.Press("lobby/language_window/frame/german"));  // chosen: the window closes
  EXPECT_FALSE(g.Shown("lobby/language_window"));
  EXPECT_EQ(GetUiText(g.Find("lobby/main/play/label")), "Spielen");
  ASSERT_TRUE(g.Press("lobby/main/language"));
  ASSERT_TRUE(g.Press("lobby/language_window/frame/back"));
  EXPECT_FALSE(g.Shown("lobby/language_window"));
}

TEST(StartScreen, AfterRatingOnceTheRatingButtonNeverShowsAgain) {
  OpenUrlHook() = [](const std::string&) { return true; };
  std::filesystem::path data;
  {
    GameHarness g(Start());
    data = g.data_folder();
    g.KeepDataFolder();
    g.scene().FindObjectOfType<lobby>()->AcceptPP();
    EXPECT_TRUE(LobbyShown(g, "main/rate"));
    g.scene().FindObjectOfType<RateUs>(true)->Click();
    EXPECT_TRUE(LobbyShown(g, "main/rate_window"));
    g.scene().FindObjectOfType<RateUs>(true)->RateGame();
    EXPECT_FALSE(LobbyShown(g, "main/rate"));
  }
  GameHarness g(Start(data));
  EXPECT_FALSE(LobbyShown(g, "main/rate"));
  OpenUrlHook() = nullptr;
}

TEST(StartScreen, PlayLoadsTheGameSceneAndOnlyOneServicesObjectSurvives) {
  GameHarness g(Start());
  g.scene().FindObjectOfType<lobby>()->AcceptPP();
  ASSERT_TRUE(g.Press("lobby/main/play"));
  g.Frames(3);
  ASSERT_NE(g.scene().FindObjectOfType<constructor>(), nullptr);
  // Counted across the whole scene: the object carried over from the start screen must be the only
  // one.
  EXPECT_EQ(g.scene().FindObjectsOfType<Instance>().size(), 1u);
  // Back to the start screen and into the game again: still one.
  std::string error;
  ASSERT_TRUE(g.app().LoadSceneNow("start", error)) << error;
  g.Frames(2);
  EXPECT_EQ(g.scene().FindObjectsOfType<Instance>().size(), 1u);
  EXPECT_EQ(g.scene().FindObjectsOfType<Ads>().size(), 1u);
}

TEST(GameRating, LaterBringsThePromptBackOnTheThirdStartAndCloseEndsIt) {
  OpenUrlHook() = [](const std::string&) { return true; };
  std::filesystem::path data;
  // `data` is empty on the first call, so the harness picks a folder; reading it back makes every
  // later call a restart on that same folder.
  auto start = [&](bool keep) {
    GameHarness::Options o;
    o.data_folder = data;
    auto g = std::make_unique<GameHarness>(o);
    data = g->data_folder();
    if (keep) g->KeepDataFolder();
    return g;
  };
  // The harness is a temporary that dies at the end of the expression, so each run has ended
  // before the next begins.
  for (int i = 1; i <= 3; ++i) EXPECT_FALSE(start(true)->Shown("rate_game")) << i;
  {
    auto g = start(true);
    ASSERT_TRUE(g->Shown("rate_game"));
    // Counting starts over with this run as 1: the next two starts stay quiet and the third shows
    // the prompt again.
    ASSERT_TRUE(g->Press("rate_game/frame/later"));
    EXPECT_FALSE(g->Shown("rate_game"));
  }
  EXPECT_FALSE(start(true)->Shown("rate_game"));  // 2
  EXPECT_FALSE(start(true)->Shown("rate_game"));  // 3
  {
    auto g = start(true);  // 4 again
    ASSERT_TRUE(g->Shown("rate_game"));
    ASSERT_TRUE(g->Press("rate_game/frame/close"));
  }
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(start(true)->Shown("rate_game"));
  start(false);
  OpenUrlHook() = nullptr;
}

// A fake service that records what the pacer asks of it.
struct FakeAds : AdService {
  bool ready = false;
  int requests = 0, shows = 0;
  void Configure(bool, int) override {}
  bool IsAppOpenReady() override { return ready; }
  void RequestAppOpen() override { ++requests; }
  void ShowAppOpen() override { ++shows; }
};

TEST(AppOpenAds, NothingInTheFirstTenSecondsThenShownWhenReadyOrOnceLoaded) {
  FakeAds* fake = nullptr;
  // Set before the harness is built, because the pacer makes its service while the start scene
  // comes up. The pacer owns the fake; the test keeps only a plain pointer.
  Ads::ServiceFactory() = [&] {
    auto f = std::make_unique<FakeAds>();
    fake = f.get();
    return f;
  };
  GameHarness g(Start());
  Ads* ads = Ads::instance;
  ASSERT_TRUE(ads && fake);
  EXPECT_EQ(fake->requests, 1);
  fake->ready = true;
  ads->OnAppForeground();
  EXPECT_EQ(fake->shows, 0);  // within the first ten seconds
  g.Seconds(10.5f);
  ads->OnAppForeground();
  EXPECT_EQ(fake->shows, 1);
  fake->on_closed();
  EXPECT_EQ(fake->requests, 2);
  // Not ready: asked for one, shown when it has loaded.
  fake->ready = false;
  ads->OnAppForeground();
  EXPECT_EQ(fake->shows, 1);
  fake->on_loaded();
  EXPECT_EQ(fake->shows, 2);
  // A failed load drops the wait; a later load shows nothing.
  ads->OnAppForeground();
  fake->on_failed_to_load();
  fake->on_loaded();
  EXPECT_EQ(fake->shows, 2);
  Ads::ServiceFactory() = [] { return std::make_unique<NoAdvertising>(); };
}

TEST(AppOpenAds, ThePacerKeepsWorkingAfterTheStartScreenIsEnteredAgain) {
  std::vector<FakeAds*> made;
  Ads::ServiceFactory() = [&] {
    auto f = std::make_unique<FakeAds>();
    made.push_back(f.get());
    return f;
  };
  GameHarness g(Start());
  Ads* first = Ads::instance;
  ASSERT_TRUE(first && made.size() == 1u);
  // Taken before the start scene is loaded again, since a second pacer could add another service
  // to `made`.
  FakeAds* fake = made[0];
  g.scene().FindObjectOfType<lobby>()->AcceptPP();
  ASSERT_TRUE(g.Press("lobby/main/play"));
  g.Frames(3);
  std::string error;
  ASSERT_TRUE(g.app().LoadSceneNow("start", error)) << error;
  g.Frames(2);
  // The newcomer's object is gone; the first pacer is still the one the return-to-app handler reaches.
  EXPECT_EQ(Ads::instance, first);
  ASSERT_TRUE(Ads::instance);
  g.Seconds(10.5f);
  fake->ready = true;
  Ads::instance->OnAppForeground();
  EXPECT_EQ(fake->shows, 1);
  Ads::ServiceFactory() = [] { return std::make_unique<NoAdvertising>(); };
}

}  // namespace
}  // namespace bm
