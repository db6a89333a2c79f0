/*
 * Turns database, file and link operations into HTTP requests and their responses into callback
 * arguments. A method fills an HttpRequest from base_url_ and a fixed path, then gives it to the
 * shared http_ client with a lambda that owns the caller's callback. When the response arrives,
 * the lambda checks status and body and calls that callback once. Failures that carry a text get
 * it from Reason.
 */
#include "workshop/workshop_api.h"

#include <nlohmann/json.hpp>

#include "platform/net/http_client.h"

namespace bm {

namespace {

using nlohmann::json;

// The reason of a refused or failed exchange, as one line.
std::string Reason(const HttpResponse& r) {
  // An error set by the client goes first and is returned unchanged; the status and body are used
  // only when it is empty.
  if (!r.error.empty()) return r.error;
  // With exceptions off, a body that is not JSON gives a discarded value, which is no object. A
  // plain-text 502 page thus ends as "HTTP 502", while status 403 with {"error":"bad key"} gives
  // "HTTP 403: bad key".
  auto j = json::parse(r.body, nullptr, false);
  std::string why = j.is_object() && j.contains("error") && j["error"].is_string() ? j["error"].get<std::string>() : "";
  return "HTTP " + std::to_string(r.status) + (why.empty() ? "" : ": " + why);
}

constexpr double kTimeout = 60;

}  // namespace

WorkshopApi::WorkshopApi(std::string base_url, Scheduler& scheduler)
    : base_url_(std::move(base_url)), http_(std::make_unique<HttpClient>(scheduler, 4)) {
  while (!base_url_.empty() && base_url_.back() == '/') base_url_.pop_back();
}

// Defined here because the header only forward-declares HttpClient, and unique_ptr needs the
// complete type to delete it.
WorkshopApi::~WorkshopApi() = default;

void WorkshopApi::Query(const std::string& member, std::function<void(bool, Entries)> done) {
  HttpRequest r;
  r.url = base_url_ + "/v1/db/constructions_users?orderBy=" + member;
  r.timeout_seconds = kTimeout;
  http_->Send(r, [done = std::move(done)](HttpResponse a) {
    Entries entries;
    // A failed request becomes a null JSON value, so the array test below covers both a bad status
    // and a malformed body.
    auto j = a.ok() ? json::parse(a.body, nullptr, false) : json();
    if (!j.is_array()) return done(false, {});
    for (const auto& e : j) {
      // A malformed entry is skipped without failing the query; the others keep the order the
      // server sent them in.
      if (!e.is_object() || !e.contains("key") || !e["key"].is_string() || !e.contains("value")) continue;
      CreationInfo info;
      // The value is turned back into text because CreationInfoFromJson parses a string, the same
      // way Read uses it on a whole body.
      if (CreationInfoFromJson(e["value"].dump(), info)) entries.emplace_back(e["key"].get<std::string>(), info);
    }
    done(true, std::move(entries));
  });
}

void WorkshopApi::Read(const std::string& id, std::function<void(bool, bool, CreationInfo)> done) {
  HttpRequest r;
  r.url = base_url_ + "/v1/db/constructions_users/" + id;
  r.timeout_seconds = kTimeout;
  http_->Send(r, [done = std::move(done)](HttpResponse a) {
    CreationInfo info;
    // A 404 or 400 that really came from the server is a completed read with no record, so ok is
    // true and found is false. A body that does not parse counts as a failed read instead.
    if (a.error.empty() && (a.status == 404 || a.status == 400)) return done(true, false, info);
    if (!a.ok() || !CreationInfoFromJson(a.body, info)) return done(false, false, info);
    done(true, true, info);
  });
}

void WorkshopApi::Set(const std::string& id, const CreationInfo& info, const std::string& key,
                      std::function<void(bool, std::string)> done) {
  HttpRequest r;
  r.method = "PUT";
  r.url = base_url_ + "/v1/db/constructions_users/" + id;
  r.headers = {{"Content-Type", "application/json"}, {"X-Publish-Key", key}};
  r.body = CreationInfoToJson(info);
  r.timeout_seconds = kTimeout;
  http_->Send(r, [done = std::move(done)](HttpResponse a) { done(a.ok(), a.ok() ? "" : Reason(a)); });
}

void WorkshopApi::Increment(const std::string& id, const std::string& player, int amount,
                            std::function<void(bool, std::string)> done) {
  HttpRequest r;
  r.method = "POST";
  r.url = base_url_ + "/v1/db/constructions_users/" + id + "/vote";
  r.headers = {{"Content-Type", "application/json"}};
  // The amount is a signed change, not the vote itself: a player switching from up to down sends
  // -2.
  r.body = json{{"player", player}, {"amount", amount}}.dump();
  r.timeout_seconds = kTimeout;
  http_->Send(r, [done = std::move(done)](HttpResponse a) { done(a.ok(), a.ok() ? "" : Reason(a)); });
}

void WorkshopApi::Upload(const std::string& id, const std::string& ext, std::string bytes, const std::string& key,
                         std::function<void(bool, std::string)> done) {
  HttpRequest r;
  r.method = "PUT";
  // The id names both folder and file: id "abc" with ext "dat" goes to
  // /v1/files/datas/abc/abc.dat. Download builds the same path.
  r.url = base_url_ + "/v1/files/datas/" + id + "/" + id + "." + ext;
  r.headers = {{"Content-Type", ext == "jpg" ? "image/jpeg" : "application/octet-stream"}, {"X-Publish-Key", key}};
  r.body = std::move(bytes);
  r.timeout_seconds = kTimeout;
  http_->Send(r, [done = std::move(done)](HttpResponse a) { done(a.ok(), a.ok() ? "" : Reason(a)); });
}

void WorkshopApi::Download(const std::string& id, const std::string& ext,
                           std::function<void(bool, std::string, std::string)> done) {
  HttpRequest r;
  r.url = base_url_ + "/v1/files/datas/" + id + "/" + id + "." + ext;
  r.max_bytes = kWorkshopDownloadCap;
  r.timeout_seconds = kTimeout;
  http_->Send(r, [done = std::move(done)](HttpResponse a) {
    if (!a.ok()) return done(false, "", Reason(a));
    done(true, std::move(a.body), "");
  });
}

void WorkshopApi::RemoveRecord(const std::string& id, const std::string& admin_key,
                               std::function<void(bool, std::string)> done) {
  Remove("/v1/db/constructions_users/" + id, admin_key, std::move(done));
}

void WorkshopApi::RemoveFolder(const std::string& id, const std::string& admin_key,
                               std::function<void(bool, std::string)> done) {
  Remove("/v1/files/datas/" + id, admin_key, std::move(done));
}

// Shared by both removals, which differ only in their path; the path must start with a slash,
// since the constructor strips trailing ones from base_url_.
void WorkshopApi::Remove(const std::string& path, const std::string& admin_key,
                         std::function<void(bool, std::string)> done) {
  HttpRequest r;
  r.method = "DELETE";
  r.url = base_url_ + path;
  r.headers = {{"Authorization", "Bearer " + admin_key}};
  http_->Send(r, [done = std::move(done)](HttpResponse a) { done(a.ok(), a.ok() ? "" : Reason(a)); });
}

void WorkshopApi::ShortLink(const std::string& long_link, std::function<void(bool, std::string, std::string)> done) {
  HttpRequest r;
  r.method = "POST";
  r.url = base_url_ + "/v1/links";
  r.headers = {{"Content-Type", "application/json"}};
  r.body = json{{"long_link", long_link}}.dump();
  http_->Send(r, [done = std::move(done)](HttpResponse a) {
    auto j = a.ok() ? json::parse(a.body, nullptr, false) : json();
    // Success needs a string "short_link" as well as a good status; a failed request arrives here
    // as null JSON and is refused by the same test.
    if (!j.is_object() || !j.contains("short_link") || !j["short_link"].is_string()) return done(false, "", Reason(a));
    done(true, j["short_link"].get<std::string>(), "");
  });
}

}  // namespace bm
