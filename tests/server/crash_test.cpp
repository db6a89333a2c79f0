// The server killed with SIGKILL in the middle of publishing, then restarted on the same database:
// every write it had acknowledged is there, and nothing is there half.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "server/workshop_fixture.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the child gets
// the test's own environment.
extern char** environ;

namespace bm::test {
namespace {

using nlohmann::json;

// brickmoor-workshop as a child process; its first line names its address.
class ServerProcess {
 public:
  // Port 0 lets the system pick a free port, so Start has to learn the number from the child's log
  // before Client can be used. It returns false with a reason in why if the pipe, the spawn or the
  // search for the address fails.
  bool Start(const std::string& database, std::string& why) {
    int out[2];
    if (pipe(out) != 0) return why = "pipe", false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stderr becomes the write end of the pipe, and the child drops the read end,
    // which belongs to the parent.
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {BRICKMOOR_WORKSHOP_EXE, "--port", "0", "--database", database, "--rate", "0"};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay alive and unchanged until the spawn
    // has returned.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end. While it stayed open, read would never report the end
    // of the stream after the child's death, and the join in Kill would hang.
    close(out[1]);
    if (rc != 0) return why = "cannot start " + args[0], false;
    // Read up to the line that names the address; later lines are drained by a thread.
    std::string line;
    char c;
    // The loop also ends when the child exits without naming an address; port_ then stays 0 and
    // Start fails.
    while (read(out[0], &c, 1) == 1) {
      if (c != '\n') {
        line += c;
        continue;
      }
      std::smatch m;
      if (std::regex_search(line, m, std::regex("\"listening\":\"http://127.0.0.1:(\\d+)\""))) {
        port_ = std::stoi(m[1]);
        break;
      }
      line.clear();
    }
    // Somebody must keep reading, or the pipe would fill up and the server would block while
    // writing its log. The thread owns the descriptor and closes it when the stream ends.
    drain_ = std::thread([fd = out[0]] {
      char buf[4096];
      while (read(fd, buf, sizeof buf) > 0) {
      }
      close(fd);
    });
    return port_ > 0 || (why = "the server named no address: " + line, false);
  }
  // The process is killed and reaped before the join, because the drain thread ends only when the
  // child's end of the pipe closes. A second call finds pid_ at -1 and nothing to join, so the
  // destructor may follow an explicit Kill.
  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (drain_.joinable()) drain_.join();
  }
  ~ServerProcess() { Kill(); }
  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(10, 0);
    c.set_connection_timeout(2, 0);
    return c;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::thread drain_;
};

class CrashTest : public ::testing::TestWithParam<StoreKind> {};

TEST_P(CrashTest, KilledDuringHundredPublishesRestartsWithOnlyWholeRecordsAndFiles) {
  std::string database;
  std::filesystem::path dir;
  if (GetParam() == StoreKind::postgres) {
    if (!PostgresAddress()) GTEST_SKIP() << "BRICKMOOR_TEST_POSTGRES is not set (scripts/test.d runs these)";
    EmptyPostgres(PostgresAddress());
    database = PostgresAddress();
  } else {
    dir = std::filesystem::temp_directory_path() / ("bm_crash_" + RandomId(8));
    std::filesystem::create_directories(dir);
    database = (dir / "workshop.sqlite").string();
  }
  ServerProcess first;
  std::string why;
  ASSERT_TRUE(first.Start(database, why)) << why;

  // Large enough files that a kill can land inside a write.
  const std::string dat = ConstructionBytes(2000), jpg = JpegBytes(500, 300);
  std::mutex m;
  std::map<std::string, int> acknowledged;  // id -> writes the server confirmed
  std::atomic<int> started{0}, finished{0};
  std::vector<std::thread> publishers;
  for (int t = 0; t < 8; ++t) {
    publishers.emplace_back([&] {
      auto c = first.Client();
      // The eight threads claim attempts from one shared counter, so together they make 100
      // publications, however the work is split.
      while (started.fetch_add(1) < 100) {
        const std::string id = NewLongId();
        httplib::Headers key = {{"X-Publish-Key", RandomId(24)}};
        int ok = 0;
        auto put = [&](const std::string& path, const std::string& body) {
          auto r = c.Put(path, key, body, "application/octet-stream");
          if (r && r->status == 201) ++ok;
          // Any HTTP answer lets the publication go on, but only a 201 is counted in ok. A lost
          // connection gives false and stops the chain of puts.
          return bool(r);
        };
        if (put("/v1/files/datas/" + id + "/" + id + ".dat", dat) &&
            put("/v1/db/constructions_users/" + id, InfoBody("P" + id)) &&
            put("/v1/files/datas/" + id + "/" + id + ".jpg", jpg)) {
          ++finished;
        }
        std::lock_guard lock(m);
        // The id is recorded even when ok is 0, so that the check after the restart also covers
        // publications cut off at their first write.
        acknowledged[id] = ok;
      }
    });
  }
  while (finished < 40) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The kill comes before the joins so that it lands among running requests. The publishers then
  // see their connections fail and use up the remaining attempts. Kill leaves port_ alone, so they
  // may still call Client meanwhile.
  first.Kill();
  for (auto& t : publishers) t.join();
  // If all 100 had finished, the kill would have interrupted nothing and the test would prove
  // nothing.
  ASSERT_LT(finished.load(), 100) << "the kill came after every publish";

  ServerProcess second;
  ASSERT_TRUE(second.Start(database, why)) << why;
  auto c = second.Client();
  auto listing = c.Get("/v1/db/constructions_users");
  ASSERT_TRUE(listing && listing->status == 200);
  std::map<std::string, json> listed;
  for (const auto& e : json::parse(listing->body)) listed[e["key"]] = e["value"];
  int whole_publications = 0;
  for (const auto& [id, acked] : acknowledged) {
    auto d = c.Get("/v1/files/datas/" + id + "/" + id + ".dat");
    auto r = c.Get("/v1/db/constructions_users/" + id);
    auto j = c.Get("/v1/files/datas/" + id + "/" + id + ".jpg");
    ASSERT_TRUE(d && r && j);
    const int present = (d->status == 200) + (r->status == 200) + (j->status == 200);
    // More may be present than was acknowledged, since a write can be stored just before its
    // answer is lost: 1 acknowledged and 2 present passes, 2 acknowledged and 1 present fails.
    EXPECT_GE(present, acked) << id << ": an acknowledged write was lost";
    if (d->status == 200) {
      EXPECT_EQ(d->body, dat) << id;
    }
    if (j->status == 200) {
      EXPECT_EQ(j->body, jpg) << id;
    }
    if (r->status == 200) {
      EXPECT_EQ(json::parse(r->body)["name"], "P" + id);
      EXPECT_TRUE(listed.count(id));
    }
    whole_publications += present == 3;
  }
  EXPECT_GE(whole_publications, 40);
  // The listing must hold as many records as can be read one by one. Together with the count check
  // in the loop, this rules out a listed record that its own address does not return.
  EXPECT_EQ(listed.size(), size_t(std::count_if(acknowledged.begin(), acknowledged.end(), [&](const auto& a) {
              return c.Get("/v1/db/constructions_users/" + a.first)->status == 200;
            })));
  // The server must be gone before its database folder is removed. With PostgreSQL dir is empty
  // and there is nothing to delete.
  second.Kill();
  if (!dir.empty()) std::filesystem::remove_all(dir);
}

std::string StoreName(const ::testing::TestParamInfo<StoreKind>& info) {
  return info.param == StoreKind::sqlite ? "SQLite" : "PostgreSQL";
}
INSTANTIATE_TEST_SUITE_P(Stores, CrashTest, ::testing::Values(StoreKind::sqlite, StoreKind::postgres), StoreName);

}  // namespace
}  // namespace bm::test
