// The workshop as a player meets it, in the real game scene against a real workshop server (SQLite)
// in this process: publishing, the list and its pages, votes, downloads and share links.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "editor/constructor.h"
#include "editor/localizator.h"
#include "editor/ui_glue.h"
#include "model/creation.h"
#include "platform/app/screen.h"
#include "platform/app/system.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/io/settings.h"
#include "platform/render/graphics_context.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene.h"
#include "platform/ui/graphic.h"
#include "scenarios/harness.h"
#include "server/workshop_fixture.h"
#include "storage/cloud_save.h"
#include "workshop/database.h"
#include "workshop/dlink_manager.h"
#include "workshop/packed_date.h"
#include "workshop/workshop_screens.h"

namespace bm {
namespace {

using nlohmann::json;

// Runs the game and a real workshop server in one process, pressing the game's buttons and
// comparing what its windows show with what the server holds. The fixture starts the server, gives
// its address to the game and only then starts the game. Seed and the Server helpers talk to the
// server directly over HTTP, playing other players or checking what was stored. Answers arrive in
// real time while the game moves only when frames are run, so tests wait with Until for something
// expected and with Settle for something that must not happen. Build comes before OpenList,
// because the list is opened from the building screen.
constexpr const char* kList = "database/list/window_frame/scroll/list";

class WorkshopScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(server_.Start(test::StoreKind::sqlite, why)) << why;
    // Must be set before StartGame, so that the game finds this server and not its own.
    WorkshopAddressFromCommandLine() = server_.url();
    // The result is dropped: a link still queued from an earlier test must not open in this one.
    TakeLaunchLinks();
    StartGame();
  }
  // The game goes first, while the server it talks to is still running. The address is cleared so
  // that a later game in this process does not look for a server that has stopped.
  void TearDown() override {
    game_.reset();
    WorkshopAddressFromCommandLine().clear();
  }

  // A (re)start of the game; a restart keeps the data folder.
  void StartGame() {
    // With a game running this is a restart: its folder is kept and the old game is destroyed
    // before the new one opens the same folder. With `game_` empty it is a first start on a folder
    // of the harness's own choosing, which is why some tests reset `game_` before calling it.
    GameHarness::Options o;
    if (game_) {
      o.data_folder = game_->data_folder();
      game_->KeepDataFolder();
      game_.reset();
      kept_ = o.data_folder;
    }
    game_ = std::make_unique<GameHarness>(o);
  }

  GameHarness& g() { return *game_; }
  workshop_screens& ws() { return *g().ctl().object()->GetComponent<workshop_screens>(); }
  dlink_manager& links() { return *g().ctl().object()->GetComponent<dlink_manager>(); }

  // Frames with real time between them, so that the server's answers come in.
  template <class Pred>
  bool Until(Pred done) {
    // Tests the condition before the first sleep, so one that already holds costs no time. Gives
    // up after 1500 rounds of 2 ms, at least 3 seconds, and then asks once more for the result.
    // The condition runs many times and must not change anything.
    for (int i = 0; i < 1500 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      g().Frames(1);
    }
    return done();
  }
  // For cases with no condition to wait on, above all to show that nothing happens. The default of
  // 30 rounds at 3 ms gives a stray request at least 90 ms to reach the server and come back.
  void Settle(int frames = 30) {
    for (int i = 0; i < frames; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      g().Frames(1);
    }
  }

  // Edits the first creation and gives it `n` blocks of the player's own.
  creation* Build(int n) {
    constructor& c = g().ctl();
    creation* cr = g().FirstCreation();
    c.SelectCreationForEdit(cr);
    g().Frames(1);
    c.SelectObj(0);
    // Every block carries the player's own id, because a creation holding someone else's block is
    // refused with the id alert.
    const std::string me = c.object()->GetComponent<cloud_save>()->user_id();
    for (int i = 0; i < n; ++i) {
      auto rec = std::make_shared<ConstructionBlock>();
      rec->name = NString("cube");
      rec->user_id = NString(me);
      // Stacks the blocks upwards one unit apart, the first at height 1, so that no two share a
      // place.
      rec->trs = std::make_shared<TRS>(Vec3{0, 1.0f + i, 0}, Quat::Identity(), Vec3::One());
      rec->color = std::make_shared<ObjectColor>(0.5f, 0.5f, 0.5f, 1);
      c.CreateObject(cr, rec);
    }
    g().Frames(1);
    // Exactly `n`, so the creation must have had no recorded blocks before the call.
    EXPECT_EQ(int(cr->record().blocks.size()), n);
    return cr;
  }

