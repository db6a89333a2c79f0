// The connection pool and the choice of database by address.

#include "sql_db.h"

#include <condition_variable>
#include <mutex>

#include "sql_backends.h"

namespace bm::server {

namespace {

// A fixed set of connections handed out one at a time; callers wait for a free one.
class PooledDb : public SqlDb {
 public:
  PooledDb(std::vector<std::unique_ptr<SqlConnection>> connections, bool postgres)
      : all_(std::move(connections)), postgres_(postgres) {
    for (auto& c : all_) free_.push_back(c.get());
  }
  bool is_postgres() const override { return postgres_; }

 protected:
  SqlConnection& Acquire() override {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !free_.empty(); });
    SqlConnection* c = free_.back();
    free_.pop_back();
    return *c;
  }
  void Release(SqlConnection& c) override {
    {
      std::lock_guard lock(mutex_);
      free_.push_back(&c);
    }
    ready_.notify_one();
  }

 private:
  std::vector<std::unique_ptr<SqlConnection>> all_;
  std::vector<SqlConnection*> free_;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool postgres_;
};

}  // namespace

std::unique_ptr<SqlDb> SqlDb::Open(const std::string& address, int connections) {
  const bool postgres = address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0;
  if (connections < 1) connections = 1;
  std::vector<std::unique_ptr<SqlConnection>> pool;
  if (postgres) {
    for (int i = 0; i < connections; ++i) pool.push_back(OpenPostgres(address));
  } else {
    // SQLite takes one writer at a time anyway; one connection keeps its locking simple.
    pool.push_back(OpenSqlite(address));
  }
  return std::make_unique<PooledDb>(std::move(pool), postgres);
}

}  // namespace bm::server
