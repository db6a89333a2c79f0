// The HTTP client against a real local HTTP server: answers on the game thread, caps, time limits.

#include "platform/net/http_client.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/app/scheduler.h"

namespace bm {
namespace {

// Runs an httplib server on its own thread at a loopback port and sends it requests through
// HttpClient. Routes set up before each test answer with fixed text, a 404, a body of a chosen
// length, a chunked stream, a late reply or an echo. The test thread plays the game thread:
// Exchange() sends a request and keeps running scheduler_ until the callback has fired. The server
// must be bound before Url() is used, and stopped before its thread is joined.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Get("/small",
                [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("{\"error\":\"no\"}", "application/json");
    });
    server_.Get("/sized/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
    });
    // No Content-Length: the cap must act while the bytes arrive.
    server_.Get("/stream/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      // The content provider runs repeatedly after this handler has returned, so the remaining
      // count lives on the heap, shared by copies of the lambda. For /stream/1048577 it sends 16
      // chunks of 65536 bytes, then one of a single byte.
      auto total = std::make_shared<size_t>(std::stoul(req.matches[1]));
      res.set_chunked_content_provider("application/octet-stream", [total](size_t, httplib::DataSink& sink) {
        std::string chunk(std::min<size_t>(*total, 65536), 'y');
        *total -= chunk.size();
        // A failed write means the client has gone; returning false ends the stream.
        if (!chunk.empty() && !sink.write(chunk.data(), chunk.size())) return false;
        if (*total == 0) sink.done();
        return true;
      });
    });
    server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      res.set_content("late", "text/plain");
    });
    server_.Put("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 201;
      res.set_content(req.get_header_value("X-Tag") + ":" + req.body, "text/plain");
    });
    // Binding on this thread sets port_ before a test can build a URL; only the blocking accept
    // loop goes to the other thread.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  void TearDown() override {
    // listen_after_bind() returns only once the server is stopped, so joining first would hang.
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Sends and pumps the game thread's queue until the answer is there.
  HttpResponse Exchange(HttpClient& client, HttpRequest request) {
    bool done = false;
    HttpResponse answer;
    std::thread::id answered_on;
    client.Send(std::move(request), [&](HttpResponse r) {
      answer = std::move(r);
      answered_on = std::this_thread::get_id();
      done = true;
    });
    double t = 0;
    // Each pass sleeps 5 ms and moves the scheduler's time on by as much, so a missing answer
    // fails after roughly 10 seconds instead of hanging.
    for (int i = 0; i < 2000 && !done; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      scheduler_.RunDue(t += 0.005);
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(answered_on, std::this_thread::get_id());
    return answer;
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  Scheduler scheduler_;
};

TEST_F(HttpClientTest, AnswersArriveOnTheGameThreadWithStatusAndBody) {
  HttpClient client(scheduler_);
  HttpRequest get;
  get.url = Url("/small");
  HttpResponse r = Exchange(client, get);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.body, "hello");

  get.url = Url("/missing");
  r = Exchange(client, get);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.status, 404);
  // A 404 is still a completed exchange: ok() is false, but error stays empty and the body is
  // kept.
  EXPECT_TRUE(r.error.empty());
  EXPECT_EQ(r.body, "{\"error\":\"no\"}");

  HttpRequest put;
  put.method = "PUT";
  put.url = Url("/echo");
  put.headers = {{"X-Tag", "t1"}};
  // The explicit length keeps the zero byte and what follows; a plain literal would end after
  // "bin".
  put.body = std::string("bin\0ary", 7);
  r = Exchange(client, put);
  EXPECT_EQ(r.status, 201);
  EXPECT_EQ(r.body, "t1:" + put.body);
}

TEST_F(HttpClientTest, AnswersOverTheCapFailWhetherAnnouncedOrStreamed) {
  HttpClient client(scheduler_);
  struct Case {
    std::string path;
    bool ok;
  };
  // The cap is inclusive: exactly 1048576 bytes pass and one more fails, with or without an
  // announced length.
  const Case cases[] = {
      {"/sized/1048576", true},   {"/sized/1048577", false},  {"/stream/1048576", true},
      {"/stream/1048577", false}, {"/stream/5000000", false},
  };
  for (const Case& c : cases) {
    HttpRequest get;
    get.url = Url(c.path);
    get.max_bytes = 1048576;
    HttpResponse r = Exchange(client, get);
    EXPECT_EQ(r.ok(), c.ok) << c.path << ": " << r.error;
    // An answer over the cap must come back with no body at all, not a cut-off one.
    if (c.ok) EXPECT_EQ(r.body.size(), 1048576u) << c.path;
    else EXPECT_TRUE(r.body.empty() && r.error.find("larger than") != std::string::npos) << c.path << ": " << r.error;
  }
}

TEST_F(HttpClientTest, TimeoutsRefusalsAndOtherSchemesAreFailures) {
  HttpClient client(scheduler_);
  HttpRequest slow;
  slow.url = Url("/slow");
  // Well under the 1.5 seconds /slow takes, so no status line arrives and status stays 0.
  slow.timeout_seconds = 0.3;
  HttpResponse r = Exchange(client, slow);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.error.empty());

  HttpRequest refused;
  refused.url = "http://127.0.0.1:1/";
  EXPECT_FALSE(Exchange(client, refused).error.empty());

  HttpRequest file;
  file.url = "file:///etc/passwd";
  r = Exchange(client, file);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.body.empty());
}

TEST_F(HttpClientTest, ClosingTheClientDropsAnswersStillUnderway) {
  // Declared outside the block so the callback's reference would still be valid after the client
  // is destroyed.
  bool called = false;
  {
    HttpClient client(scheduler_);
    HttpRequest slow;
    slow.url = Url("/slow");
    client.Send(slow, [&](HttpResponse) { called = true; });
    // Gives the request time to get underway; /slow is still sleeping when the client is destroyed
    // at the end of the block.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Runs whatever was queued, so an answer that slipped through would set called.
  scheduler_.RunDue(1);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace bm