  // Publishes straight to the server (as another player did); returns the id.
  std::string Seed(const std::string& name, const std::string& creator = "Bob", int blocks = 20) {
    std::string id = NewLongId();
    auto c = server_.Client();
    // One key, made from the id, goes with all three uploads: the record, the construction and the
    // icon. Tests that need an incomplete publication send only the record, with a key made in the
    // same way.
    httplib::Headers key = {{"X-Publish-Key", "seed-key-" + id}};
    const auto date = PackDate(std::chrono::system_clock::now() - std::chrono::hours(1));
    EXPECT_EQ(
        c.Put("/v1/db/constructions_users/" + id, key, test::InfoBody(name, creator, date), "application/json")->status,
        201);
    EXPECT_EQ(c.Put("/v1/files/datas/" + id + "/" + id + ".dat", key, test::ConstructionBytes(blocks, "X", name), "x")
                  ->status,
              201);
    // The size and the red value of 220 are what the icon checks in later tests rely on.
    EXPECT_EQ(c.Put("/v1/files/datas/" + id + "/" + id + ".jpg", key, test::JpegBytes(500, 300, 220), "x")->status,
              201);
    return id;
  }
  // Returns -1 when the request fails, so that a server out of reach is not mistaken for an empty
  // one, which gives 0.
  int ServerRecords() {
    auto r = server_.Client().Get("/v1/db/constructions_users?orderBy=rating");
    return r && r->status == 200 ? int(json::parse(r->body).size()) : -1;
  }
  // A failed request, an unknown id and a record without a rating all give -999, a value no test
  // waits for, so a wait simply goes on.
  long long ServerRating(const std::string& id) {
    auto r = server_.Client().Get("/v1/db/constructions_users/" + id);
    return r && r->status == 200 ? json::parse(r->body).value("rating", -999LL) : -999;
  }

  // Rows waiting to be destroyed are still children of the list, and counting them would mix the
  // old page with the new one after a repaint. A missing list gives no rows.
  std::vector<Object*> Rows() {
    std::vector<Object*> rows;
    Object* l = g().Find(kList);
    for (size_t i = 0; l && i < l->child_count(); ++i)
      if (!l->child(i)->destroy_pending()) rows.push_back(l->child(i));
    return rows;
  }
  // `i` must be below the current row count. Ask again after a page change, a sort or a search,
  // since the rows may have been replaced.
  std::string RowPath(size_t i) { return std::string(kList) + "/" + Rows()[i]->name(); }

  // Opens the workshop list from the building screen and waits for its page.
  void OpenList() {
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(g().Press("constructor/building/workshop"));
    EXPECT_EQ(g().mode(), "wait");
    // Both conditions are needed: the shade also goes away when an error window takes its place.
    ASSERT_TRUE(Until([&] { return !g().Shown("database/wait_shade") && g().Shown("database/list"); }));
    Settle(2);
  }

  // A missing object or graphic gives a colour with negative parts, which equals none of the
  // expected ones, so the comparison fails instead of crashing.
  static Color ButtonColor(Object* o) {
    auto* gr = o ? o->GetComponent<ui::Graphic>() : nullptr;
    return gr ? gr->color : Color{-1, -1, -1, -1};
  }

  // Declared before `game_` and so destroyed after it, the same order as in TearDown.
  test::WorkshopServerFixture server_;
  std::unique_ptr<GameHarness> game_;
  std::filesystem::path kept_;
};

TEST_F(WorkshopScenario, NineteenBlocksGetTheCountAlertAndSendNothing) {
  // One block short: the test with twenty blocks gets through to the send window.
  Build(19);
  OpenList();
  ASSERT_TRUE(g().Press("database/list/window_frame/publish"));
  EXPECT_TRUE(g().Shown("database/count_allert"));
  EXPECT_FALSE(g().Shown("database/send"));
  EXPECT_FALSE(g().Shown("database/id_allert"));
  EXPECT_EQ(g().mode(), "wait");
  // Leaves time for a wrongly sent publication to arrive, so that the zero below means something.
  Settle();
  EXPECT_EQ(ServerRecords(), 0);
  ASSERT_TRUE(g().Press("database/count_allert/window_frame/ok"));
  EXPECT_EQ(g().mode(), "building");
  EXPECT_TRUE(g().Shown("constructor/building"));
}

TEST_F(WorkshopScenario, ABlockOfAnotherPlayerGetsTheIdAlert) {
  // More than enough blocks of the player's own, so the count alert cannot be what stops the
  // publication.
  creation* cr = Build(25);
  // A block whose owner is someone else, as a downloaded construction's blocks are.
  auto rec = std::make_shared<ConstructionBlock>();
  rec->name = NString("cube");
  rec->user_id = NString("SomeoneElseAAAAAAAAA");
  rec->trs = std::make_shared<TRS>(Vec3{2, 1, 0}, Quat::Identity(), Vec3::One());
  g().ctl().CreateObject(cr, rec);
  g().Frames(1);
  OpenList();
  ASSERT_TRUE(g().Press("database/list/window_frame/publish"));
  EXPECT_TRUE(g().Shown("database/id_allert"));
  EXPECT_FALSE(g().Shown("database/send"));
  EXPECT_FALSE(g().Shown("database/count_allert"));
}

