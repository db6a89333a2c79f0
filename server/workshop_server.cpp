// Routes of the workshop API, their checks, per-address rate limits and the access log.

#include "workshop_server.h"

#include "link_page.h"

#include <httplib.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <unordered_map>

#include "platform/io/image.h"
#include "server_util.h"
#include "storage/stream.h"
#include "workshop_store.h"

namespace bm::server {

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Captures one whole path segment of any form. The handlers then test it with IsWorkshopId, so a
// malformed id gets a 400 with a reason rather than a plain 404.
constexpr std::string_view kId = "([^/]+)";
constexpr std::size_t kMaxLinkBytes = 512;
constexpr std::size_t kMinKeyBytes = 16, kMaxKeyBytes = 128;

void Reply(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}
// Each refusal has the same body, {"error": why}. Being non-empty, it also keeps the error handler
// set in Routes from replacing the reason.
void Refuse(httplib::Response& res, int status, std::string_view why) { Reply(res, status, json{{"error", why}}); }

std::string OrderedInfoText(const StoredInfo& s) {
  return CreationInfoJsonText(s.name, s.date_creation, s.creator_name, s.rating);
}

// A published record: exactly the five members with their types; the rating starts at 1.
bool ParseInfo(const std::string& body, const std::string& id, StoredInfo& out, std::string& why) {
  // With exceptions turned off, malformed text gives a discarded value instead of a throw, so bad
  // input ends as a 400 and not as the exception handler's 500.
  json j = json::parse(body, nullptr, false);
  // The comma form used throughout these checks sets the reason and then returns false. `out` is
  // filled only after the last check, so a refused record leaves it untouched.
  if (j.is_discarded() || !j.is_object()) return why = "the body is not a JSON object", false;
  static const char* const kMembers[] = {"name", "date_creation", "creator_name", "rating", "creation_id"};
  for (const char* m : kMembers) {
    if (!j.contains(m)) return why = std::string("member \"") + m + "\" is missing", false;
  }
  // All five members are known to be present here, so a different count can only mean extra ones.
  if (j.size() != std::size(kMembers)) return why = "the record has members other than those of a construction", false;
  for (const char* m : {"name", "creator_name", "creation_id"}) {
    if (!j[m].is_string()) return why = std::string("\"") + m + "\" must be a string", false;
  }
  for (const char* m : {"name", "creator_name"}) {
    // Counts bytes of UTF-8, not characters: 50 two-byte letters just fit into the 100 bytes, 51
    // do not.
    if (j[m].get_ref<const std::string&>().size() > kMaxNameBytes) {
      return why = std::string("\"") + m + "\" is longer than " + std::to_string(kMaxNameBytes) + " bytes", false;
    }
  }
  const auto& cid = j["creation_id"].get_ref<const std::string&>();
  if (!cid.empty() && cid != id) return why = "\"creation_id\" must be empty or the record's id", false;
  // The parser keeps non-negative integers as unsigned, so 9223372036854775808 passes the integer
  // test but would turn negative as a signed value. The second half refuses it; a fraction such as
  // 1.5 fails the first.
  if (!j["date_creation"].is_number_integer() ||
      (j["date_creation"].is_number_unsigned() && j["date_creation"].get<std::uint64_t>() > std::uint64_t(INT64_MAX))) {
    return why = "\"date_creation\" must be a 64-bit signed integer", false;
  }
  if (!j["rating"].is_number_integer() || j["rating"].get<std::int64_t>() != 1) {
    return why = "\"rating\" of a new construction must be 1", false;
  }
  out.id = id;
  out.name = j["name"];
  out.creator_name = j["creator_name"];
  out.date_creation = j["date_creation"].get<std::int64_t>();
  out.rating = 1;
  return true;
}

// Decides by content, not by what the client says the file is: a record must parse and an icon
// must decode before either reaches the store.
bool CheckFile(FileKind kind, const std::string& body, std::string& why) {
  if (body.empty()) return why = "the file is empty", false;
  if (body.size() > kMaxFileBytes) return why = "the file is larger than 1 MiB", false;
  if (kind == FileKind::dat) {
    auto read = ReadConstructionSave(body);
    if (!read) return why = "not a construction record: " + read.error, false;
    // With a minimum of 20, a record of 19 blocks is refused and one of 20 passes.
    if (read.record->blocks.items.size() < kMinBlocks) {
      return why = "a published construction needs at least " + std::to_string(kMinBlocks) + " blocks", false;
    }
    return true;
  }
  Image image;
  std::string error;
  // The decoded picture is dropped; decoding only proves that the bytes are a JPEG. The original
  // bytes are what gets stored.
  if (!DecodeJpeg(body, image, error)) return why = "not a JPEG image: " + error, false;
  return true;
}

// Token buckets per client address.
class RateLimiter {
 public:
  // `rate` is the number of tokens a bucket regains per second, `burst` the most it can hold. One
  // request costs one token.
  RateLimiter(double rate, double burst) : rate_(rate), burst_(burst) {}
  /// True when the address may make a request now; otherwise `retry_after` seconds to wait.
  bool Allow(const std::string& address, int& retry_after) {
    // A rate of zero or less turns limiting off, and returning here also keeps the division by
    // rate_ below away from zero.
    if (rate_ <= 0) return true;
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    // Old buckets are cleared only once the map has grown past 100000 addresses, because the pass
    // walks the whole map while holding the lock.
    if (buckets_.size() > 100000) Prune(now);
    // A new address starts with a full bucket; for a known one try_emplace changes nothing and
    // `fresh` is false.
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
      // Refills for the time since the last request, capped at the burst. With rate 50 and burst
      // 200, a bucket at 10 holds 110 after 2 seconds and 200, not 510, after 10.
      b.tokens = std::min(burst_, b.tokens + std::chrono::duration<double>(now - b.last).count() * rate_);
      b.last = now;
    }
    if (b.tokens >= 1) {
      b.tokens -= 1;
      return true;
    }
    // Rounds the wait for one whole token up to full seconds, at least 1. At rate 0.2 with 0.5
    // tokens left the wait is 2.5 s, and int(3.499) gives 3; at rate 50 it gives 1.
    retry_after = std::max(1, int((1 - b.tokens) / rate_ + 0.999));
    return false;
  }

