// PostgreSQL backend over libpq: every statement through PQexecParams with its values bound, results
// in binary for blobs and as text otherwise.

#include <libpq-fe.h>

#include <cstring>

#include "sql_backends.h"

namespace bm::server {

namespace {

class PostgresConnection : public SqlConnection {
 public:
  explicit PostgresConnection(const std::string& address) : conn_(PQconnectdb(address.c_str())) {
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      // The address may carry a password: say only what went wrong.
      std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
      PQfinish(conn_);
      throw SqlError("cannot connect to PostgreSQL: " + why);
    }
    Run("SET client_min_messages TO WARNING", {});
  }
  ~PostgresConnection() override { PQfinish(conn_); }

  std::vector<SqlRow> Run(const std::string& sql, const std::vector<SqlValue>& params) override {
    // A connection the database dropped (a restart, a network cut) is made again before the next use.
    if (PQstatus(conn_) == CONNECTION_BAD) PQreset(conn_);
    std::vector<std::string> text(params.size());
    std::vector<const char*> values(params.size());
    std::vector<int> lengths(params.size()), formats(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      if (auto* n = std::get_if<std::int64_t>(&params[i])) {
        text[i] = std::to_string(*n);
      } else if (auto* s = std::get_if<std::string>(&params[i])) {
        text[i] = *s;
      } else {
        text[i] = std::get<Blob>(params[i]).bytes;
        formats[i] = 1;
      }
      values[i] = text[i].data();
      lengths[i] = int(text[i].size());
    }
    // Reads of file contents ask for binary results; their one column is bytea.
    const bool binary = sql.find("/*binary*/") != std::string::npos;
    PGresult* res = PQexecParams(conn_, sql.c_str(), int(params.size()), nullptr, values.data(), lengths.data(),
                                 formats.data(), binary ? 1 : 0);
    struct Clear {
      PGresult* r;
      ~Clear() { PQclear(r); }
    } clear{res};
    auto status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      throw SqlError(std::string("postgresql: ") + PQresultErrorMessage(res));
    }
    std::vector<SqlRow> rows;
    for (int r = 0, n = PQntuples(res); r < n; ++r) {
      SqlRow row;
      for (int c = 0, m = PQnfields(res); c < m; ++c) {
        if (PQgetisnull(res, r, c)) {
          row.emplace_back();
        } else {
          row.emplace_back(std::string(PQgetvalue(res, r, c), size_t(PQgetlength(res, r, c))));
        }
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }
  void Begin() override { Run("BEGIN", {}); }
  void Commit() override { Run("COMMIT", {}); }
  void Rollback() override { Run("ROLLBACK", {}); }

 private:
  PGconn* conn_;
};

}  // namespace

std::unique_ptr<SqlConnection> OpenPostgres(const std::string& address) {
  return std::make_unique<PostgresConnection>(address);
}

}  // namespace bm::server