TEST_F(WorkshopScenario, TwentyBlocksArePublishedAndListedAfterARestart) {
  Build(20);
  // Goes straight to the publishing step without opening the list first.
  ws().StartSendCreation();
  ASSERT_TRUE(g().Shown("database/send"));
  EXPECT_EQ(GetUiInputText(g().Find("database/send/window_frame/user_name")), "");
  // What the two fields report as the player types.
  ws().SetUserName("Alice");
  ws().SetCreationName("Tower");
  ASSERT_TRUE(g().Press("database/send/window_frame/send"));
  EXPECT_FALSE(g().Shown("database/send"));
  EXPECT_TRUE(g().Shown("database/wait_shade"));
  ASSERT_TRUE(Until([&] { return g().Shown("database/sended"); }));
  EXPECT_FALSE(g().Shown("database/wait_shade"));
  EXPECT_EQ(ws().temp_sended_id.size(), 20u);
  // The same 500 by 300 size that Seed gives its icons.
  EXPECT_EQ(ws().temp_ico.width, 500);
  EXPECT_EQ(ws().temp_ico.height, 300);
  EXPECT_EQ(ServerRecords(), 1);
  // Sharing from the sent window closes the workshop; the share window follows with the short link.
  ASSERT_TRUE(g().Press("database/sended/window_frame/share"));
  EXPECT_EQ(g().mode(), "building");
  EXPECT_FALSE(g().Shown("database"));
  ASSERT_TRUE(Until([&] { return g().Shown("share_sheet"); }));
  EXPECT_NE(ClipboardText().find("/l/"), std::string::npos);
  ASSERT_TRUE(g().Press("share_sheet/window_frame/close"));
  EXPECT_FALSE(g().Shown("share_sheet"));

  // `game_` is set, so this is a restart on the same data folder. The server keeps running and
  // still holds the publication, while the blocks have to be built again.
  StartGame();
  Build(20);
  OpenList();
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(GetUiText(rows[0]->Find("name")), "Tower");
  EXPECT_EQ(GetUiText(rows[0]->Find("creator")), "Alice");
  // A new publication starts with a rating of 1, before anyone has voted.
  EXPECT_EQ(GetUiText(rows[0]->Find("rating/back/r")), "1");
  EXPECT_FALSE(GetUiText(rows[0]->Find("date")).empty());
  // The send window remembers the name used last, also after the restart.
  ASSERT_TRUE(g().Press("database/list/window_frame/publish"));
  ASSERT_TRUE(g().Shown("database/send"));
  EXPECT_EQ(GetUiInputText(g().Find("database/send/window_frame/user_name")), "Alice");
  EXPECT_EQ(ws().workshop_user_name, "Alice");
}

TEST_F(WorkshopScenario, ARefusedPublicationShowsNoSuccessAndTheWaitCanBeLeft) {
  Build(20);
  ws().StartSendCreation();
  ASSERT_TRUE(g().Shown("database/send"));
  ws().SetUserName("Alice");
  ws().SetCreationName(std::string(5000, 'n'));  // longer than the workshop takes
  ASSERT_TRUE(g().Press("database/send/window_frame/send"));
  EXPECT_TRUE(g().Shown("database/wait_shade"));
  // There is no window to wait for: a refusal leaves the shade up, so the test lets time pass and
  // then looks at what did not happen.
  Settle(60);
  EXPECT_FALSE(g().Shown("database/sended"));
  EXPECT_EQ(ServerRecords(), 0);
  ASSERT_TRUE(g().Press("database/wait_shade/close"));
  EXPECT_EQ(g().mode(), "building");
  EXPECT_FALSE(g().Shown("database"));
  // Opening the workshop again shows no stale shade over the send window.
  ws().StartSendCreation();
  EXPECT_TRUE(g().Shown("database/send"));
  EXPECT_FALSE(g().Shown("database/wait_shade"));
}

