// The workshop client against a real workshop server in this process (SQLite).

#include "workshop/database.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/app/app.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/io/settings.h"
#include "server/workshop_fixture.h"
#include "server_util.h"
#include "storage/cloud_save.h"
#include "workshop/packed_date.h"
#include "workshop/workshop_api.h"

namespace bm {
namespace {

using nlohmann::json;
using test::ConstructionBytes;
using test::JpegBytes;

// Stands in for the editor controller: keeps what the service reported.
class results_recorder : public Component, public WorkshopResults {
 public:
  // Counters and copies start in a known state, so a test can wait for a change; none of them is
  // reset between calls, so the numbers add up over a whole test.
  int ready = 0, connection_errors = 0, database_work = 0, link_end = 0;
  std::vector<std::vector<std::string>> pages;  // names of each painted page
  std::vector<int> page_starts;
  std::vector<Image> icons;
  bool next_shown = false, prev_shown = false;
  // -1 stands for no report yet, which keeps it apart from a search that reported 0 hits.
  int serch_count = -1;
  std::shared_ptr<ConstructionSave> downloaded;
  std::string sent_id;
  Image sent_icon, link_icon;
  std::string link_name, link_creator;

  void LoadConstrucionsReady() override { ++ready; }
  // The number of icons sets the page's length and `o` is the index of its first entry in the
  // whole list: for the last of 11 constructions, one icon and o = 10 give list[10]. Names are
  // copied, so sorting or emptying the list later leaves the recorded pages as they were painted.
  void PaintDBConstructionsList(const std::vector<Image>& ic, const std::vector<CreationInfo>& list, int o) override {
    std::vector<std::string> names;
    for (size_t k = 0; k < ic.size(); ++k) names.push_back(list[o + k].name);
    pages.push_back(names);
    page_starts.push_back(o);
    icons = ic;
  }
  // `next` picks the button and `shown` is its state: (false, true) means that the previous-page
  // button is visible.
  void CheckNavButtons(bool next, bool shown) override { (next ? next_shown : prev_shown) = shown; }
  void SerchResultsCount(int n) override { serch_count = n; }
  void ConnectionError() override { ++connection_errors; }
  void DatabaseWork() override { ++database_work; }
  void ConstructionDownloaded(std::shared_ptr<ConstructionSave> r) override { downloaded = r; }
  void CreationSended(const std::string& id, const Image& icon) override {
    sent_id = id;
    sent_icon = icon;
  }
  void GetCreationFromID(const Image& icon, const std::string& name, const std::string& creator) override {
    link_icon = icon;
    link_name = name;
    link_creator = creator;
  }
  // Only look-ups that end in an error are counted; the tests see a successful one through
  // link_name.
  void DynamicLinkInfoLoadedEnd(bool error) override { link_end += error ? 1 : 0; }
};

// Seed appends the construction's id to this, so each seeded construction has a publish key of its
// own.
constexpr const char* kKey = "test-publisher-key-123";

class DatabaseTest : public ::testing::Test {
 protected:
  // Each test works in a randomly named data folder, so files left by one run can't change the
  // next. The old folder is remembered because the setting is global to the process and TearDown
  // has to put it back.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("bm_workshop_" + RandomId(8));
    std::filesystem::create_directories(folder_);
    previous_ = io::DataFolder();
    io::SetDataFolder(folder_);
    Settings::ResetForTests();
    SetLogQuiet(true);
    std::string why;
    ASSERT_TRUE(server_.Start(test::StoreKind::sqlite, why)) << why;
  }
  // The order matters: the app and its service go while the server still runs, and the folder is
  // deleted last, when the server has stopped and the data folder points elsewhere again.
  void TearDown() override {
    app_.reset();
    server_.Stop();
    SetLogQuiet(false);
    io::SetDataFolder(previous_);
    Settings::ResetForTests();
    std::filesystem::remove_all(folder_);
  }

  // The controller object: player record, the recorder and the service, connected to `url`.
  database& Make(const std::string& url = "") {
    // A second call would destroy the earlier App, and with it the objects behind rec_, db_ and
    // any reference returned before.
    app_ = std::make_unique<App>();
    Object* o = app_->scene().CreateObject("constructor");
    o->AddComponent<cloud_save>();
    rec_ = o->AddComponent<results_recorder>();
    db_ = o->AddComponent<database>();
    db_->Connect(url.empty() ? server_.url() : url);
    app_->Frame(0.02f);
    return *db_;
  }