 private:
  struct Bucket {
    double tokens;
    Clock::time_point last;
  };
  void Prune(Clock::time_point now) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      // A bucket idle long enough to fill from empty, 4 seconds at rate 50 and burst 200, equals
      // the fresh one its address would get, so erasing it changes no decision.
      if (std::chrono::duration<double>(now - it->second.last).count() * rate_ >= burst_) it = buckets_.erase(it);
      else ++it;
    }
  }
  double rate_, burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

// Set in the pre-routing handler and read in the logger. Both run on the worker thread that serves
// the request, so one value per thread is enough and needs no lock.
thread_local Clock::time_point request_start;

std::string UtcNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // gmtime_r writes into the local `tm`; plain gmtime shares one static buffer, which request
  // threads logging at the same time would overwrite.
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace

// Members are destroyed in reverse order, so the HTTP server goes before the store its handlers
// use. The thread must already be joined by then, which the destructor of WorkshopServer does
// through Stop.
struct WorkshopServer::Impl {
  ServerOptions options;
  std::unique_ptr<WorkshopStore> store;
  httplib::Server http;
  std::thread thread;
  int port = 0;
  RateLimiter limiter;

  // `options` is declared before `limiter` and so is initialised first; the limiter reads from it
  // because `o` has been moved from.
  explicit Impl(ServerOptions o) : options(std::move(o)), limiter(options.rate_per_second, options.rate_burst) {}

  void Log(std::string_view line) {
    // Request threads call this without a lock, so a log callback has to cope with calls from
    // several threads at once. The view is valid only during the call, and a callback that keeps
    // the line must copy it.
    if (options.log) options.log(line);
    else std::cerr << line << '\n';
  }

  std::string LinkBase() const {
    // Uses the port found by Start, so with options.port at 0 the address is right only after
    // binding.
    return options.link_base.empty() ? "http://" + options.host + ":" + std::to_string(port) : options.link_base;
  }

