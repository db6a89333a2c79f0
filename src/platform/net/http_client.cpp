// The desktop back end (libcurl on worker threads); the browser has its own in http_client_web.cpp.
#ifndef __EMSCRIPTEN__
#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/app/scheduler.h"

namespace bm {

namespace {

// Transfers can start on several workers at once, and older libcurl versions do not allow their
// global set-up to run concurrently; call_once also holds the other threads until it has finished.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State of one transfer, shared by the two callbacks below. It lives on the stack of Perform,
// which blocks until libcurl is done with it.
struct Transfer {
  std::string* body;
  std::size_t max_bytes;
  bool too_large = false;
  const std::atomic<bool>* cancel;
};

// Any return other than `n` makes libcurl abort. With a cap of 100 and 90 bytes held, a chunk of
// 20 is refused whole, while one of 10 just fits.
size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->body->size() + n > t->max_bytes) {
    t->too_large = true;
    return 0;  // stops the transfer
  }
  t->body->append(data, n);
  return n;
}

// libcurl also calls this while no data moves, so a stalled transfer still notices `cancel`; a
// non-zero return aborts it.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  return t->cancel && *t->cancel ? 1 : 0;
}

}  // namespace

// Blocks until the exchange ends. Each call has its own curl handle, so several workers can run it
// side by side. Redirects are not followed: a 3xx status is returned as the answer.
HttpResponse HttpClient::Perform(const HttpRequest& request, const std::atomic<bool>* cancel) {
  InitCurlOnce();
  HttpResponse response;
  CURL* curl = curl_easy_init();
  if (!curl) {
    response.error = "cannot start a transfer";
    return response;
  }
  Transfer transfer{&response.body, request.max_bytes, false, cancel};
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
  // An empty value removes the header that libcurl adds by itself to larger uploads, which would
  // make it wait for a go-ahead before sending the body.
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its time-outs, which do not mix with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(request.timeout_seconds * 1000));
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  // A PUT or POST without a body still takes this path and so announces a length of zero. libcurl
  // keeps only the pointer, so `request` must stay unchanged until the transfer ends.
  if (!request.body.empty() || request.method == "PUT" || request.method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // An answer that announces a larger size is refused before its body is read.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.max_bytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  response.status = int(status);
  // The size test comes first because a stop by OnData comes back as a plain write error, whose
  // text would hide the real cause.
  if (transfer.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
    response.error = "the answer is larger than " + std::to_string(request.max_bytes) + " bytes";
  } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
    response.error = "cancelled";
  } else if (rc != CURLE_OK) {
    response.error = curl_easy_strerror(rc);
  }
  // A failed exchange never hands out a partial body, though the status may already be set.
  if (!response.error.empty()) response.body.clear();
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return response;
}

struct HttpClient::Impl {
  Scheduler& scheduler;
  int wanted_workers = 1;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::pair<HttpRequest, Done>> queue;
  std::vector<std::thread> workers;
  std::atomic<bool> stopping{false};
  // Callbacks posted to the game thread check this, so none runs after the client is gone.
  std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

  explicit Impl(Scheduler& s) : scheduler(s) {}

  void Work() {
    for (;;) {
      std::pair<HttpRequest, Done> job;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stopping || !queue.empty(); });
        // Checked before the queue, so requests still waiting at shutdown are never sent.
        if (stopping) return;
        job = std::move(queue.front());
        queue.pop_front();
      }
      // Runs without the lock, so that Send and the other workers need not wait for the network.
      HttpResponse response = Perform(job.first, &stopping);
      scheduler.Post([alive = alive, done = std::move(job.second), response = std::move(response)]() mutable {
        if (*alive) done(std::move(response));
      });
    }
  }
};

HttpClient::HttpClient(Scheduler& scheduler, int workers) : impl_(std::make_unique<Impl>(scheduler)) {
  impl_->wanted_workers = std::max(1, workers);
}

HttpClient::~HttpClient() {
  *impl_->alive = false;
  {
    // Setting the flag under the mutex keeps a worker from missing the wake-up between testing its
    // condition and falling asleep. Running transfers see the same flag through OnProgress.
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  for (auto& t : impl_->workers) t.join();
}

void HttpClient::Send(HttpRequest request, Done done) {
  // Sending and the destructor run on the game thread: only it touches the list of workers.
  if (impl_->workers.empty())
    for (int i = 0; i < impl_->wanted_workers; ++i) impl_->workers.emplace_back([this] { impl_->Work(); });
  {
    std::lock_guard lock(impl_->mutex);
    impl_->queue.emplace_back(std::move(request), std::move(done));
  }
  impl_->wake.notify_one();
}

}  // namespace bm
#endif