TEST_F(WorkshopScenario, ElevenConstructionsGiveTwoPagesWithTheRightButtons) {
  // One more than a page holds, so the second page has a single row and both ends of the paging
  // are reached.
  for (int i = 0; i < 11; ++i) Seed("C" + std::to_string(i));
  Build(1);
  OpenList();
  EXPECT_EQ(Rows().size(), 10u);
  EXPECT_TRUE(g().Shown("database/list/window_frame/next"));
  EXPECT_FALSE(g().Shown("database/list/window_frame/prev"));
  ASSERT_TRUE(g().Press("database/list/window_frame/next"));
  ASSERT_TRUE(Until([&] { return !g().Shown("database/wait_shade"); }));
  Settle(2);
  EXPECT_EQ(Rows().size(), 1u);
  EXPECT_FALSE(g().Shown("database/list/window_frame/next"));
  EXPECT_TRUE(g().Shown("database/list/window_frame/prev"));
  ASSERT_TRUE(g().Press("database/list/window_frame/prev"));
  ASSERT_TRUE(Until([&] { return !g().Shown("database/wait_shade"); }));
  Settle(2);
  EXPECT_EQ(Rows().size(), 10u);
  EXPECT_FALSE(g().Shown("database/list/window_frame/prev"));
}

TEST_F(WorkshopScenario, VotesShowTheirRatingAndColourAndMoveTheServersRating) {
  const std::string id = Seed("Voted");
  Build(1);
  OpenList();
  ASSERT_EQ(Rows().size(), 1u);
  const std::string row = RowPath(0);
  const Color white{1, 1, 1, 1}, green{0, 1, 0, 1}, red{1, 0, 0, 1};
  EXPECT_EQ(ButtonColor(g().Find(row + "/rating/+")), white);
  EXPECT_EQ(ButtonColor(g().Find(row + "/rating/-")), white);
  struct Step {
    const char* button;
    const char* shown;
    // Starting from 1, the first "+" gives 2. The second "+" comes from the same player and
    // changes nothing. The "-" replaces that vote instead of adding to it, so the rating goes to 0
    // and not back to 1.
    long long server;
    Color plus, minus;
  } steps[] = {{"+", "2", 2, green, white}, {"+", "2", 2, green, white}, {"-", "0", 0, white, red}};
  for (const Step& s : steps) {
    ASSERT_TRUE(g().Press(row + "/rating/" + s.button)) << s.button;
    // The row shows the new rating without waiting for the server, whose own value is waited for
    // at the end of the step.
    EXPECT_EQ(GetUiText(g().Find(row + "/rating/back/r")), s.shown) << s.button;
    EXPECT_EQ(ButtonColor(g().Find(row + "/rating/+")), s.plus) << s.button;
    EXPECT_EQ(ButtonColor(g().Find(row + "/rating/-")), s.minus) << s.button;
    ASSERT_TRUE(Until([&] { return ServerRating(id) == s.server; })) << s.button << " " << ServerRating(id);
  }
}

TEST_F(WorkshopScenario, ADownloadRebuildsTheCurrentCreation) {
  Seed("Downloaded", "Bob", 23);
  creation* cr = Build(2);
  OpenList();
  ASSERT_TRUE(g().Press(RowPath(0) + "/download"));
  // The pointer taken before the download is still used here: the blocks are replaced inside the
  // same creation. 23 differs from the 2 built above, so the count proves that the download
  // arrived.
  ASSERT_TRUE(Until([&] { return int(cr->record().blocks.size()) == 23; }));
  Settle(5);
  EXPECT_EQ(int(cr->record().blocks.size()), 23);
  EXPECT_EQ(g().mode(), "building");
  EXPECT_FALSE(g().Shown("database"));
  EXPECT_TRUE(g().Shown("constructor/building"));
}

TEST_F(WorkshopScenario, AKnownLinkShowsItsWindowAndLoadReplacesTheCreation) {
  const std::string id = Seed("Linked", "Carol", 21);
  creation* cr = g().FirstCreation();
  // Queued as a link that the system hands to the game, so the game has to pick it up by itself
  // while frames run. The second link below is given to the manager directly.
  PostLaunchLink("brickmoor://construction/" + id);
  ASSERT_TRUE(Until([&] { return g().Shown("dynamic_link_root/window"); }));
  EXPECT_EQ(GetUiText(g().Find("dynamic_link_root/window/window_frame/name")), "Linked");
  EXPECT_EQ(GetUiText(g().Find("dynamic_link_root/window/window_frame/creator")), "Carol");
  EXPECT_FALSE(g().Shown("dynamic_link_root/shade"));
  ASSERT_TRUE(g().Press("dynamic_link_root/window/window_frame/load"));
  EXPECT_FALSE(g().Shown("dynamic_link_root"));
  ASSERT_TRUE(Until([&] { return int(cr->record().blocks.size()) == 21; }));
  // The link's construction went into the existing first creation, which is now the current one.
  EXPECT_EQ(g().ctl().cur_creation.Get(), cr);

  // A second link in the same run is ignored.
  const std::string other = Seed("Other", "Dan", 20);
  links().OnDynamicLink("brickmoor://construction/" + other);
  Settle();
  EXPECT_FALSE(g().Shown("dynamic_link_root"));
  // The text is read from the hidden window: the second link has not even filled it in.
  EXPECT_EQ(GetUiText(g().Find("dynamic_link_root/window/window_frame/name")), "Linked");
}

