#pragma once
// brickmoor-workshop: the HTTP server of the online workshop (records, files, votes, short links),
// documented in docs/workshop-api.md. The game starts the same server in-process when no shared
// workshop is configured.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bm::server {

inline constexpr std::size_t kMaxFileBytes = 1048576;  ///< a construction record or an icon
inline constexpr std::size_t kMaxNameBytes = 100;      ///< "name" and "creator_name"
inline constexpr std::size_t kMinBlocks = 20;          ///< blocks a published construction holds at least

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 0;                 ///< 0: any free port (see WorkshopServer::port())
  std::string database;         ///< a SQLite file path, or a postgresql:// address
  int threads = 8;              ///< request threads (and PostgreSQL connections)
  std::string admin_key;        ///< deleting needs it; empty: nobody can delete
  std::string link_base;        ///< short links are link_base + "/l/" + code; empty: the server's own URL
  double rate_per_second = 50;  ///< per client address; 0 turns the limit off
  double rate_burst = 200;
  /// Origins ("https://play.example.org", scheme://host[:port]) whose pages may call the API from a
  /// browser; "*" allows every page. Empty: only pages the server itself serves (same origin).
  std::vector<std::string> allowed_origins;
  /// Receives one JSON line per request (the access log), and start-up lines. Empty: stderr.
  std::function<void(std::string_view)> log;
};

class WorkshopServer {
 public:
  explicit WorkshopServer(ServerOptions options);
  ~WorkshopServer();
  WorkshopServer(const WorkshopServer&) = delete;
  WorkshopServer& operator=(const WorkshopServer&) = delete;

  /// Opens the database and starts listening on a thread of its own. False, with `error`, when the
  /// database cannot be opened or the address is taken.
  bool Start(std::string& error);
  /// Stops listening and waits for the thread. Safe to call twice.
  void Stop();
  /// Blocks until the server stops.
  void Wait();
  int port() const;
  /// "http://host:port".
  std::string url() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bm::server
