// The workshop API against a real server, on SQLite and on PostgreSQL.

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "server/workshop_fixture.h"

namespace bm::test {
namespace {

using nlohmann::json;

constexpr const char* kKey = "publisher-key-0123456789";
const httplib::Headers kPublisher = {{"X-Publish-Key", kKey}};

std::string RecordPath(const std::string& id) { return "/v1/db/constructions_users/" + id; }
std::string FilePath(const std::string& id, const std::string& ext) {
  return "/v1/files/datas/" + id + "/" + id + "." + ext;
}

int Status(const httplib::Result& r) {
  if (!r) ADD_FAILURE() << "no answer: " << httplib::to_string(r.error());
  return r ? r->status : -1;
}

class ApiTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override { StartWith({}); }
  void StartWith(server::ServerOptions options) {
    options.rate_per_second = options.rate_per_second == 50 ? 0 : options.rate_per_second;
    std::string why;
    if (!server_.Start(GetParam(), why, options)) GTEST_SKIP() << why;
  }

  // The three writes of a publication.
  std::string Publish(const std::string& name = "Tank", const std::string& creator = "Bob",
                      const httplib::Headers& key = kPublisher) {
    std::string id = NewLongId();
    auto c = server_.Client();
    EXPECT_EQ(Status(c.Put(FilePath(id, "dat"), key, ConstructionBytes(20), "application/octet-stream")), 201);
    EXPECT_EQ(Status(c.Put(RecordPath(id), key, InfoBody(name, creator), "application/json")), 201);
    EXPECT_EQ(Status(c.Put(FilePath(id, "jpg"), key, JpegBytes(), "image/jpeg")), 201);
    return id;
  }
  json Listing() {
    auto r = server_.Client().Get("/v1/db/constructions_users?orderBy=rating");
    EXPECT_EQ(Status(r), 200);
    return r ? json::parse(r->body) : json();
  }
  int64_t Rating(const std::string& id) {
    auto r = server_.Client().Get(RecordPath(id));
    return r && r->status == 200 ? json::parse(r->body)["rating"].get<int64_t>() : INT64_MIN;
  }
  int Vote(const std::string& id, const std::string& player, int amount) {
    return Status(server_.Client().Post(RecordPath(id) + "/vote", json{{"player", player}, {"amount", amount}}.dump(),
                                        "application/json"));
  }

  WorkshopServerFixture server_;
};

TEST_P(ApiTest, PublishedConstructionReadsBackWholeAndIsListed) {
  std::string id = Publish("Tank", "Bob");
  auto c = server_.Client();
  auto record = c.Get(RecordPath(id));
  ASSERT_EQ(Status(record), 200);
  EXPECT_EQ(record->body,
            "{\"name\":\"Tank\",\"date_creation\":-8584040548854775808,\"creator_name\":\"Bob\","
            "\"rating\":1,\"creation_id\":\"\"}");
  auto dat = c.Get(FilePath(id, "dat"));
  ASSERT_EQ(Status(dat), 200);
  EXPECT_TRUE(ReadConstructionSave(dat->body));
  auto jpg = c.Get(FilePath(id, "jpg"));
  ASSERT_EQ(Status(jpg), 200);
  EXPECT_EQ(jpg->body, JpegBytes());
  json list = Listing();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["key"], id);
  EXPECT_EQ(list[0]["value"]["creator_name"], "Bob");
}

TEST_P(ApiTest, ListingIsOrderedByTheAskedMemberAscending) {
  std::string a = Publish("A"), b = Publish("B"), c = Publish("C");
  Vote(b, NewLongId(), 1);
  Vote(b, NewLongId(), 1);
  Vote(a, NewLongId(), 1);
  json list = Listing();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["key"], c);
  EXPECT_EQ(list[1]["key"], a);
  EXPECT_EQ(list[2]["key"], b);
  EXPECT_EQ(list[2]["value"]["rating"], 3);
}