  // Runs frames until `done` holds (real time passes so that the workers answer).
  template <class Pred>
  bool Until(Pred done, float frame = 0.02f) {
    // At most 3000 rounds of at least 2 ms, so a failing wait takes six seconds or more. With the
    // default frame that is 60 seconds of game time, below the 120 seconds after which a list
    // query gives up, so ordinary waits don't run into that notice.
    for (int i = 0; i < 3000 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      app_->Frame(frame);
    }
    // Asked once more, so that a condition met in the very last frame counts. `done` may therefore
    // run again after it has held, and one with side effects must still give true then, as the
    // log-collecting ones do.
    return done();
  }

  // Publishes straight to the server; returns the id.
  std::string Seed(const std::string& name, int rating = 1, const std::string& creator = "Bob", bool icon = true,
                   std::int64_t date = PackDate(std::chrono::system_clock::now() - std::chrono::hours(1))) {
    std::string id = NewLongId();
    auto c = server_.Client();
    httplib::Headers key = {{"X-Publish-Key", kKey + id}};
    EXPECT_EQ(
        c.Put("/v1/db/constructions_users/" + id, key, test::InfoBody(name, creator, date), "application/json")->status,
        201);
    EXPECT_EQ(c.Put("/v1/files/datas/" + id + "/" + id + ".dat", key, ConstructionBytes(20, "X", name), "x")->status,
              201);
    // Without an icon the record and the .dat file still exist, which is the case the placeholder
    // test needs.
    if (icon) {
      EXPECT_EQ(
          c.Put("/v1/files/datas/" + id + "/" + id + ".jpg", key, JpegBytes(40, 24, 10 * (rating % 20)), "x")->status,
          201);
    }
    // A new construction already has rating 1, so rating 5 takes four votes. Each comes from a new
    // player id, because a second vote by the same player would change that player's vote rather
    // than add another's.
    for (int r = 1; r < rating; ++r) {
      c.Post("/v1/db/constructions_users/" + id + "/vote", json{{"player", NewLongId()}, {"amount", 1}}.dump(), "x");
    }
    return id;
  }
  // A failed request or a status other than 200 gives a null json. Indexing that by key gives null
  // again, so a poll such as Record(id)["rating"] == 6 just stays false until the record is there.
  json Record(const std::string& id) {
    auto r = server_.Client().Get("/v1/db/constructions_users/" + id);
    return r && r->status == 200 ? json::parse(r->body) : json();
  }
  std::vector<std::string> Names(const database& d) {
    std::vector<std::string> out;
    for (const auto& c : *d.creationInfos_list) out.push_back(c.name);
    return out;
  }
  // Opens the list and waits for its first page.
  void Open(database& d) {
    // The count is taken before the request, so a page painted at any moment after it ends the
    // wait. A failed ASSERT here leaves only Open, not the test that called it.
    size_t pages = rec_->pages.size();
    d.GetDataBaseCreations();
    ASSERT_TRUE(Until([&] { return rec_->pages.size() > pages; }));
  }

