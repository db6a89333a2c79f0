// The browser back end of the HTTP client: each request is one of the page's own fetches (Emscripten's
// fetch API over XMLHttpRequest), so a workshop on another origin answers only if it allows this page's
// origin (CORS). The page has one thread: the fetch's handlers run between frames and hand the answer to
// the scheduler, so `done` still runs in a task phase of a frame, as on the desktop.
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "platform/app/scheduler.h"
#include "platform/net/http_client.h"

namespace bm {

namespace {

// Headers a page may not set; the browser writes them itself.
bool BrowserOwnsHeader(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (std::string_view owned : {"content-length", "host", "connection", "expect", "accept-encoding", "origin",
                                 "referer", "user-agent", "keep-alive", "transfer-encoding"}) {
    if (lower == owned) return true;
  }
  return false;
}

// One request in flight: it owns the request (the fetch reads its body until the end) and the answer's
// way back.
struct Exchange {
  HttpRequest request;
  HttpClient::Done done;
  Scheduler* scheduler = nullptr;
  std::shared_ptr<bool> alive;
  std::vector<const char*> headers;  // name, value, ..., nullptr; the texts live in `request`
};

// Ends the exchange of `fetch` with `response`. The fetch is freed here; a handler that the browser
// still calls for it afterwards finds no exchange and does nothing.
void Finish(emscripten_fetch_t* fetch, HttpResponse response) {
  auto* x = static_cast<Exchange*>(fetch->userData);
  if (!x) return;
  fetch->userData = nullptr;
  emscripten_fetch_close(fetch);
  if (!response.error.empty()) response.body.clear();
  if (*x->alive) {
    x->scheduler->Post([alive = x->alive, done = std::move(x->done), response = std::move(response)]() mutable {
      if (*alive) done(std::move(response));
    });
  }
  delete x;
}

HttpResponse Answer(const emscripten_fetch_t* fetch) {
  HttpResponse response;
  response.status = fetch->status;
  if (fetch->data && fetch->numBytes > 0) response.body.assign(fetch->data, std::size_t(fetch->numBytes));
  return response;
}

void OnSuccess(emscripten_fetch_t* fetch) {
  if (fetch->userData) Finish(fetch, Answer(fetch));
}

// Any status outside 2xx arrives here too: that is an answer like any other, as on the desktop. No
// status at all is a refused connection, a time-out or a server that does not allow this origin; the
// browser does not say which.
void OnError(emscripten_fetch_t* fetch) {
  auto* x = static_cast<Exchange*>(fetch->userData);
  if (!x) return;
  HttpResponse response = Answer(fetch);
  if (fetch->status == 0 || fetch->status == 0xffff) {
    response.status = 0;
    response.error =
        "no answer from " + x->request.url + " (refused, timed out, or the server does not allow this page's origin)";
  }
  Finish(fetch, std::move(response));
}

// An answer past the cap is stopped while it arrives: the request is aborted in the page, which then
// calls none of its handlers.
void OnProgress(emscripten_fetch_t* fetch) {
  auto* x = static_cast<Exchange*>(fetch->userData);
  if (!x) return;
  const std::uint64_t arrived = fetch->dataOffset + fetch->numBytes;
  if (arrived <= x->request.max_bytes && fetch->totalBytes <= x->request.max_bytes) return;
  // clang-format off
  EM_ASM({ var xhr = Fetch.xhrs[$0 - 1]; if (xhr) xhr.abort(); }, fetch->id);
  // clang-format on
  HttpResponse response;
  response.error = "the answer is larger than " + std::to_string(x->request.max_bytes) + " bytes";
  Finish(fetch, std::move(response));
}

bool IsHttpUrl(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

}  // namespace

struct HttpClient::Impl {
  Scheduler& scheduler;
  // Answers of requests still underway when the client goes are dropped.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  explicit Impl(Scheduler& s) : scheduler(s) {}
};

HttpClient::HttpClient(Scheduler& scheduler, int) : impl_(std::make_unique<Impl>(scheduler)) {}

HttpClient::~HttpClient() { *impl_->alive = false; }

void HttpClient::Send(HttpRequest request, Done done) {
  auto* x = new Exchange{std::move(request), std::move(done), &impl_->scheduler, impl_->alive, {}};
  const HttpRequest& r = x->request;
  if (!IsHttpUrl(r.url) || r.method.size() >= sizeof(emscripten_fetch_attr_t{}.requestMethod)) {
    HttpResponse refused;
    refused.error = "not an http or https request: " + r.method + " " + r.url;
    x->scheduler->Post([alive = x->alive, done = std::move(x->done), refused]() mutable {
      if (*alive) done(std::move(refused));
    });
    delete x;
    return;
  }
  for (const auto& [name, value] : r.headers) {
    if (BrowserOwnsHeader(name)) continue;
    x->headers.push_back(name.c_str());
    x->headers.push_back(value.c_str());
  }
  x->headers.push_back(nullptr);

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, r.method.c_str());
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
  attr.timeoutMSecs = static_cast<unsigned long>(std::max(1.0, r.timeout_seconds * 1000));
  attr.requestHeaders = x->headers.data();
  if (!r.body.empty()) {
    attr.requestData = r.body.data();
    attr.requestDataSize = r.body.size();
  }
  attr.userData = x;
  attr.onsuccess = OnSuccess;
  attr.onerror = OnError;
  attr.onprogress = OnProgress;
  emscripten_fetch(&attr, r.url.c_str());
}

HttpResponse HttpClient::Perform(const HttpRequest&, const std::atomic<bool>*) {
  // The page's only thread may not wait for the network.
  HttpResponse response;
  response.error = "a request that waits for its answer cannot run in the browser; use Send";
  return response;
}

}  // namespace bm
#endif