TEST_F(WorkshopScenario, AnUnknownOrMalformedLinkClosesTheWindow) {
  // With a record on the server, the unknown id is turned down because it does not match, not
  // because the workshop is empty.
  Seed("Known");
  for (std::string link : {"brickmoor://construction/" + NewLongId(), std::string("brickmoor://construction/"),
                           std::string("brickmoor://construction/abc/def"),
                           std::string("brickmoor://construction/..%2Fx"), std::string("not a link")}) {
    // Only one link is taken in a run. Without this reset every link after the first would be
    // ignored, and its checks would pass without testing anything.
    links().link_opened = false;
    links().OnDynamicLink(link);
    ASSERT_TRUE(Until([&] { return !g().Shown("dynamic_link_root"); })) << link;
    EXPECT_FALSE(g().Shown("dynamic_link_root/window")) << link;
  }
}

TEST_F(WorkshopScenario, SortingRepaintsTheRowsByRatingAndClearingASearchFetchesTheListAgain) {
  // Ratings A 1, B 2, C 1, D 2, each vote from another player.
  std::map<std::string, std::string> ids;
  for (const char* name : {"A", "B", "C", "D"}) ids[name] = Seed(name);
  for (const char* name : {"B", "D"}) {
    // A new player id for each vote, so both count. Seeded records start at 1, which takes B and D
    // to 2.
    server_.Client().Post("/v1/db/constructions_users/" + ids[name] + "/vote",
                          json{{"player", NewLongId()}, {"amount", 1}}.dump(), "application/json");
  }
  Build(1);
  OpenList();
  ASSERT_TRUE(g().Press("database/list/window_frame/sort_rating"));
  ASSERT_TRUE(Until([&] { return !g().Shown("database/wait_shade"); }));
  Settle(2);
  // Highest first; the order among equal ratings is the exchange sort's on the server's answer.
  std::vector<std::string> ratings, top;
  for (Object* row : Rows()) ratings.push_back(GetUiText(row->Find("rating/back/r")));
  EXPECT_EQ(ratings, (std::vector<std::string>{"2", "2", "1", "1"}));
  for (size_t i = 0; i < 2 && i < Rows().size(); ++i) top.push_back(GetUiText(Rows()[i]->Find("name")));
  // B and D have equal ratings and may come in either order, so the names are put in order before
  // comparing.
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (std::vector<std::string>{"B", "D"}));

  ASSERT_TRUE(g().Press("database/list/window_frame/search"));
  SetUiInputText(g().Find("database/serch/window_frame/query"), "D");  // not in the creator "Bob"
  ASSERT_TRUE(g().Press("database/serch/window_frame/find"));
  ASSERT_TRUE(g().Press("database/serch/window_frame/show"));
  ASSERT_TRUE(Until([&] { return !g().Shown("database/wait_shade") && Rows().size() == 1; }));
  // Published meanwhile: seen once clearing the search fetches the list again.
  Seed("E");
  ASSERT_TRUE(g().Press("database/list/window_frame/clear_search"));
  // The list fetched earlier had four records; a fifth row can only come from a new fetch that
  // includes E.
  ASSERT_TRUE(Until([&] { return !g().Shown("database/wait_shade") && Rows().size() == 5; }));
  EXPECT_TRUE(g().Shown("database/list/window_frame/search"));
  EXPECT_FALSE(g().Shown("database/list/window_frame/clear_search"));
}

TEST_F(WorkshopScenario, AFailedDownloadShowsTheConnectionError) {
  // A record and icon without its construction file.
  const std::string id = NewLongId();
  auto c = server_.Client();
  httplib::Headers key = {{"X-Publish-Key", "seed-key-" + id}};
  const auto date = PackDate(std::chrono::system_clock::now() - std::chrono::hours(1));
  ASSERT_EQ(
      c.Put("/v1/db/constructions_users/" + id, key, test::InfoBody("Hollow", "Bob", date), "application/json")->status,
      201);
  creation* cr = Build(3);
  OpenList();
  ASSERT_TRUE(g().Press(RowPath(0) + "/download"));
  ASSERT_TRUE(Until([&] { return g().Shown("database/connection_error"); }));
  EXPECT_FALSE(g().Shown("database/wait_shade"));
  EXPECT_FALSE(g().Shown("database/list"));
  // The player's own blocks are still there: a download that fails must not clear the creation
  // first.
  EXPECT_EQ(cr->record().blocks.size(), 3u);
  ASSERT_TRUE(g().Press("database/connection_error/window_frame/ok"));
  EXPECT_EQ(g().mode(), "building");
  EXPECT_FALSE(g().Shown("database"));
}