  bool OriginAllowed(const std::string& origin) const;
  /// Adds the cross-origin headers an allowed page needs; true when the request is a preflight.
  bool CrossOriginHeaders(const httplib::Request& req, httplib::Response& res) const;
  void AnswerPreflight(const httplib::Request& req, httplib::Response& res) const;

  // Deleting is the operator's: the key travels as "Authorization: Bearer KEY".
  bool IsAdmin(const httplib::Request& req) const {
    // Has to come before the comparison: with no key configured, an empty token after "Bearer "
    // would otherwise equal the empty admin_key.
    if (options.admin_key.empty()) return false;
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view kBearer = "Bearer ";
    if (header.rfind(kBearer, 0) != 0) return false;
    return ConstantTimeEquals(std::string_view(header).substr(kBearer.size()), options.admin_key);
  }

  // The publisher's key, hashed; empty when the request carries none of an acceptable length.
  static std::string OwnerHash(const httplib::Request& req) {
    const std::string key = req.get_header_value("X-Publish-Key");
    // The length is counted in bytes, both ends included: 16 and 128 are accepted, 15 and 129 are
    // not. Callers answer the empty result with 401, and only the hash goes on to the store.
    if (key.size() < kMinKeyBytes || key.size() > kMaxKeyBytes) return "";
    return Sha256Hex(key);
  }

  void Routes();
  void RecordRoutes();
  void FileRoutes();
  void LinkRoutes();
};

void WorkshopServer::Impl::RecordRoutes() {
  http.Get("/v1/db/constructions_users", [this](const httplib::Request& req, httplib::Response& res) {
    // The name is handed on unchecked because Query matches it against its own list and falls back
    // to rating for an unknown one.
    const std::string member = req.has_param("orderBy") ? req.get_param_value("orderBy") : "rating";
    std::string body = "[";
    bool first = true;
    for (const auto& s : store->Query(member)) {
      // The array is put together as text since OrderedInfoText already returns JSON. An empty
      // table gives "[]".
      body += first ? "" : ",";
      first = false;
      body += "{\"key\":\"" + s.id + "\",\"value\":" + OrderedInfoText(s) + "}";
    }
    body += "]";
    res.set_content(body, "application/json");
  });
  const std::string one = "/v1/db/constructions_users/" + std::string(kId);
  http.Get(one, [this](const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.matches[1];
    if (!IsWorkshopId(id)) return Refuse(res, 400, "not a workshop id");
    auto info = store->ReadInfo(id);
    if (!info) return Refuse(res, 404, "no construction with this id");
    res.set_content(OrderedInfoText(*info), "application/json");
  });
  http.Put(one, [this](const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.matches[1];
    if (!IsWorkshopId(id)) return Refuse(res, 400, "not a workshop id");
    const std::string owner = OwnerHash(req);
    if (owner.empty()) return Refuse(res, 401, "a publish key (X-Publish-Key, 16 to 128 characters) is needed");
    StoredInfo info;
    std::string why;
    if (!ParseInfo(req.body, id, info, why)) return Refuse(res, 400, why);
    // Ownership is decided before existence: another publisher's key gets 403 whether or not the
    // record is there, and the owner gets 409 for a second upload. A published record is not
    // overwritten.
    switch (store->PutInfo(info, owner)) {
      case WriteResult::written: return Reply(res, 201, json{{"id", id}});
      case WriteResult::not_owner: return Refuse(res, 403, "this id belongs to another publisher");
      case WriteResult::already_exists: return Refuse(res, 409, "this construction is already published");
    }
  });
  http.Post(one + "/vote", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.matches[1];
    if (!IsWorkshopId(id)) return Refuse(res, 400, "not a workshop id");
    json j = json::parse(req.body, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("player") || !j["player"].is_string() ||
        !j.contains("amount") || !j["amount"].is_number_integer()) {
      return Refuse(res, 400, "a vote is {\"player\": id, \"amount\": -2, -1, 1 or 2}");
    }
    const std::string player = j["player"];
    const auto amount = j["amount"].get<std::int64_t>();
    if (!IsWorkshopId(player)) return Refuse(res, 400, "the player is not a 20-character id");
    // Compared at 64 bits, before the narrowing to int below; 4294967297 would become 1 if it were
    // narrowed first.
    if (amount != -2 && amount != -1 && amount != 1 && amount != 2) {
      return Refuse(res, 400, "a vote's amount is -2, -1, 1 or 2");
    }
    VoteResult v = store->Vote(id, player, int(amount));
    if (!v.found) return Refuse(res, 404, "no construction with this id");
    // A vote that changes nothing is still a 200, with "applied" 0 and the current rating, so a
    // client can tell a repeated vote from a counted one.
    Reply(res, 200, json{{"applied", v.applied}, {"rating", v.rating}});
  });
  http.Delete(one, [this](const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.matches[1];
    // The key is checked before the id, so a caller without it gets the same 403 for any id.
    if (!IsAdmin(req)) return Refuse(res, 403, "deleting needs the operator's key");
    if (!IsWorkshopId(id)) return Refuse(res, 400, "not a workshop id");
    if (!store->Remove(id)) return Refuse(res, 404, "no construction with this id");
    Reply(res, 200, json{{"removed", id}});
  });
}

