// brickmoor-workshop-load: request rates of a workshop server for listing, icon fetching and voting,
// with 1 and 8 clients, beside the rate of its bare health answer measured in the same run. Every loop
// is bounded in requests and in time. Point it only at a server of your own (loopback).
//
//   brickmoor-workshop-load --url http://127.0.0.1:8080 [--seed 10000] [--seconds 3] [--max 100000]

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/io/image.h"
#include "storage/ids.h"
#include "storage/stream.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

struct Target {
  std::string host;
  int port = 0;
};

// Each thread makes its own client and keeps its connection open, so the rates measure requests
// rather than connection set-up. Nagle's algorithm is off because it can hold back small writes
// and distort the figures.
httplib::Client Connect(const Target& t) {
  httplib::Client c(t.host, t.port);
  c.set_keep_alive(true);
  c.set_tcp_nodelay(true);
  c.set_read_timeout(60, 0);
  return c;
}

// The stream bytes of a construction of 20 cubes, each with a fresh block id. Seed builds them
// once and uploads the same bytes under every id.
std::string Record20() {
  bm::ConstructionSave save;
  save.name = "load";
  for (int i = 0; i < 20; ++i) {
    auto trs = std::make_shared<bm::TRS>();
    trs->wa = 1;
    save.blocks.Add(std::make_shared<bm::ConstructionBlock>(bm::NString("cube"), bm::NString("LoadLoadLoadLoadLoad"),
                                                            bm::NString(bm::NewBlockId()),
                                                            std::make_shared<bm::ObjectColor>(1, 1, 1, 1), trs));
  }
  return bm::WriteStream(save);
}

std::string Icon() {
  bm::Image image(500, 300);
  // The cast keeps the low eight bits, so the values climb by 7 and wrap: index 36 gives 252,
  // index 37 gives 3.
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = uint8_t(i * 7);
  std::string out, error;
  bm::EncodeJpeg(image, 20, out, error);
  return out;
}

// Publishes `n` constructions from 8 threads; returns their ids.
std::vector<std::string> Seed(const Target& t, int n) {
  const std::string dat = Record20(), jpg = Icon();
  std::vector<std::string> ids(n);
  for (auto& id : ids) id = bm::NewLongId();
  std::atomic<int> next{0}, failed{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k) {
    threads.emplace_back([&] {
      auto c = Connect(t);
      // Taking an index is one atomic step, so no two threads publish the same id. Each thread
      // stops at its first index of n or more. The ids were all made before the threads started,
      // so reading them needs no lock.
      for (int i; (i = next++) < n;) {
        const std::string& id = ids[i];
        httplib::Headers key = {{"X-Publish-Key", "load-key-" + id}};
        json info = {{"name", "Load " + std::to_string(i)},
                     {"date_creation", -8584040548854775808LL},
                     {"creator_name", "load"},
                     {"rating", 1},
                     {"creation_id", ""}};
        auto a = c.Put("/v1/files/datas/" + id + "/" + id + ".dat", key, dat, "application/octet-stream");
        auto b = c.Put("/v1/db/constructions_users/" + id, key, info.dump(), "application/json");
        auto d = c.Put("/v1/files/datas/" + id + "/" + id + ".jpg", key, jpg, "image/jpeg");
        // A result without a response is false, so that is tested before the status is read. A
        // construction counts as one failure however many of its uploads failed, and its id stays
        // in the list for the later requests.
        if (!a || !b || !d || a->status != 201 || b->status != 201 || d->status != 201) ++failed;
      }
    });
  }
  for (auto& th : threads) th.join();
  if (failed) std::fprintf(stderr, "seed: %d publications failed\n", failed.load());
  return ids;
}