TEST_P(ApiTest, MissingRecordsAndFilesAre404) {
  auto c = server_.Client();
  std::string id = NewLongId();
  EXPECT_EQ(Status(c.Get(RecordPath(id))), 404);
  EXPECT_EQ(Status(c.Get(FilePath(id, "dat"))), 404);
  EXPECT_EQ(Vote(id, NewLongId(), 1), 404);
}

// Each player's standing vote stays within -1..+1, so the rating moves at most one from where the
// player found it, whatever they send.
TEST_P(ApiTest, OnePlayersVotesMoveTheRatingByAtMostOne) {
  struct Case {
    std::vector<int> amounts;
    int64_t rating;  // after the votes, from 1
  };
  const Case cases[] = {
      {{1}, 2},      {{1, 1}, 2},  {{1, -2}, 0},   {{-1, 2}, 2},  {{2}, 2},
      {{-2, -2}, 0}, {{1, -1}, 1}, {{2, 2, 2}, 2}, {{-1, -1}, 0}, {{1, -2, 2, -2}, 0},
  };
  for (const Case& k : cases) {
    std::string id = Publish();
    std::string player = NewLongId();
    for (int a : k.amounts) EXPECT_EQ(Vote(id, player, a), 200);
    EXPECT_EQ(Rating(id), k.rating) << ::testing::PrintToString(k.amounts);
  }
}

TEST_P(ApiTest, VoteOnFiveStoresSix) {
  std::string id = Publish();
  for (int i = 0; i < 4; ++i) Vote(id, NewLongId(), 1);
  ASSERT_EQ(Rating(id), 5);
  auto r = server_.Client().Post(RecordPath(id) + "/vote", json{{"player", NewLongId()}, {"amount", 1}}.dump(),
                                 "application/json");
  ASSERT_EQ(Status(r), 200);
  EXPECT_EQ(json::parse(r->body)["rating"], 6);
  EXPECT_EQ(Rating(id), 6);
}

