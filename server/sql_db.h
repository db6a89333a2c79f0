#pragma once
// The workshop server's one view of a SQL database: statements with bound parameters, run in
// transactions, on SQLite (one file, WAL) or PostgreSQL (libpq). Statements are written once with
// PostgreSQL's $1, $2 ... placeholders; the SQLite side reads them as its ?1, ?2 ... Nothing from a
// request is ever pasted into SQL text.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace bm::server {

/// Bytes bound as a binary value (a BLOB / bytea), not as text.
struct Blob {
  std::string bytes;
};
using SqlValue = std::variant<std::int64_t, std::string, Blob>;
/// One result row; a NULL column is nullopt. Integers come back as decimal text, blobs as their bytes.
using SqlRow = std::vector<std::optional<std::string>>;

class SqlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// One open connection, used by one thread at a time.
class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  /// Runs one statement and gives its rows. Throws SqlError on failure.
  virtual std::vector<SqlRow> Run(const std::string& sql, const std::vector<SqlValue>& params = {}) = 0;
  virtual void Begin() = 0;  ///< a write transaction (SQLite: BEGIN IMMEDIATE)
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
};

/// A pool of connections to one database. Thread-safe.
class SqlDb {
 public:
  /// "postgresql://..." or "postgres://..." opens PostgreSQL (a pool of `connections`); anything else
  /// is the path of a SQLite file (created when missing). Throws SqlError when it cannot open.
  static std::unique_ptr<SqlDb> Open(const std::string& address, int connections);
  virtual ~SqlDb() = default;
  virtual bool is_postgres() const = 0;
  /// Runs `fn` inside one transaction on a connection of the pool: committed when `fn` returns, rolled
  /// back when it throws (the exception then goes on).
  template <class Fn>
  auto Transaction(Fn&& fn) -> decltype(fn(std::declval<SqlConnection&>()));
  /// Runs `fn` on a connection of the pool, outside a transaction (single statements).
  template <class Fn>
  auto With(Fn&& fn) -> decltype(fn(std::declval<SqlConnection&>()));

 protected:
  class Lease {
   public:
    Lease(SqlDb& db, SqlConnection& c) : db_(db), c_(c) {}
    ~Lease() { db_.Release(c_); }
    SqlConnection& operator*() { return c_; }

   private:
    SqlDb& db_;
    SqlConnection& c_;
  };
  virtual SqlConnection& Acquire() = 0;
  virtual void Release(SqlConnection& c) = 0;
};

template <class Fn>
auto SqlDb::With(Fn&& fn) -> decltype(fn(std::declval<SqlConnection&>())) {
  Lease lease(*this, Acquire());
  return fn(*lease);
}

template <class Fn>
auto SqlDb::Transaction(Fn&& fn) -> decltype(fn(std::declval<SqlConnection&>())) {
  Lease lease(*this, Acquire());
  SqlConnection& c = *lease;
  c.Begin();
  try {
    if constexpr (std::is_void_v<decltype(fn(c))>) {
      fn(c);
      c.Commit();
    } else {
      auto result = fn(c);
      c.Commit();
      return result;
    }
  } catch (...) {
    try {
      c.Rollback();
    } catch (...) {
    }
    throw;
  }
}

}  // namespace bm::server