void WorkshopServer::Impl::FileRoutes() {
  const std::string file = "/v1/files/datas/" + std::string(kId) + "/([^/]+)";
  // "datas"/id/id".dat" or ".jpg"; anything else is not a file of the workshop.
  auto parse = [](const httplib::Request& req, std::string& id, FileKind& kind, httplib::Response& res) {
    // On a refusal the answer has already been written to `res` and the result is false, so a
    // handler only has to return. The id must appear twice, as the folder and as the file's base
    // name.
    id = req.matches[1];
    const std::string name = req.matches[2];
    if (!IsWorkshopId(id)) return Refuse(res, 400, "not a workshop id"), false;
    if (name == id + ".dat") kind = FileKind::dat;
    else if (name == id + ".jpg") kind = FileKind::jpg;
    else return Refuse(res, 400, "files are datas/ID/ID.dat and datas/ID/ID.jpg"), false;
    return true;
  };
  http.Get(file, [this, parse](const httplib::Request& req, httplib::Response& res) {
    std::string id;
    FileKind kind;
    // `kind` has no value until parse succeeds, so nothing may read it before this line.
    if (!parse(req, id, kind, res)) return;
    auto bytes = store->ReadFile(id, kind);
    if (!bytes) return Refuse(res, 404, "no such file");
    res.set_content(std::move(*bytes), kind == FileKind::jpg ? "image/jpeg" : "application/octet-stream");
  });
  http.Put(file, [this, parse](const httplib::Request& req, httplib::Response& res) {
    std::string id;
    FileKind kind;
    if (!parse(req, id, kind, res)) return;
    // The cheap checks come first: the path, then the key, and only then the parsing or decoding
    // of the body in CheckFile.
    const std::string owner = OwnerHash(req);
    if (owner.empty()) return Refuse(res, 401, "a publish key (X-Publish-Key, 16 to 128 characters) is needed");
    std::string why;
    if (!CheckFile(kind, req.body, why)) return Refuse(res, 400, why);
    switch (store->PutFile(id, kind, req.body, owner)) {
      case WriteResult::written: return Reply(res, 201, json{{"id", id}});
      case WriteResult::not_owner: return Refuse(res, 403, "this id belongs to another publisher");
      case WriteResult::already_exists: return Refuse(res, 409, "this file is already published");
    }
  });
  http.Delete("/v1/files/datas/" + std::string(kId), [this](const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.matches[1];
    if (!IsAdmin(req)) return Refuse(res, 403, "deleting needs the operator's key");
    if (!IsWorkshopId(id)) return Refuse(res, 400, "not a workshop id");
    // Removing the record removes the files too, so a folder already empty is not an error.
    const bool had_files = store->RemoveFiles(id);
    // Unlike deleting a record, this answers 200 in both cases; "had_files" tells whether there
    // was something to remove.
    Reply(res, 200, json{{"removed", id}, {"had_files", had_files}});
  });
}