TEST_P(ApiTest, ThousandConcurrentVotesFromFiftyThreadsAreCountedExactly) {
  std::string id = Publish();
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 50; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        // Alternate up and down voters: 500 × +1, 500 × −1 ... plus every 4th down voter changes its mind.
        int amount = (t + i) % 2 ? 1 : -1;
        int st = Vote(id, NewLongId(), amount);
        if (st == 200) ++ok;
        else ADD_FAILURE() << "vote answered " << st;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 1000);
  EXPECT_EQ(Rating(id), 1);  // 500 up, 500 down
  // One player voting from fifty threads at once moves the rating by one.
  std::string player = NewLongId();
  threads.clear();
  for (int t = 0; t < 50; ++t) threads.emplace_back([&] { Vote(id, player, 2); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(Rating(id), 2);
}

TEST_P(ApiTest, TwoHundredConcurrentPublishesAreAllListedAndNeverHalfVisible) {
  const std::string dat = ConstructionBytes(25), jpg = JpegBytes(500, 300);
  std::atomic<bool> done{false};
  std::atomic<int> bad{0}, seen_checks{0};
  // A reader that keeps looking while publishers write: whatever it sees is whole.
  std::thread reader([&] {
    auto c = server_.Client();
    while (!done) {
      auto r = c.Get("/v1/db/constructions_users");
      if (!r || r->status != 200) continue;
      json list = json::parse(r->body, nullptr, false);
      if (list.is_discarded()) ++bad;
      for (const auto& e : list) {
        if (e["value"]["name"] != "P" || e["value"]["rating"] != 1) ++bad;
        const std::string id = e["key"];
        for (const char* ext : {"dat", "jpg"}) {
          auto f = c.Get(FilePath(id, ext));
          if (f && f->status == 200 && f->body != (std::string(ext) == "dat" ? dat : jpg)) ++bad;
          ++seen_checks;
        }
      }
    }
  });
  std::vector<std::thread> threads;
  std::mutex ids_mutex;
  std::set<std::string> ids;
  for (int t = 0; t < 20; ++t) {
    threads.emplace_back([&] {
      auto c = server_.Client();
      for (int i = 0; i < 10; ++i) {
        std::string id = NewLongId();
        httplib::Headers key = {{"X-Publish-Key", RandomId(24)}};
        bool ok = Status(c.Put(FilePath(id, "dat"), key, dat, "application/octet-stream")) == 201 &&
                  Status(c.Put(RecordPath(id), key, InfoBody("P"), "application/json")) == 201 &&
                  Status(c.Put(FilePath(id, "jpg"), key, jpg, "image/jpeg")) == 201;
        if (!ok) ++bad;
        std::lock_guard lock(ids_mutex);
        ids.insert(id);
      }
    });
  }
  for (auto& t : threads) t.join();
  done = true;
  reader.join();
  EXPECT_EQ(bad.load(), 0);
  json list = Listing();
  std::set<std::string> listed;
  for (const auto& e : list) listed.insert(e["key"].get<std::string>());
  EXPECT_EQ(listed, ids);
}

// The server keeps nothing of its own: two of them on one database serve one workshop.
TEST_P(ApiTest, TwoServersOnOneDatabaseServeTheSameWorkshop) {
  server::ServerOptions o;
  o.database = server_.database();
  o.rate_per_second = 0;
  o.log = [](std::string_view) {};
  server::WorkshopServer second(o);
  std::string why;
  ASSERT_TRUE(second.Start(why)) << why;
  httplib::Client other("127.0.0.1", second.port());
  other.set_tcp_nodelay(true);

  std::string id = Publish("Shared");
  auto read = other.Get(RecordPath(id));
  ASSERT_EQ(Status(read), 200);
  EXPECT_EQ(json::parse(read->body)["name"], "Shared");
  EXPECT_EQ(Status(other.Put(RecordPath(id), {{"X-Publish-Key", "another-publisher-key"}}, InfoBody("Theirs"),
                             "application/json")),
            403);
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int t = 0; t < 20; ++t) {
    threads.emplace_back([&, t] {
      httplib::Client c("127.0.0.1", t % 2 ? second.port() : server_.port());
      for (int i = 0; i < 20; ++i) {
        auto r =
            c.Post(RecordPath(id) + "/vote", json{{"player", NewLongId()}, {"amount", 1}}.dump(), "application/json");
        ok += r && r->status == 200;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 400);
  EXPECT_EQ(Rating(id), 401);
  EXPECT_EQ(json::parse(other.Get(RecordPath(id))->body)["rating"], 401);
}

struct Hostile {
  const char* what;
  const char* method;
  std::string path;
  httplib::Headers headers;
  std::string body;
  int status;
};

// Every hostile request gets a clear refusal and leaves the workshop as it was.
TEST_P(ApiTest, HostileRequestsAreRefusedAndChangeNothing) {
  std::string id = Publish("Tank", "Bob");
  std::string fresh = NewLongId();
  const httplib::Headers other = {{"X-Publish-Key", "someone-else-entirely-1234"}};
  const httplib::Headers wrong_admin = {{"Authorization", "Bearer not-the-key-at-all"}};
  const std::string big(server::kMaxFileBytes + 10, 'x');
  auto info = [&](json j) { return j.dump(); };
  json good = json::parse(InfoBody());
  auto with = [&](const char* k, json v) {
    json j = good;
    j[k] = v;
    return j.dump();
  };
  json extra = good;
  extra["admin"] = true;
  json missing = good;
  missing.erase("rating");
  const std::vector<Hostile> cases = {
      {"short id", "GET", RecordPath("abc"), {}, "", 400},
      {"id with a dot", "GET", RecordPath("AAAAAAAAAAAAAAAAAAA."), {}, "", 400},
      {"path trick", "GET", "/v1/files/datas/..%2F..%2Fetc/passwd", {}, "", 404},
      {"path trick in the file name", "GET", "/v1/files/datas/" + id + "/..%2F" + id + ".dat", {}, "", 404},
      {"other file name", "GET", "/v1/files/datas/" + id + "/" + id + ".exe", {}, "", 400},
      {"SQL in an id", "GET", RecordPath("x'%20OR%20'1'='1"), {}, "", 400},
      {"record without key", "PUT", RecordPath(fresh), {}, InfoBody(), 401},
      {"short key", "PUT", RecordPath(fresh), {{"X-Publish-Key", "short"}}, InfoBody(), 401},
      {"malformed JSON", "PUT", RecordPath(fresh), kPublisher, "{\"name\": ", 400},
      {"not an object", "PUT", RecordPath(fresh), kPublisher, "[1,2]", 400},
      {"deeply nested", "PUT", RecordPath(fresh), kPublisher, std::string(200000, '[') + std::string(200000, ']'), 400},
      {"invalid UTF-8 in a name", "PUT", RecordPath(fresh), kPublisher,
       "{\"name\":\"\xff\xfe\",\"date_creation\":1,\"creator_name\":\"a\",\"rating\":1,\"creation_id\":\"\"}", 400},
      {"extra member", "PUT", RecordPath(fresh), kPublisher, info(extra), 400},
      {"missing member", "PUT", RecordPath(fresh), kPublisher, info(missing), 400},
      {"name of wrong type", "PUT", RecordPath(fresh), kPublisher, with("name", 5), 400},
      {"date as text", "PUT", RecordPath(fresh), kPublisher, with("date_creation", "now"), 400},
      {"date too big", "PUT", RecordPath(fresh), kPublisher, with("date_creation", 18446744073709551615ull), 400},
      {"date as float", "PUT", RecordPath(fresh), kPublisher, with("date_creation", 1.5), 400},
      {"rating not 1", "PUT", RecordPath(fresh), kPublisher, with("rating", 1000), 400},
      {"name too long", "PUT", RecordPath(fresh), kPublisher, with("name", std::string(101, 'n')), 400},
      {"foreign creation_id", "PUT", RecordPath(fresh), kPublisher, with("creation_id", id), 400},
      {"another publisher's record", "PUT", RecordPath(id), other, InfoBody("Mine"), 403},
      {"republishing the record", "PUT", RecordPath(id), kPublisher, InfoBody("Again"), 409},
      {"another publisher's icon", "PUT", FilePath(id, "jpg"), other, JpegBytes(10, 10, 9), 403},
      {"replacing the record file", "PUT", FilePath(id, "dat"), kPublisher, ConstructionBytes(30), 409},
      {"19 blocks", "PUT", FilePath(fresh, "dat"), kPublisher, ConstructionBytes(19), 400},
      {"not a record", "PUT", FilePath(fresh, "dat"), kPublisher, "hello", 400},
      {"empty record", "PUT", FilePath(fresh, "dat"), kPublisher, "", 400},
      {"truncated record", "PUT", FilePath(fresh, "dat"), kPublisher, ConstructionBytes(20).substr(0, 200), 400},
      {"bad JPEG", "PUT", FilePath(fresh, "jpg"), kPublisher, "\xff\xd8\xff\xe0garbage", 400},
      {"truncated JPEG", "PUT", FilePath(fresh, "jpg"), kPublisher, JpegBytes().substr(0, 40), 400},
      {"oversized body", "PUT", FilePath(fresh, "dat"), kPublisher, big, 413},
      {"vote of 3", "POST", RecordPath(id) + "/vote", {}, json{{"player", fresh}, {"amount", 3}}.dump(), 400},
      {"vote of 0", "POST", RecordPath(id) + "/vote", {}, json{{"player", fresh}, {"amount", 0}}.dump(), 400},
      {"vote without player", "POST", RecordPath(id) + "/vote", {}, json{{"amount", 1}}.dump(), 400},
      {"vote with bad player", "POST", RecordPath(id) + "/vote", {}, json{{"player", "me"}, {"amount", 1}}.dump(), 400},
      {"delete without key", "DELETE", RecordPath(id), {}, "", 403},
      {"delete with wrong key", "DELETE", RecordPath(id), wrong_admin, "", 403},
      {"file delete without key", "DELETE", "/v1/files/datas/" + id, {}, "", 403},
      {"link to a script", "POST", "/v1/links", {}, json{{"long_link", "javascript:alert(1)"}}.dump(), 400},
      {"link with spaces", "POST", "/v1/links", {}, json{{"long_link", "http://a b"}}.dump(), 400},
  };
  const json before = Listing();
  auto c = server_.Client();
  const std::string dat_before = c.Get(FilePath(id, "dat"))->body;
  for (const Hostile& h : cases) {
    httplib::Result r = std::string(h.method) == "GET"    ? c.Get(h.path, h.headers)
                        : std::string(h.method) == "PUT"  ? c.Put(h.path, h.headers, h.body, "application/octet-stream")
                        : std::string(h.method) == "POST" ? c.Post(h.path, h.headers, h.body, "application/json")
                                                          : c.Delete(h.path, h.headers);
    ASSERT_TRUE(r) << h.what;
    EXPECT_EQ(r->status, h.status) << h.what << ": " << r->body;
    {
      json why = json::parse(r->body, nullptr, false);
      EXPECT_TRUE(why.is_object() && why.contains("error")) << h.what << ": " << r->body;
    }
  }
  EXPECT_EQ(Listing(), before);
  EXPECT_EQ(c.Get(FilePath(id, "dat"))->body, dat_before);
  EXPECT_EQ(Status(c.Get(RecordPath(fresh))), 404);
  EXPECT_EQ(Status(c.Get(FilePath(fresh, "dat"))), 404);
  EXPECT_EQ(Status(c.Get(FilePath(fresh, "jpg"))), 404);
}

TEST_P(ApiTest, NamesHoldingSqlAreStoredAsText) {
  const std::string name = "Robert'); DROP TABLE files;--", creator = "\" OR 1=1 --";
  std::string id = Publish(name, creator);
  auto r = server_.Client().Get(RecordPath(id));
  ASSERT_EQ(Status(r), 200);
  EXPECT_EQ(json::parse(r->body)["name"], name);
  EXPECT_EQ(json::parse(r->body)["creator_name"], creator);
  EXPECT_EQ(Status(server_.Client().Get(FilePath(id, "jpg"))), 200);
}

TEST_P(ApiTest, ShortLinksResolveToTheirLongLink) {
  auto c = server_.Client();
  const std::string long_link = "brickmoor://construction/" + NewLongId();
  auto made = c.Post("/v1/links", json{{"long_link", long_link}}.dump(), "application/json");
  ASSERT_EQ(Status(made), 200);
  json j = json::parse(made->body);
  const std::string code = j["code"];
  EXPECT_EQ(j["short_link"], server_.url() + "/l/" + code);
  auto again = c.Post("/v1/links", json{{"long_link", long_link}}.dump(), "application/json");
  EXPECT_EQ(json::parse(again->body)["code"], code);
  auto resolved = c.Get("/v1/links/" + code);
  ASSERT_EQ(Status(resolved), 200);
  EXPECT_EQ(json::parse(resolved->body)["long_link"], long_link);
  auto page = c.Get("/l/" + code);
  ASSERT_EQ(Status(page), 302);
  EXPECT_EQ(page->get_header_value("Location"), long_link);
  EXPECT_EQ(Status(c.Get("/v1/links/nosuchcode")), 404);
}

class AdminApiTest : public ApiTest {
 protected:
  void SetUp() override {
    server::ServerOptions o;
    o.admin_key = "the-operators-key-42";
    o.log = [this](std::string_view line) {
      std::lock_guard lock(log_mutex_);
      log_ += std::string(line) + "\n";
    };
    StartWith(o);
  }
  // The server's threads log into members of this class, which go before the base's server does.
  void TearDown() override { server_.Stop(); }
  std::mutex log_mutex_;
  std::string log_;
};

TEST_P(AdminApiTest, OperatorDeletesConstructionAndFilesWithTheKeyThatIsNeverLogged) {
  std::string id = Publish(), keep = Publish();
  auto c = server_.Client();
  const httplib::Headers admin = {{"Authorization", "Bearer the-operators-key-42"}};
  EXPECT_EQ(Status(c.Delete(RecordPath(id), {{"Authorization", "Bearer the-operators-key-4"}})), 403);
  EXPECT_EQ(Status(c.Delete(RecordPath(id), admin)), 200);
  EXPECT_EQ(Status(c.Get(RecordPath(id))), 404);
  EXPECT_EQ(Status(c.Get(FilePath(id, "dat"))), 404);
  EXPECT_EQ(Status(c.Get(FilePath(id, "jpg"))), 404);
  EXPECT_EQ(Status(c.Delete(RecordPath(id), admin)), 404);
  EXPECT_EQ(Status(c.Delete("/v1/files/datas/" + keep, admin)), 200);
  EXPECT_EQ(Status(c.Get(FilePath(keep, "jpg"))), 404);
  EXPECT_EQ(Status(c.Get(FilePath(keep, "dat"))), 404);
  auto again = c.Delete("/v1/files/datas/" + keep, admin);
  ASSERT_EQ(Status(again), 200);
  EXPECT_EQ(json::parse(again->body)["had_files"], false);
  EXPECT_EQ(Status(c.Get(RecordPath(keep))), 200);
  ASSERT_EQ(Listing().size(), 1u);

  std::lock_guard lock(log_mutex_);
  EXPECT_EQ(log_.find("the-operators-key"), std::string::npos);
  EXPECT_EQ(log_.find(kKey), std::string::npos);
  // One JSON line per request, with what an operator looks for.
  std::istringstream lines(log_);
  std::string line;
  int deletes = 0;
  while (std::getline(lines, line)) {
    json j = json::parse(line, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << line;
    if (j.value("method", "") == "DELETE") {
      ++deletes;
      EXPECT_TRUE(j.contains("addr") && j.contains("status") && j.contains("ms") && j.contains("t")) << line;
    }
  }
  EXPECT_EQ(deletes, 5);
}

class RateLimitTest : public ApiTest {
 protected:
  void SetUp() override {
    server::ServerOptions o;
    o.rate_per_second = 0.5;
    o.rate_burst = 3;
    StartWith(o);
  }
};

TEST_P(RateLimitTest, AnAddressOverItsRateGets429WithRetryAfter) {
  auto c = server_.Client();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Status(c.Get("/v1/health")), 200);
  auto r = c.Get("/v1/health");
  ASSERT_EQ(Status(r), 429);
  EXPECT_GE(std::stoi(r->get_header_value("Retry-After")), 1);
  EXPECT_NE(json::parse(r->body)["error"].get<std::string>().find("too many requests"), std::string::npos);
}

std::string StoreName(const ::testing::TestParamInfo<StoreKind>& info) {
  return info.param == StoreKind::sqlite ? "SQLite" : "PostgreSQL";
}
INSTANTIATE_TEST_SUITE_P(Stores, ApiTest, ::testing::Values(StoreKind::sqlite, StoreKind::postgres), StoreName);
INSTANTIATE_TEST_SUITE_P(Stores, AdminApiTest, ::testing::Values(StoreKind::sqlite, StoreKind::postgres), StoreName);
INSTANTIATE_TEST_SUITE_P(Stores, RateLimitTest, ::testing::Values(StoreKind::sqlite, StoreKind::postgres), StoreName);

}  // namespace
}  // namespace bm::test
