// SQLite backend: one file in WAL mode, so a killed server leaves only committed transactions.

#include <sqlite3.h>

#include "sql_backends.h"

namespace bm::server {

namespace {

// "$1" placeholders become SQLite's numbered "?1".
std::string ToSqlite(const std::string& sql) {
  // "$12" becomes "?12": only the sign changes, so the parameter numbers stay the same, and a '$'
  // before anything but a digit is left alone.
  std::string out = sql;
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == '$' && out[i + 1] >= '0' && out[i + 1] <= '9') out[i] = '?';
  }
  return out;
}

class SqliteConnection : public SqlConnection {
 public:
  explicit SqliteConnection(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
      // SQLite can hand out a handle even when opening fails, so it has to be closed here. The
      // message is copied first because it belongs to that handle.
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw SqlError("cannot open " + path + ": " + why);
    }
    sqlite3_busy_timeout(db_, 10000);
    Run("PRAGMA journal_mode=WAL", {});
    Run("PRAGMA synchronous=NORMAL", {});
    // SQLite keeps this setting per connection and normally has it off; without it the ON DELETE
    // CASCADE of the tables would do nothing.
    Run("PRAGMA foreign_keys=ON", {});
  }
  ~SqliteConnection() override { sqlite3_close(db_); }

  std::vector<SqlRow> Run(const std::string& sql, const std::vector<SqlValue>& params) override {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, ToSqlite(sql).c_str(), -1, &st, nullptr) != SQLITE_OK) Fail("prepare");
    // Finalizes on every way out, including the throws of Bind and Fail; an open statement would
    // keep sqlite3_close from closing the connection.
    struct Finalize {
      sqlite3_stmt* st;
      ~Finalize() { sqlite3_finalize(st); }
    } finalize{st};
    for (size_t i = 0; i < params.size(); ++i) Bind(st, int(i) + 1, params[i]);
    std::vector<SqlRow> rows;
    for (;;) {
      int rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) Fail("step");
      SqlRow row;
      for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
        if (sqlite3_column_type(st, c) == SQLITE_NULL) {
          row.emplace_back();
          continue;
        }
        // An integer is converted to its decimal text by this call, -1 to "-1", so the size is
        // asked for afterwards.
        const void* data = sqlite3_column_blob(st, c);
        int size = sqlite3_column_bytes(st, c);
        row.emplace_back(std::string(static_cast<const char*>(data), size_t(size)));
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }
  // Takes the write lock at the start, so a transaction that reads first and writes later doesn't
  // have to upgrade its lock halfway through.
  void Begin() override { Run("BEGIN IMMEDIATE", {}); }
  void Commit() override { Run("COMMIT", {}); }
  void Rollback() override { Run("ROLLBACK", {}); }

 private:
  void Bind(sqlite3_stmt* st, int index, const SqlValue& v) {
    int rc = SQLITE_OK;
    if (auto* n = std::get_if<std::int64_t>(&v)) {
      rc = sqlite3_bind_int64(st, index, *n);
    } else if (auto* s = std::get_if<std::string>(&v)) {
      rc = sqlite3_bind_text(st, index, s->data(), int(s->size()), SQLITE_TRANSIENT);
    } else {
      const auto& b = std::get<Blob>(v).bytes;
      rc = sqlite3_bind_blob(st, index, b.data(), int(b.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) Fail("bind");
  }
  [[noreturn]] void Fail(const char* what) {
    throw SqlError(std::string("sqlite ") + what + ": " + sqlite3_errmsg(db_));
  }

  sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path) { return std::make_unique<SqliteConnection>(path); }

}  // namespace bm::server