void WorkshopServer::Impl::LinkRoutes() {
  http.Post("/v1/links", [this](const httplib::Request& req, httplib::Response& res) {
    json j = json::parse(req.body, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("long_link") || !j["long_link"].is_string()) {
      return Refuse(res, 400, "a link request is {\"long_link\": address}");
    }
    const std::string link = j["long_link"];
    const bool scheme =
        link.rfind("http://", 0) == 0 || link.rfind("https://", 0) == 0 || link.rfind("brickmoor://", 0) == 0;
    bool plain = true;
    // Accepts the bytes 33 to 126, which leaves out spaces, control characters and non-ASCII
    // letters; those must come percent-encoded. The unsigned type keeps bytes above 127 from
    // comparing as negative numbers.
    for (unsigned char c : link) plain = plain && c > 32 && c < 127;
    if (!scheme || !plain || link.size() > kMaxLinkBytes) {
      return Refuse(res, 400, "the long link must be an http, https or brickmoor address of at most 512 characters");
    }
    const std::string code = store->MakeLink(link);
    Reply(res, 200, json{{"code", code}, {"short_link", LinkBase() + "/l/" + code}});
  });
  http.Get("/v1/links/([^/]+)", [this](const httplib::Request& req, httplib::Response& res) {
    auto link = store->ResolveLink(req.matches[1]);
    if (!link) return Refuse(res, 404, "no such link");
    Reply(res, 200, json{{"long_link", *link}});
  });
  RegisterLinkPage(http, *store);
}

bool WorkshopServer::Impl::OriginAllowed(const std::string& origin) const {
  // A request without an Origin header gets no cross-origin headers, even when "*" is allowed.
  if (origin.empty()) return false;
  for (const std::string& allowed : options.allowed_origins) {
    // The whole string is compared, so scheme, host and port must all match the configured entry;
    // a trailing slash there would match no browser's Origin.
    if (allowed == "*" || allowed == origin) return true;
  }
  return false;
}

// Pages of the allowed origins may read every answer (the publish key travels in a header, never in a
// cookie, so no credentials are allowed).
bool WorkshopServer::Impl::CrossOriginHeaders(const httplib::Request& req, httplib::Response& res) const {
  const std::string origin = req.get_header_value("Origin");
  if (OriginAllowed(origin)) {
    // Names the caller's own origin even when "*" is configured, so the answer differs from one
    // origin to another.
    res.set_header("Access-Control-Allow-Origin", origin);
    res.set_header("Access-Control-Expose-Headers", "Retry-After");
  }
  // Sent for refused origins as well: a cache must not hand an answer made for one origin to a
  // page of another.
  if (!options.allowed_origins.empty()) res.set_header("Vary", "Origin");
  // An OPTIONS request without this header is not a preflight and goes on to normal routing.
  return req.method == "OPTIONS" && req.has_header("Access-Control-Request-Method");
}

// 204 with what the API takes for an allowed origin, 403 for any other.
void WorkshopServer::Impl::AnswerPreflight(const httplib::Request& req, httplib::Response& res) const {
  if (!OriginAllowed(req.get_header_value("Origin"))) {
    return Refuse(res, 403, "pages of this origin may not use this workshop");
  }
  res.status = 204;
  res.set_header("Access-Control-Allow-Methods", "GET, HEAD, POST, PUT, DELETE");
  res.set_header("Access-Control-Allow-Headers", "Content-Type, X-Publish-Key, Authorization");
  // Browsers may reuse the answer for 600 seconds before asking again.
  res.set_header("Access-Control-Max-Age", "600");
}