TEST_F(WorkshopScenario, AWorkshopThatNeverAnswersShowsTheDatabaseAtWorkNoticeAfterTwoMinutes) {
  // A workshop that takes the connection and never answers.
  httplib::Server silent;
  silent.Get("/.*",
             [](const httplib::Request&, httplib::Response&) { std::this_thread::sleep_for(std::chrono::seconds(3)); });
  // Bound before the thread starts, so the port is known and connections are accepted for queuing
  // before the game tries the address.
  const int port = silent.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { silent.listen_after_bind(); });
  WorkshopAddressFromCommandLine() = "http://127.0.0.1:" + std::to_string(port);
  // Emptied first so that StartGame makes a first start, with a fresh folder and the new address.
  game_.reset();
  StartGame();
  Build(1);
  ASSERT_TRUE(g().Press("constructor/building/workshop"));
  // The two waits bracket the limit: at 100 seconds the shade must still be up, and at 121, just
  // past two minutes, the notice must have replaced it.
  g().Seconds(100);
  EXPECT_TRUE(g().Shown("database/wait_shade"));
  EXPECT_FALSE(g().Shown("database/error_work"));
  g().Seconds(21);
  EXPECT_TRUE(g().Shown("database/error_work"));
  EXPECT_FALSE(g().Shown("database/wait_shade"));
  ASSERT_TRUE(g().Press("database/error_work/window_frame/ok"));
  EXPECT_EQ(g().mode(), "building");
  // The game, which is the client, goes first. Stopping the server then ends the listening call,
  // without which the join would wait forever.
  game_.reset();
  silent.stop();
  serving.join();
}

TEST_F(WorkshopScenario, RemovingARowIsForDeveloperBuildsOnly) {
#ifdef BRICKMOOR_WORKSHOP_DEVELOPER
  // A workshop whose operator's key the developer build holds.
  constexpr const char* kAdminKey = "developer-test-key-1234";
  // Set before the game starts again below, and removed at the end so that later tests run without
  // the key.
  setenv("BRICKMOOR_WORKSHOP_ADMIN_KEY", kAdminKey, 1);
  game_.reset();
  server_.Stop();
  server::ServerOptions options;
  options.admin_key = kAdminKey;
  std::string why;
  ASSERT_TRUE(server_.Start(test::StoreKind::sqlite, why, options)) << why;
  WorkshopAddressFromCommandLine() = server_.url();
  StartGame();
#endif
  const std::string id = Seed("Kept");
  Build(1);
  OpenList();
  ASSERT_EQ(Rows().size(), 1u);
  auto* row = Rows()[0]->GetComponent<database_construction_button>();
  ASSERT_NE(row, nullptr);
#ifdef BRICKMOOR_WORKSHOP_DEVELOPER
  EXPECT_TRUE(g().Shown(RowPath(0) + "/remove"));
#endif
  // Calls the row's handler directly, not through its button. In an ordinary build this shows that
  // the handler itself refuses, not merely that the button is hidden.
  row->RemoveCration();
  Settle();
#ifdef BRICKMOOR_WORKSHOP_DEVELOPER
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(Until([&] { return ServerRecords() == 0; }));
  unsetenv("BRICKMOOR_WORKSHOP_ADMIN_KEY");
#else
  EXPECT_FALSE(g().Shown(RowPath(0) + "/remove"));
  EXPECT_EQ(Rows().size(), 1u);
  EXPECT_EQ(ServerRecords(), 1);
  EXPECT_EQ(ServerRating(id), 1);
#endif
}

TEST_F(WorkshopScenario, ALinkWhoseIconNeverComesCanBeLeft) {
  // A record without its icon: the look-up finds it but the window waits for a picture.
  const std::string id = NewLongId();
  auto c = server_.Client();
  httplib::Headers key = {{"X-Publish-Key", "seed-key-" + id}};
  ASSERT_EQ(c.Put("/v1/db/constructions_users/" + id, key, test::InfoBody("NoIcon", "Zed"), "application/json")->status,
            201);
  links().OnDynamicLink("brickmoor://construction/" + id);
  Settle();
  ASSERT_TRUE(g().Shown("dynamic_link_root/shade"));
  ASSERT_TRUE(g().Press("dynamic_link_root/shade/cancel"));
  EXPECT_FALSE(g().Shown("dynamic_link_root"));
  // Nothing was opened for editing in this test, so leaving the link uncovers the `creations`
  // screen and not the building one.
  EXPECT_TRUE(g().Shown("creations"));
}

