#pragma once
// An HTTP client whose requests run on worker threads (libcurl) and whose answers are handed to the
// game thread through the scheduler's queue: the callback of Send always runs on the game thread, in a
// task phase of a frame. Every request has a time limit and a cap on the size of its answer, enforced
// while the answer arrives (a larger answer is cut off and reported as a failure). In a browser the
// requests are the page's own fetches (http_client_web.cpp): a server on another origin must allow the
// page's origin, and Perform is not available.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bm {

class Scheduler;

struct HttpRequest {
  std::string method = "GET";
  std::string url;  ///< http:// or https:// only
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  double timeout_seconds = 30;           ///< the whole exchange, connecting included
  std::size_t max_bytes = 16 * 1048576;  ///< the greatest answer body accepted
};

struct HttpResponse {
  int status = 0;  ///< the HTTP status; 0 when no answer came
  std::string body;
  std::string error;  ///< set when the exchange failed (refused, timed out, too large, cancelled)
  /// An answer with a 2xx status.
  bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

class HttpClient {
 public:
  using Done = std::function<void(HttpResponse)>;

  /// Up to `workers` threads, started with the first request (a game that never goes online starts
  /// none); answers go to `scheduler` (the game's).
  explicit HttpClient(Scheduler& scheduler, int workers = 4);
  /// Cancels what is still running and waits for the workers; callbacks of cancelled requests are
  /// dropped.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  /// Queues `request`; `done` runs later on the game thread with the answer.
  void Send(HttpRequest request, Done done);

  /// Runs one request on the calling thread and returns its answer (for tools and worker code).
  static HttpResponse Perform(const HttpRequest& request, const std::atomic<bool>* cancel = nullptr);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bm