  std::filesystem::path folder_, previous_;
  test::WorkshopServerFixture server_;
  std::unique_ptr<App> app_;
  // Both pointers are borrowed: the components belong to the object in app_'s scene and are gone
  // once app_ is reset or replaced.
  results_recorder* rec_ = nullptr;
  database* db_ = nullptr;
};

TEST_F(DatabaseTest, ElevenConstructionsGiveTwoPages) {
  for (int i = 0; i < 11; ++i) Seed("C" + std::to_string(i));
  database& d = Make();
  Open(d);
  ASSERT_EQ(rec_->pages.back().size(), 10u);
  EXPECT_EQ(rec_->icons.size(), 10u);
  EXPECT_TRUE(rec_->next_shown);
  EXPECT_FALSE(rec_->prev_shown);
  d.NextPage();
  ASSERT_TRUE(Until([&] { return rec_->pages.size() == 2; }));
  EXPECT_EQ(rec_->pages.back().size(), 1u);
  EXPECT_EQ(rec_->page_starts.back(), 10);
  EXPECT_FALSE(rec_->next_shown);
  EXPECT_TRUE(rec_->prev_shown);
  d.PrevPage();
  // `pages` logs every painting, so going back to the first page makes a third entry rather than
  // returning to one.
  ASSERT_TRUE(Until([&] { return rec_->pages.size() == 3; }));
  EXPECT_EQ(rec_->pages.back().size(), 10u);
  EXPECT_TRUE(rec_->next_shown);
  EXPECT_FALSE(rec_->prev_shown);
}

// The boundary case: a full page with nothing after it must not offer a next page.
TEST_F(DatabaseTest, ExactlyTenIsOnePageWithoutNavigation) {
  for (int i = 0; i < 10; ++i) Seed("C" + std::to_string(i));
  database& d = Make();
  Open(d);
  EXPECT_EQ(rec_->pages.back().size(), 10u);
  EXPECT_FALSE(rec_->next_shown);
  EXPECT_FALSE(rec_->prev_shown);
}

TEST_F(DatabaseTest, AnEmptyWorkshopShowsAnEmptyList) {
  database& d = Make();
  // An empty list still paints one page, with no icons; without that, Open would time out.
  Open(d);
  EXPECT_TRUE(rec_->pages.back().empty());
  EXPECT_EQ(rec_->ready, 1);
  EXPECT_FALSE(rec_->next_shown);
}

TEST_F(DatabaseTest, ListComesInTheDatabasesRatingOrderAndReopensWithoutANewQuery) {
  Seed("Low", 1);
  Seed("High", 3);
  Seed("Mid", 2);
  database& d = Make();
  Open(d);
  // Ratings 1, 2, 3: the list arrives lowest first.
  EXPECT_EQ(Names(d), (std::vector<std::string>{"Low", "Mid", "High"}));
  // Published after the list was fetched, so it would show up as a fourth name if reopening asked
  // the server again.
  Seed("Later", 5);
  d.GetDataBaseCreations();
  EXPECT_EQ(rec_->ready, 2);  // at once, from the list fetched before
  EXPECT_EQ(Names(d).size(), 3u);
}

TEST_F(DatabaseTest, SortingIsTheExchangeSortDescending) {
  Seed("A", 1);
  Seed("B", 2);
  Seed("C", 1);
  Seed("D", 2);
  database& d = Make();
  Open(d);
  // The list as the players' example has it, then sorted by rating.
  auto& l = *d.creationInfos_list;
  // Sorting by name first gives the known start A1 B2 C1 D2, whatever order the server chose among
  // equal ratings.
  std::sort(l.begin(), l.end(), [](const CreationInfo& a, const CreationInfo& b) { return a.name < b.name; });
  d.SortBase(BaseSortType::rating);
  // Comparing each place with all later ones and swapping on a greater rating: B takes A's place
  // (B A C D), then D takes A's (B D C A). C and A tie and stay. A stable sort would give B D A C,
  // so this pins the order of ties as well.
  EXPECT_EQ(Names(d), (std::vector<std::string>{"B", "D", "C", "A"}));
  ASSERT_TRUE(Until([&] { return rec_->pages.size() == 2; }));
  EXPECT_EQ(rec_->pages.back(), (std::vector<std::string>{"B", "D", "C", "A"}));
  // By date: newest first.
  for (size_t i = 0; i < l.size(); ++i)
    l[i].date_creation = PackDate(SystemTime() + std::chrono::hours(24 * 365 * (20 + i)));
  // The dates were given out in the current order B, D, C, A, each a year later than the one
  // before, so newest first is exactly the reverse.
  d.SortBase(BaseSortType::data);
  EXPECT_EQ(Names(d), (std::vector<std::string>{"A", "C", "D", "B"}));
}

TEST_F(DatabaseTest, SearchIsACaseSensitiveSubstringOfTitleOrCreator) {
  Seed("Tank", 1, "Bob");
  Seed("Plane", 1, "tanker_joe");
  Seed("Boat", 1, "Ann");
  database& d = Make();
  Open(d);
  struct Case {
    std::string query;
    int count;
  };
  // "tank" finds only Plane, through its creator, and "Tank" only the title. "an" is in Tank and
  // Plane but not in "Ann", whose A is a capital; "Bo" matches the title Boat and Tank's creator
  // Bob.
  for (const Case& c : {Case{"tank", 1}, Case{"Tank", 1}, Case{"an", 2}, Case{"Bo", 2}, Case{"zzz", 0}}) {
    d.SerchFromBase(c.query);
    EXPECT_EQ(rec_->serch_count, c.count) << c.query;
  }
  // Searched again because the loop's last query, "zzz", left no results to show.
  d.SerchFromBase("tank");
  d.SerchShowReslts();
  ASSERT_TRUE(Until([&] { return rec_->pages.size() == 2; }));
  EXPECT_EQ(rec_->pages.back(), (std::vector<std::string>{"Plane"}));
  // Dropping the shown results empties the browsed list, also while a page of it is loading; clearing
  // fetches the whole list again.
  d.SerchFromBase("a");
  const size_t painted = rec_->pages.size();
  d.SerchShowReslts();
  // No frame runs between showing and cancelling, so the page's icons are still on their way when
  // the list is emptied. The frames that follow give them time to arrive.
  d.CanselSerch();
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    app_->Frame(0.02f);
  }
  EXPECT_EQ(rec_->pages.size(), painted);  // no page of icons over an emptied list
  EXPECT_TRUE(d.creationInfos_list->empty());
  d.ClearSerch();
  Open(d);
  EXPECT_EQ(Names(d).size(), 3u);
}

