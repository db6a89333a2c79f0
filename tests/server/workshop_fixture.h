#pragma once
// A real workshop server for tests, on a fresh SQLite file or on the PostgreSQL database named by
// BRICKMOOR_TEST_POSTGRES (tables emptied first), plus the bytes a publisher sends.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/io/image.h"
#include "sql_db.h"
#include "storage/ids.h"
#include "storage/stream.h"
#include "workshop_server.h"

namespace bm::test {

enum class StoreKind { sqlite, postgres };

inline const char* PostgresAddress() {
  const char* a = std::getenv("BRICKMOOR_TEST_POSTGRES");
  return a && *a ? a : nullptr;
}

/// A construction record of `blocks` blocks placed by `user`, as stream bytes.
inline std::string ConstructionBytes(int blocks, const std::string& user = "PlayerAAAAAAAAAAAAAA",
                                     const std::string& name = "Tank") {
  ConstructionSave save;
  save.name = name;
  for (int i = 0; i < blocks; ++i) {
    auto trs = std::make_shared<TRS>();
    trs->xp = float(i);
    trs->wa = 1;
    trs->xs = trs->ys = trs->zs = 1;
    save.blocks.Add(std::make_shared<ConstructionBlock>(NString("cube"), NString(user), NString(NewBlockId()),
                                                        std::make_shared<ObjectColor>(1, 0, 0, 1), trs));
  }
  return WriteStream(save);
}

/// A small JPEG of one colour.
inline std::string JpegBytes(int w = 50, int h = 30, uint8_t red = 200) {
  Image image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.At(x, y)[0] = red;
  std::string out, error;
  EncodeJpeg(image, 80, out, error);
  return out;
}

/// The JSON of a new CreationInfo.
inline std::string InfoBody(const std::string& name = "Tank", const std::string& creator = "Bob",
                            long long date = -8584040548854775808LL) {
  nlohmann::json j = {
      {"name", name}, {"date_creation", date}, {"creator_name", creator}, {"rating", 1}, {"creation_id", ""}};
  return j.dump();
}

/// Empties the workshop's tables of a PostgreSQL database.
inline void EmptyPostgres(const std::string& address) {
  auto db = server::SqlDb::Open(address, 1);
  db->With([](server::SqlConnection& c) {
    c.Run("DROP TABLE IF EXISTS votes, files, constructions_users, links, publications CASCADE", {});
  });
}

class WorkshopServerFixture {
 public:
  /// Starts a server on a clean store; false (and `why`) when the store is not available here.
  bool Start(StoreKind kind, std::string& why, server::ServerOptions options = {}) {
    if (kind == StoreKind::postgres) {
      if (!PostgresAddress()) return why = "BRICKMOOR_TEST_POSTGRES is not set (scripts/test.d runs these)", false;
      EmptyPostgres(PostgresAddress());
      options.database = PostgresAddress();
    } else {
      server_.reset();
      if (!dir_.empty()) std::filesystem::remove_all(dir_);
      dir_ = std::filesystem::temp_directory_path() / ("bm_ws_" + RandomId(10));
      std::filesystem::create_directories(dir_);
      options.database = (dir_ / "workshop.sqlite").string();
    }
    if (!options.log) options.log = [](std::string_view) {};
    database_ = options.database;
    server_ = std::make_unique<server::WorkshopServer>(options);
    if (!server_->Start(why)) return false;
    return true;
  }
  ~WorkshopServerFixture() {
    server_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  void Stop() { server_.reset(); }
  std::string url() const { return server_->url(); }
  int port() const { return server_->port(); }
  const std::string& database() const { return database_; }
  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", server_->port());
    c.set_read_timeout(30, 0);
    c.set_tcp_nodelay(true);
    return c;
  }

 private:
  std::filesystem::path dir_;
  std::string database_;
  std::unique_ptr<server::WorkshopServer> server_;
};

}  // namespace bm::test
