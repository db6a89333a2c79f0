/*
 * Keeps published constructions, their files, votes and short links in SQL tables, on SQLite or
 * PostgreSQL. A publications row ties an id to the hash of its publisher's key, and record, file
 * and vote rows refer to it by foreign key. Uploads pass through Claim in the same transaction as
 * their insert, so ownership and content are stored together or not at all. Plain reads run
 * outside a transaction, while work that checks and then changes rows runs inside one.
 */
#include "workshop_store.h"

#include <algorithm>
#include <chrono>

#include "server_util.h"
#include "storage/ids.h"

namespace bm::server {

namespace {

// Reads the columns by position, so their order must match kInfoColumns. Integers arrive as
// decimal text; a NULL becomes an empty string or 0.
StoredInfo InfoFromRow(const SqlRow& r) {
  StoredInfo s;
  s.id = r[0].value_or("");
  s.name = r[1].value_or("");
  s.date_creation = std::stoll(r[2].value_or("0"));
  s.creator_name = r[3].value_or("");
  s.rating = std::stoll(r[4].value_or("0"));
  return s;
}

constexpr const char* kInfoColumns = "SELECT id, name, date_creation, creator_name, rating FROM constructions_users";
constexpr std::size_t kLinkCodeLength = 8;

std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

const char* FileKindName(FileKind kind) { return kind == FileKind::dat ? "dat" : "jpg"; }

WorkshopStore::WorkshopStore(std::unique_ptr<SqlDb> db) : db_(std::move(db)) { CreateTables(); }

void WorkshopStore::CreateTables() {
  const std::string blob = db_->is_postgres() ? "BYTEA" : "BLOB";
  const std::vector<std::string> statements = {
      "CREATE TABLE IF NOT EXISTS publications (id TEXT PRIMARY KEY, owner TEXT NOT NULL, created BIGINT NOT NULL)",
      "CREATE TABLE IF NOT EXISTS constructions_users (id TEXT PRIMARY KEY REFERENCES publications(id) ON DELETE "
      "CASCADE, name TEXT NOT NULL, date_creation BIGINT NOT NULL, creator_name TEXT NOT NULL, rating BIGINT NOT NULL)",
      "CREATE INDEX IF NOT EXISTS constructions_by_rating ON constructions_users (rating, id)",
      "CREATE TABLE IF NOT EXISTS files (id TEXT NOT NULL REFERENCES publications(id) ON DELETE CASCADE, kind TEXT "
      "NOT NULL, bytes " +
          blob + " NOT NULL, PRIMARY KEY (id, kind))",
      "CREATE TABLE IF NOT EXISTS votes (id TEXT NOT NULL REFERENCES publications(id) ON DELETE CASCADE, player TEXT "
      "NOT NULL, state INTEGER NOT NULL, PRIMARY KEY (id, player))",
      "CREATE TABLE IF NOT EXISTS links (code TEXT PRIMARY KEY, long_link TEXT NOT NULL UNIQUE)",
  };
  // One transaction, so a failing statement leaves no half-made set of tables; the advisory lock
  // is released when it ends. On a database that already has the tables, the statements change
  // nothing.
  db_->Transaction([&](SqlConnection& c) {
    // Servers starting together on one PostgreSQL make the tables one after another.
    if (db_->is_postgres()) c.Run("SELECT pg_advisory_xact_lock(7303021)");
    for (const auto& s : statements) c.Run(s);
  });
}

std::optional<StoredInfo> WorkshopStore::ReadInfo(const std::string& id) {
  auto rows = db_->With([&](SqlConnection& c) { return c.Run(std::string(kInfoColumns) + " WHERE id = $1", {id}); });
  if (rows.empty()) return std::nullopt;
  return InfoFromRow(rows[0]);
}

std::vector<StoredInfo> WorkshopStore::Query(const std::string& member) {
  // The order column is picked from a fixed list, never taken from the request.
  static const char* const kOrders[] = {"rating", "date_creation", "name", "creator_name"};
  // An unknown member falls back to rating. The id added to ORDER BY settles ties, so records of
  // equal rating keep a fixed order.
  const char* order = kOrders[0];
  for (const char* o : kOrders) {
    if (member == o) order = o;
  }
  auto rows =
      db_->With([&](SqlConnection& c) { return c.Run(std::string(kInfoColumns) + " ORDER BY " + order + ", id"); });
  std::vector<StoredInfo> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(InfoFromRow(r));
  return out;
}

WriteResult WorkshopStore::Claim(SqlConnection& c, const std::string& id, const std::string& owner_hash) {
  // The first key to write an id becomes its owner. For a taken id the insert does nothing, and
  // the row read back holds the earlier owner's hash, which decides the result. Inserting before
  // reading lets two publishers racing for a new id be settled by the primary key.
  c.Run("INSERT INTO publications (id, owner, created) VALUES ($1, $2, $3) ON CONFLICT (id) DO NOTHING",
        {id, owner_hash, NowSeconds()});
  auto rows = c.Run("SELECT owner FROM publications WHERE id = $1", {id});
  if (rows.empty() || !ConstantTimeEquals(rows[0][0].value_or(""), owner_hash)) return WriteResult::not_owner;
  return WriteResult::written;
}

WriteResult WorkshopStore::PutInfo(const StoredInfo& info, const std::string& owner_hash) {
  return db_->Transaction([&](SqlConnection& c) {
    WriteResult claim = Claim(c, info.id, owner_hash);
    if (claim != WriteResult::written) return claim;
    // The owner can't overwrite a record either; it is written once and stays until Remove.
    if (!c.Run("SELECT 1 FROM constructions_users WHERE id = $1", {info.id}).empty()) {
      return WriteResult::already_exists;
    }
    c.Run(
        "INSERT INTO constructions_users (id, name, date_creation, creator_name, rating) VALUES ($1, $2, $3, $4, "
        "$5)",
        {info.id, info.name, info.date_creation, info.creator_name, info.rating});
    return WriteResult::written;
  });
}

WriteResult WorkshopStore::PutFile(const std::string& id, FileKind kind, const std::string& bytes,
                                   const std::string& owner_hash) {
  return db_->Transaction([&](SqlConnection& c) {
    WriteResult claim = Claim(c, id, owner_hash);
    if (claim != WriteResult::written) return claim;
    // Each kind is stored once per id. Since Claim makes the publications row when needed, files
    // may arrive before or after the record.
    if (!c.Run("SELECT 1 FROM files WHERE id = $1 AND kind = $2", {id, std::string(FileKindName(kind))}).empty()) {
      return WriteResult::already_exists;
    }
    c.Run("INSERT INTO files (id, kind, bytes) VALUES ($1, $2, $3)",
          {id, std::string(FileKindName(kind)), Blob{bytes}});
    return WriteResult::written;
  });
}

std::optional<std::string> WorkshopStore::ReadFile(const std::string& id, FileKind kind) {
  auto rows = db_->With([&](SqlConnection& c) {
    return c.Run("SELECT bytes /*binary*/ FROM files WHERE id = $1 AND kind = $2",
                 {id, std::string(FileKindName(kind))});
  });
  if (rows.empty() || !rows[0][0]) return std::nullopt;
  return *rows[0][0];
}

VoteResult WorkshopStore::Vote(const std::string& id, const std::string& player, int amount) {
  return db_->Transaction([&](SqlConnection& c) {
    VoteResult result;
    if (c.Run("SELECT 1 FROM constructions_users WHERE id = $1", {id}).empty()) return result;
    result.found = true;
    // Makes sure there is a row for the next query to lock and for at(0) to find; a first vote
    // starts from state 0.
    c.Run("INSERT INTO votes (id, player, state) VALUES ($1, $2, 0) ON CONFLICT (id, player) DO NOTHING", {id, player});
    // On PostgreSQL a second vote by the same player waits at this row until the first commits; on
    // SQLite, BEGIN IMMEDIATE already admits one writer at a time.
    const std::string lock = db_->is_postgres() ? " FOR UPDATE" : "";
    auto rows = c.Run("SELECT state FROM votes WHERE id = $1 AND player = $2" + lock, {id, player});
    const std::int64_t state = std::stoll(rows.at(0)[0].value_or("0"));
    // A player's standing vote stays between -1 and 1, and the rating moves by the difference.
    // From state 1, amount -2 gives next -1 and applied -2, so a rating of 5 becomes 3; amount 1
    // gives applied 0 and writes nothing.
    const std::int64_t next = std::clamp<std::int64_t>(state + amount, -1, 1);
    result.applied = next - state;
    if (result.applied != 0) {
      c.Run("UPDATE votes SET state = $3 WHERE id = $1 AND player = $2", {id, player, next});
      c.Run("UPDATE constructions_users SET rating = rating + $2 WHERE id = $1", {id, result.applied});
    }
    result.rating =
        std::stoll(c.Run("SELECT rating FROM constructions_users WHERE id = $1", {id}).at(0)[0].value_or("0"));
    return result;
  });
}

bool WorkshopStore::Remove(const std::string& id) {
  return db_->Transaction([&](SqlConnection& c) {
    bool existed = !c.Run("SELECT 1 FROM publications WHERE id = $1", {id}).empty();
    // Children first, so the removal does not lean on the database's cascade alone.
    c.Run("DELETE FROM votes WHERE id = $1", {id});
    c.Run("DELETE FROM files WHERE id = $1", {id});
    c.Run("DELETE FROM constructions_users WHERE id = $1", {id});
    // Deleting this row also frees the id: the next key to write it becomes its owner.
    c.Run("DELETE FROM publications WHERE id = $1", {id});
    return existed;
  });
}

bool WorkshopStore::RemoveFiles(const std::string& id) {
  return db_->Transaction([&](SqlConnection& c) {
    bool had = !c.Run("SELECT 1 FROM files WHERE id = $1", {id}).empty();
    // The publications row stays, so the id still belongs to its publisher, who can upload the
    // files again. The record and its votes are untouched.
    c.Run("DELETE FROM files WHERE id = $1", {id});
    return had;
  });
}

std::string WorkshopStore::MakeLink(const std::string& long_link) {
  return db_->Transaction([&](SqlConnection& c) {
    auto rows = c.Run("SELECT code FROM links WHERE long_link = $1", {long_link});
    // An address that was shortened before gets its existing code back, so long_link holds no
    // duplicates.
    if (!rows.empty()) return rows[0][0].value_or("");
    // Draws new codes until one is unused; the check and the insert share this transaction.
    for (;;) {
      std::string code = RandomId(kLinkCodeLength);
      if (c.Run("SELECT 1 FROM links WHERE code = $1", {code}).empty()) {
        c.Run("INSERT INTO links (code, long_link) VALUES ($1, $2)", {code, long_link});
        return code;
      }
    }
  });
}

std::optional<std::string> WorkshopStore::ResolveLink(const std::string& code) {
  auto rows = db_->With([&](SqlConnection& c) { return c.Run("SELECT long_link FROM links WHERE code = $1", {code}); });
  if (rows.empty()) return std::nullopt;
  return rows[0][0];
}

}  // namespace bm::server