TEST_F(DatabaseTest, AVoteOfPlusOneOnFiveStoresSix) {
  std::string id = Seed("Five", 5);
  database& d = Make();
  ASSERT_EQ(Record(id)["rating"], 5);
  d.SetConstructionVote(Vote(NString(id), 1));
  // The recorder hears nothing about votes, so the server's record is polled instead.
  ASSERT_TRUE(Until([&] { return Record(id)["rating"] == 6; }));
  // The screens' change of mind sends −2: the player's vote now counts −1.
  d.SetConstructionVote(Vote(NString(id), -2));
  ASSERT_TRUE(Until([&] { return Record(id)["rating"] == 4; }));
}

TEST_F(DatabaseTest, AMissingIconGivesThePlaceholder) {
  // The ratings fix the order: With (1) comes before Without (2), so icons[0] is the real picture
  // and icons[1] the placeholder.
  Seed("With", 1, "Bob", true);
  Seed("Without", 2, "Bob", false);
  database& d = Make();
  Open(d);
  ASSERT_EQ(rec_->icons.size(), 2u);
  EXPECT_EQ(rec_->icons[1].pixels, d.no_ico_sprite.pixels);
  EXPECT_EQ(rec_->icons[0].width, 40);
  EXPECT_NE(rec_->icons[0].pixels, d.no_ico_sprite.pixels);
}

TEST_F(DatabaseTest, PublishingWritesRecordFileAndIconThenReports) {
  database& d = Make();
  auto save = ReadConstructionSave(ConstructionBytes(25, d.user_id, "Crane")).record;
  Image shot(1280, 720);
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) shot.At(x, y)[0] = x < 640 ? 255 : 0, shot.At(x, y)[2] = x < 640 ? 0 : 255;
  const auto before = std::chrono::system_clock::now();
  d.SendCreationToBase(*save, "Ann", "Crane", shot);
  // From here on the server is read once, without polling, so the report must come only after the
  // record, the file and the icon are all stored.
  ASSERT_TRUE(Until([&] { return !rec_->sent_id.empty(); }));
  const std::string id = rec_->sent_id;
  EXPECT_TRUE(server::IsWorkshopId(id));
  EXPECT_EQ(rec_->sent_icon.width, 500);
  EXPECT_EQ(rec_->sent_icon.height, 300);
  json record = Record(id);
  EXPECT_EQ(record["name"], "Crane");
  EXPECT_EQ(record["creator_name"], "Ann");
  EXPECT_EQ(record["rating"], 1);
  const SystemTime date = UnpackDate(record["date_creation"].get<std::int64_t>());
  // The clock was read before sending; the five seconds leave room for the work in between.
  EXPECT_LE(std::chrono::abs(date - before), std::chrono::seconds(5));
  auto c = server_.Client();
  auto dat = ReadConstructionSave(c.Get("/v1/files/datas/" + id + "/" + id + ".dat")->body);
  ASSERT_TRUE(dat);
  EXPECT_EQ(dat.record->blocks.items.size(), 25u);
  Image icon;
  std::string why;
  ASSERT_TRUE(DecodeJpeg(c.Get("/v1/files/datas/" + id + "/" + id + ".jpg")->body, icon, why));
  EXPECT_EQ(icon.width, 500);
  EXPECT_EQ(icon.height, 300);
  // The left half red, the right half blue, as in the screenshot (quality 20 blurs the edge only).
  EXPECT_GT(icon.At(100, 150)[0], 200);
  EXPECT_LT(icon.At(100, 150)[2], 60);
  EXPECT_GT(icon.At(400, 150)[2], 200);
  EXPECT_LT(icon.At(400, 150)[0], 60);
}