void WorkshopServer::Impl::Routes() {
  // Applies to every route, so JSON bodies share the 1 MiB limit of the files.
  http.set_payload_max_length(kMaxFileBytes);
  // Headers and bodies go out in separate writes; without this each answer waits on a delayed ACK.
  http.set_tcp_nodelay(true);
  // The library calls this when it begins to listen and owns the pool it gets. At least one thread
  // is made, even for a setting of 0 or less.
  http.new_task_queue = [n = options.threads] { return new httplib::ThreadPool(std::max(1, n)); };
  http.set_read_timeout(10, 0);
  http.set_write_timeout(10, 0);
  http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // Comes first, so the logged time also covers the rate limiting and the handler.
    request_start = Clock::now();
    const bool preflight = CrossOriginHeaders(req, res);  // a refusal below is readable by the page too
    int retry = 0;
    // Preflights cost a token like other requests. Handled ends the request here, while Unhandled
    // lets it go on to the routes.
    if (limiter.Allow(req.remote_addr, retry)) {
      if (!preflight) return httplib::Server::HandlerResponse::Unhandled;
      AnswerPreflight(req, res);
      return httplib::Server::HandlerResponse::Handled;
    }
    res.set_header("Retry-After", std::to_string(retry));
    Refuse(res, 429, "too many requests from this address; retry after " + std::to_string(retry) + " s");
    return httplib::Server::HandlerResponse::Handled;
  });
  http.set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
    std::string what = "unknown";
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    // The real reason, such as an SqlError's text, goes to the log only; the client gets a general
    // message with status 500.
    Log(json{{"t", UtcNow()}, {"error", what}}.dump());
    Refuse(res, 500, "the workshop could not do this now");
  });
  // One line per request; headers (which may carry keys) and bodies are never logged.
  http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - request_start).count();
    Log(json{{"t", UtcNow()},
             {"addr", req.remote_addr},
             {"method", req.method},
             {"path", req.path},
             {"status", res.status},
             {"in", req.body.size()},
             {"out", res.body.size()},
             {"ms", std::round(ms * 100) / 100}}
            .dump());
  });
  // Addresses outside the API (path tricks decode to these) still get a reason.
  http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // Refusals from the handlers already have a body and stay as they are; this fills in the
    // statuses the library sets by itself.
    if (res.body.empty()) {
      Refuse(res, res.status, res.status == 404 ? "no such address in the workshop API" : "refused");
    }
  });
  http.Get("/v1/health", [this](const httplib::Request&, httplib::Response& res) {
    Reply(res, 200, json{{"ok", true}, {"store", store->is_postgres() ? "postgresql" : "sqlite"}});
  });
  RecordRoutes();
  FileRoutes();
  LinkRoutes();
}

WorkshopServer::WorkshopServer(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

WorkshopServer::~WorkshopServer() { Stop(); }

bool WorkshopServer::Start(std::string& error) {
  try {
    // Opening the database and making the tables both throw on failure; either one becomes `error`
    // and a false result before a port is taken.
    impl_->store = std::make_unique<WorkshopStore>(SqlDb::Open(impl_->options.database, impl_->options.threads));
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  // Must follow the creation of the store, because LinkRoutes dereferences it while registering
  // the link page.
  impl_->Routes();
  const auto& o = impl_->options;
  // The library listens with a backlog of 5, which drops connections when many clients arrive at
  // once: the socket is kept here and given the system's backlog once bound.
  int listen_socket = -1;
  // The library calls this while it binds, inside the calls below, so the captured local is still
  // alive when it is set.
  impl_->http.set_socket_options([&listen_socket](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listen_socket = sock;
  });
  if (o.port == 0) {
    impl_->port = impl_->http.bind_to_any_port(o.host);
  } else {
    impl_->port = impl_->http.bind_to_port(o.host, o.port) ? o.port : -1;
  }
  // Both ways of binding report failure as -1. The message names the port asked for, which is 0
  // when any free one would do.
  if (impl_->port <= 0) {
    error = "cannot listen on " + o.host + ":" + std::to_string(o.port);
    return false;
  }
  // Calling listen again on a socket that already listens only changes its backlog.
  if (listen_socket >= 0) ::listen(listen_socket, SOMAXCONN);
  // The thread uses `this`, so the object must outlive it; the destructor stops and joins it.
  impl_->thread = std::thread([this] { impl_->http.listen_after_bind(); });
  // A stop that came before the loop runs would be missed by the library: wait for it to run.
  for (int i = 0; i < 5000 && !impl_->http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void WorkshopServer::Stop() {
  if (!impl_) return;
  impl_->http.stop();
  // Not joinable after a failed Start or an earlier Stop or Wait, where join would throw.
  if (impl_->thread.joinable()) impl_->thread.join();
}

void WorkshopServer::Wait() {
  if (impl_->thread.joinable()) impl_->thread.join();
}

// 0 before Start and -1 after a failed bind.
int WorkshopServer::port() const { return impl_->port; }

std::string WorkshopServer::url() const { return "http://" + impl_->options.host + ":" + std::to_string(impl_->port); }

}  // namespace bm::server
