#pragma once
// The two database backends behind SqlDb.

#include <memory>
#include <string>

#include "sql_db.h"

namespace bm::server {

std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path);
std::unique_ptr<SqlConnection> OpenPostgres(const std::string& address);

}  // namespace bm::server