TEST_F(DatabaseTest, APublicationTheServerRefusesIsNotReportedAsSent) {
  database& d = Make();
  // One block short of the server's minimum of 20.
  auto small = ReadConstructionSave(ConstructionBytes(19, d.user_id)).record;
  d.SendCreationToBase(*small, "Ann", "Tiny", Image(64, 64));
  std::string logged;
  ASSERT_TRUE(Until([&] {
    // Text is added up over the frames, since the line looked for may come in any of them and the
    // later check needs it too.
    logged += TakeLoggedLines();
    return logged.find("construction file of") != std::string::npos;
  }));
  EXPECT_NE(logged.find("at least 20 blocks"), std::string::npos) << logged;
  // Past the other answers and the report's delay.
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    app_->Frame(0.02f);
  }
  EXPECT_TRUE(rec_->sent_id.empty());
}

TEST_F(DatabaseTest, DownloadingForPlayGivesTheRecordAndFailuresGiveTheConnectionError) {
  std::string id = Seed("Truck");
  database& d = Make();
  d.DownloadConstructionForPlay(id);
  ASSERT_TRUE(Until([&] { return rec_->downloaded != nullptr; }));
  EXPECT_EQ(rec_->downloaded->name, "Truck");
  EXPECT_EQ(rec_->downloaded->blocks.items.size(), 20u);
  // An id that nobody published, so there is no file to fetch.
  d.DownloadConstructionForPlay(NewLongId());
  ASSERT_TRUE(Until([&] { return rec_->connection_errors == 1; }));
}

TEST_F(DatabaseTest, ARecordOverOneMebibyteFailsAsADownload) {
  // A workshop that serves more than it should.
  httplib::Server hostile;
  const std::string id = NewLongId();
  hostile.Get(".*", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(kWorkshopDownloadCap + 1, 'x'), "application/octet-stream");
  });
  // The port is bound before the thread starts, so the address is known and can be connected to at
  // once; listening blocks and needs a thread of its own.
  int port = hostile.bind_to_any_port("127.0.0.1");
  std::thread t([&] { hostile.listen_after_bind(); });
  database& d = Make("http://127.0.0.1:" + std::to_string(port));
  d.DownloadConstructionForPlay(id);
  // EXPECT rather than ASSERT: returning early would destroy a thread that was not joined, which
  // ends the whole program. stop() is what lets the listening call return, so it must come before
  // join().
  EXPECT_TRUE(Until([&] { return rec_->connection_errors == 1; }));
  EXPECT_EQ(rec_->downloaded, nullptr);
  hostile.stop();
  t.join();
}

TEST_F(DatabaseTest, LookUpForAShareLinkShowsAQuarterIconAndLoads) {
  std::string id = Seed("Rover", 1, "Kim");
  auto c = server_.Client();
  database& d = Make();
  d.LoadFromID(id);
  ASSERT_TRUE(Until([&] { return !rec_->link_name.empty(); }));
  EXPECT_EQ(rec_->link_name, "Rover");
  EXPECT_EQ(rec_->link_creator, "Kim");
  EXPECT_EQ(rec_->link_icon.width, 10);  // a 40 × 24 icon
  EXPECT_EQ(rec_->link_icon.height, 6);
  // Takes no id: it loads the construction that LoadFromID has just found.
  d.GetCreationFromID();
  ASSERT_TRUE(Until([&] { return rec_->downloaded != nullptr; }));
  EXPECT_EQ(rec_->downloaded->name, "Rover");

  // Unpublished, too short, and holding an escaped slash: each must end in one error. The count is
  // read afresh every round because link_end keeps growing.
  for (const std::string& unknown : {NewLongId(), std::string("bad"), std::string("AAAAAAAAAAAAAAAAAAA%2F")}) {
    const int before = rec_->link_end;
    d.LoadFromID(unknown);
    EXPECT_TRUE(Until([&] { return rec_->link_end == before + 1; })) << unknown;
  }
}