TEST_F(WorkshopScenario, SharingPutsTheShortLinkOnTheClipboardWithTheIcon) {
  Seed("Shared");
  Build(1);
  OpenList();
  ASSERT_TRUE(g().Press(RowPath(0) + "/share"));
  EXPECT_TRUE(g().Shown("database/wait_shade"));
  ASSERT_TRUE(Until([&] { return g().Shown("share_sheet"); }));
  EXPECT_FALSE(g().Shown("database/wait_shade"));
  const std::string link = ClipboardText();
  EXPECT_NE(link.find("/l/"), std::string::npos) << link;
  EXPECT_EQ(GetUiText(g().Find("share_sheet/window_frame/link")), link);
  EXPECT_TRUE(g().Shown("share_sheet/window_frame/copied"));
  const std::string picture = GetUiText(g().Find("share_sheet/window_frame/picture"));
  EXPECT_EQ(picture, (io::DataFolder() / "temp.jpg").string());
  auto bytes = io::ReadFile(picture);
  ASSERT_TRUE(bytes);
  Image icon;
  std::string why;
  ASSERT_TRUE(DecodeJpeg(*bytes, icon, why)) << why;
  EXPECT_EQ(icon.width, 500);
  // Seed's red value, with a small margin because JPEG does not keep colours exactly.
  EXPECT_NEAR(icon.At(250, 150)[0], 220, 6);  // the construction's own icon, not a placeholder
  // The short link leads to the construction's long link.
  auto page = server_.Client().Get(link.substr(link.find("/l/")), {{"Accept", "text/html"}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("url=brickmoor://construction/"), std::string::npos);
  EXPECT_NE(page->body.find("<h1>Shared</h1>"), std::string::npos);
  EXPECT_NE(page->body.find("<p>Bob</p>"), std::string::npos);
  // Sharing again opens the window again with a fresh picture.
  ASSERT_TRUE(g().Press("share_sheet/window_frame/close"));
  // The picture and the clipboard text are cleared so that leftovers of the first share cannot
  // satisfy the checks of the second.
  std::filesystem::remove(picture);
  CopyToClipboard("");
  ASSERT_TRUE(g().Press(RowPath(0) + "/share"));
  ASSERT_TRUE(Until([&] { return g().Shown("share_sheet"); }));
  EXPECT_EQ(ClipboardText(), link);
  EXPECT_TRUE(std::filesystem::exists(picture));
}

// The workshop's screens as the player sees them, at a desktop and a phone size, in two languages. With
// BRICKMOOR_SHOTS set to a folder they are written there as pictures to look at.
class WorkshopPictures : public WorkshopScenario,
                         public ::testing::WithParamInterface<std::tuple<int, int, const char*>> {
 protected:
  // Replaces the fixture's set-up, which would start a game at the default size. Each test calls
  // Start instead; the inherited TearDown still runs.
  void SetUp() override {}
  void Start() {
    std::string why;
    ASSERT_TRUE(server_.Start(test::StoreKind::sqlite, why)) << why;
    WorkshopAddressFromCommandLine() = server_.url();
    GameHarness::Options o;
    o.width = std::get<0>(GetParam());
    o.height = std::get<1>(GetParam());
    game_ = std::make_unique<GameHarness>(o);
    // Possible only once the harness exists, as the localizator comes with the scene. The frame
    // after it lets the labels take the new language.
    localizator::instance->SetLanguage(std::get<2>(GetParam()));
    g().Frames(1);
  }
  // Renders the whole frame, scene and interface.
  bool Picture(const std::string& name, Image& image) {
    GraphicsContext* gc = GraphicsContext::SharedOffscreen();
    // False also means that the machine offers no graphics context, which the test treats as a
    // reason to skip.
    if (!gc) return false;
    gc->MakeCurrent();
    if (!gc->renderer().RenderToImage(g().scene(), nullptr, Screen::width, Screen::height, true, image)) return false;
    if (const char* dir = std::getenv("BRICKMOOR_SHOTS")) {
      std::string jpeg, error;
      EncodeJpeg(image, 90, jpeg, error);
      std::filesystem::create_directories(dir);
      io::WriteFileAtomic(std::filesystem::path(dir) /
                              ("workshop_" + std::to_string(Screen::width) + "x" + std::to_string(Screen::height) +
                               "_" + std::get<2>(GetParam()) + "_" + name + ".jpg"),
                          jpeg);
    }
    return true;
  }
  const uint8_t* PixelAt(const Image& image, const std::string& path) {
    Vec2 p;
    // The screen position counts y from the bottom and the picture counts rows from the top, hence
    // the flip: in a picture 720 high, y = 100 is row 619. A path without a position gives null.
    if (!g().ScreenCentre(path, p)) return nullptr;
    return image.At(int(p.x), image.height - 1 - int(p.y));
  }
};

TEST_P(WorkshopPictures, TheListTheSendWindowTheSearchAndTheLinkWindow) {
  Start();
  for (int i = 0; i < 3; ++i) Seed("Castle " + std::to_string(i), "Mason");
  const std::string id = Seed("Red Tank", "Bob");
  Build(20);
  g().Seconds(1);
  OpenList();
  Image image;
  // Only the first picture may skip the test. Once one has been drawn a graphics context is known
  // to exist, so a later failure is an error.
  if (!Picture("list", image)) GTEST_SKIP() << "no graphics context";
  ASSERT_EQ(Rows().size(), 4u);
  // Each row shows its construction's icon: the published red picture, not the grey placeholder.
  const uint8_t* icon = PixelAt(image, RowPath(0) + "/ico");
  // Every seeded construction has the same red icon, so it does not matter which one is in the
  // first row.
  ASSERT_NE(icon, nullptr);
  EXPECT_GT(icon[0], 150);
  EXPECT_LT(icon[1], 60);

  ASSERT_TRUE(g().Press("database/list/window_frame/search"));
  ASSERT_TRUE(g().Shown("database/serch"));
  SetUiInputText(g().Find("database/serch/window_frame/query"), "Castle");
  ASSERT_TRUE(g().Press("database/serch/window_frame/find"));
  // Three of the four records are castles; "Red Tank" must not be counted.
  EXPECT_EQ(GetUiText(g().Find("database/serch/window_frame/count")), "3");
  EXPECT_TRUE(g().Shown("database/serch/window_frame/show"));
  ASSERT_TRUE(Picture("search", image));
  ASSERT_TRUE(g().Press("database/serch/window_frame/show"));
  ASSERT_TRUE(Until([&] { return g().Shown("database/list") && !g().Shown("database/wait_shade"); }));
  Settle(2);
  EXPECT_EQ(Rows().size(), 3u);
  EXPECT_TRUE(g().Shown("database/list/window_frame/clear_search"));
  EXPECT_FALSE(g().Shown("database/list/window_frame/search"));

  ASSERT_TRUE(g().Press("database/list/window_frame/publish"));
  ASSERT_TRUE(g().Shown("database/send"));
  ASSERT_TRUE(Picture("send", image));
  ASSERT_TRUE(g().Press("database/send/window_frame/cancel"));

  links().OnDynamicLink("brickmoor://construction/" + id);
  ASSERT_TRUE(Until([&] { return g().Shown("dynamic_link_root/window"); }));
  Settle(2);
  ASSERT_TRUE(Picture("link", image));
  // The link window's icon is the construction's picture.
  const uint8_t* link_icon = PixelAt(image, "dynamic_link_root/window/window_frame/ico");
  ASSERT_NE(link_icon, nullptr);
  EXPECT_GT(link_icon[0], 150);
  EXPECT_LT(link_icon[1], 60);
}

TEST_F(WorkshopScenario, AnEmptyQueryOpensItsWindowAndNoMatchShowsZeroWithoutShowButton) {
  Seed("Tank");
  Build(1);
  OpenList();
  ASSERT_TRUE(g().Press("database/list/window_frame/search"));
  ASSERT_TRUE(g().Press("database/serch/window_frame/find"));
  EXPECT_TRUE(g().Shown("database/serch/query_empty"));
  EXPECT_FALSE(g().Shown("database/serch/window_frame"));
  ASSERT_TRUE(g().Press("database/serch/query_empty/window_frame/ok"));
  EXPECT_TRUE(g().Shown("database/serch/window_frame"));
  // Differs from the stored "Tank" only in its capital letter: the search tells them apart, so the
  // count is 0.
  SetUiInputText(g().Find("database/serch/window_frame/query"), "tank");
  ASSERT_TRUE(g().Press("database/serch/window_frame/find"));
  EXPECT_EQ(GetUiText(g().Find("database/serch/window_frame/count")), "0");
  EXPECT_FALSE(g().Shown("database/serch/window_frame/show"));
  ASSERT_TRUE(g().Press("database/serch/window_frame/cancel"));
  EXPECT_TRUE(g().Shown("database/list"));
}

// Combine pairs every width with every height. The desktop and phone sizes are therefore two
// suites; a single one would also run 1280x1080 and 2340x720. Each suite gives two runs, one for
// each language.
INSTANTIATE_TEST_SUITE_P(SizesAndLanguages, WorkshopPictures,
                         ::testing::Combine(::testing::Values(1280), ::testing::Values(720),
                                            ::testing::Values("English", "Russian")));
INSTANTIATE_TEST_SUITE_P(PhoneSizesAndLanguages, WorkshopPictures,
                         ::testing::Combine(::testing::Values(2340), ::testing::Values(1080),
                                            ::testing::Values("English", "Russian")));

}  // namespace
}  // namespace bm