// Requests per second of `request` (true when answered 2xx) from `clients` threads.
double Rate(const Target& t, int clients, double seconds, long max_requests,
            const std::function<bool(httplib::Client&, long)>& request, long& errors) {
  std::atomic<long> done{0}, bad{0};
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int k = 0; k < clients; ++k) {
    threads.emplace_back([&] {
      auto c = Connect(t);
      while (Clock::now() < end) {
        long i = done.fetch_add(1);
        // The number is claimed before the limit is tested, so each client can push done one past
        // the limit without sending a request.
        if (i >= max_requests) break;
        if (!request(c, i)) ++bad;
      }
    });
  }
  for (auto& th : threads) th.join();
  // Taken after the join: the deadline is looked at only between requests, so one already under
  // way runs on, and its time must count too.
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  errors = bad;
  // Cuts off the claims that sent nothing: with a limit of 100 and 8 clients, done may reach 108
  // though 100 requests were made. Failed requests are part of the rate and are reported apart in
  // errors.
  return double(std::min(done.load(), max_requests)) / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  std::string url;
  int seed = 10000;
  double seconds = 3;
  long max_requests = 200000;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--url") url = argv[i + 1];
    else if (a == "--seed") seed = std::atoi(argv[i + 1]);
    else if (a == "--seconds") seconds = std::atof(argv[i + 1]);
    else if (a == "--max") max_requests = std::atol(argv[i + 1]);
  }
  std::smatch m;
  // The whole text must match, so a longer path or any other host is refused, and so is a missing
  // --url, which leaves the text empty. Group 1 is the host, group 2 the port.
  if (!std::regex_match(url, m, std::regex("http://(127\\.[0-9.]+|localhost|\\[::1\\]):(\\d+)/?"))) {
    std::fputs(
        "usage: brickmoor-workshop-load --url http://127.0.0.1:PORT [--seed N] [--seconds S] [--max N]\n"
        "(loopback addresses only)\n",
        stderr);
    return 2;
  }
  Target t{m[1], std::stoi(m[2])};
  const auto seed_start = Clock::now();
  std::vector<std::string> ids = Seed(t, seed);
  std::printf("seeded %d constructions in %.1f s\n", seed,
              std::chrono::duration<double>(Clock::now() - seed_start).count());

  // A row of the table: its label, and a function that sends one request and says whether it
  // succeeded. The long is the request number, which starts at 0 again in each run.
  struct Op {
    const char* name;
    std::function<bool(httplib::Client&, long)> request;
  };
  std::atomic<long> voter{0};
  const std::vector<Op> ops = {
      {"health (baseline)",
       [](httplib::Client& c, long) {
         auto r = c.Get("/v1/health");
         return r && r->status == 200;
       }},
      {"list all",
       [](httplib::Client& c, long) {
         auto r = c.Get("/v1/db/constructions_users?orderBy=rating");
         // An empty JSON list or object is two characters long, so a longer body is needed to
         // count as a listing.
         return r && r->status == 200 && r->body.size() > 2;
       }},
      {"icon",
       [&](httplib::Client& c, long i) {
         const std::string& id = ids[size_t(i) % ids.size()];
         auto r = c.Get("/v1/files/datas/" + id + "/" + id + ".jpg");
         return r && r->status == 200;
       }},
      {"vote",
       [&](httplib::Client& c, long i) {
         const std::string& id = ids[size_t(i) % ids.size()];
         // A new player id makes each vote a different player's. The counter is shared by the
         // clients and gives -1 at 0, 1 at 1 and -1 at 2, so the votes nearly cancel out over a
         // run.
         json v = {{"player", bm::NewLongId()}, {"amount", (voter++ % 2) ? 1 : -1}};
         auto r = c.Post("/v1/db/constructions_users/" + id + "/vote", v.dump(), "application/json");
         return r && r->status == 200;
       }},
  };
  std::printf("%-18s %8s %12s %10s %8s\n", "request", "clients", "req/s", "× health", "errors");
  for (int clients : {1, 8}) {
    long errors = 0;
    // The baseline is measured anew for each client count. The first row reuses it, so its ratio
    // is 1.000 and errors still holds that run's count.
    const double base = Rate(t, clients, seconds, max_requests, ops[0].request, errors);
    for (const Op& op : ops) {
      const double rate = &op == &ops[0] ? base : Rate(t, clients, seconds, max_requests, op.request, errors);
      std::printf("%-18s %8d %12.1f %10.3f %8ld\n", op.name, clients, rate, rate / base, errors);
    }
  }
  return 0;
}