TEST_F(DatabaseTest, AListQueryWithoutAnswerEndsInTheDatabaseAtWorkNoticeAfter120Seconds) {
  database& d = Make("http://127.0.0.1:1");
  d.GetDataBaseCreations();
  // The time limit runs on frame time, so 119 seconds pass here almost at once. The half-second
  // frames below then cross 120 within a few rounds.
  for (int s = 0; s < 119; ++s) app_->Frame(1.0f);
  EXPECT_EQ(rec_->database_work, 0);
  Until([&] { return rec_->database_work > 0; }, 0.5f);
  EXPECT_EQ(rec_->database_work, 1);
  EXPECT_TRUE(rec_->pages.empty());
}

#ifdef BRICKMOOR_WORKSHOP_DEVELOPER
TEST_F(DatabaseTest, DeveloperBuildsRemoveRecordAndFilesWithTheOperatorsKey) {
  // SetUp started a server without an operator's key, so it is replaced by one that has it. This
  // must come before Seed and Make, which use the running server.
  server_.Stop();
  server::ServerOptions o;
  o.admin_key = "developer-key-for-this-test";
  std::string why;
  ASSERT_TRUE(server_.Start(test::StoreKind::sqlite, why, o)) << why;
  setenv("BRICKMOOR_WORKSHOP_ADMIN_KEY", o.admin_key.c_str(), 1);
  std::string id = Seed("Gone", 1), keep = Seed("Kept", 1);
  database& d = Make();
  // The variable is set only while Make runs, so the service must have read the key by then.
  unsetenv("BRICKMOOR_WORKSHOP_ADMIN_KEY");
  d.RemoveBaseUnit(id);
  std::string logged;
  ASSERT_TRUE(Until([&] {
    logged += TakeLoggedLines();
    return logged.find("File deleted successfully.") != std::string::npos;
  })) << logged;
  // The log line tells of a file, not of the record, so the record's removal is waited for
  // separately.
  EXPECT_TRUE(Until([&] { return Record(id).is_null(); }));
  EXPECT_EQ(server_.Client().Get("/v1/files/datas/" + id + "/" + id + ".dat")->status, 404);
  EXPECT_EQ(Record(keep)["name"], "Kept");
}
#else
TEST_F(DatabaseTest, PlayersBuildsRemoveNothing) {
  std::string id = Seed("Keep", 1);
  database& d = Make();
  d.RemoveBaseUnit(id);
  // Time for a removal request to reach the server, had one been sent; checking at once would
  // prove nothing.
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    app_->Frame(0.02f);
  }
  EXPECT_EQ(Record(id)["name"], "Keep");
  EXPECT_NE(TakeLoggedLines().find("for developer builds"), std::string::npos);
}
#endif

TEST_F(DatabaseTest, WithoutAnAddressTheGameServesItsOwnWorkshopFromTheDataFolder) {
  std::string why;
  ASSERT_TRUE(Settings::Get().GetString("WorkshopServer").empty());
  const std::string address = ResolveWorkshopAddress(why);
  ASSERT_FALSE(address.empty()) << why;
  // rfind from position 0 matches only at the start, so this tests for a prefix.
  EXPECT_EQ(address.rfind("http://127.0.0.1:", 0), 0u);
  EXPECT_EQ(ResolveWorkshopAddress(why), address);  // one server per run
  httplib::Client c(address);
  auto health = c.Get("/v1/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(json::parse(health->body)["store"], "sqlite");
  EXPECT_TRUE(std::filesystem::exists(folder_ / "workshop.sqlite"));

  // An address in the settings wins even though the game's own server has already been started in
  // this run.
  Settings::Get().SetString("WorkshopServer", server_.url());
  EXPECT_EQ(ResolveWorkshopAddress(why), server_.url());
}

}  // namespace
}  // namespace bm
