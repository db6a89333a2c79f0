#pragma once
// The workshop's records and files on one SQL database: published constructions ("constructions_users"),
// their two files under "datas"/id/, each player's vote per construction, and short links. Every write is
// one transaction, so a reader (or a server restarted after a crash) sees a record or file whole or not
// at all. Thread-safe; several servers may share one PostgreSQL database.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sql_db.h"

namespace bm::server {

struct StoredInfo {
  std::string id;
  std::string name;
  std::int64_t date_creation = 0;
  std::string creator_name;
  std::int64_t rating = 0;
};

enum class FileKind { dat, jpg };
const char* FileKindName(FileKind kind);

/// Outcome of a write that claims a construction id for a publisher.
enum class WriteResult { written, not_owner, already_exists };

struct VoteResult {
  bool found = false;
  std::int64_t applied = 0;  ///< what the rating moved by
  std::int64_t rating = 0;   ///< the rating after the vote
};

class WorkshopStore {
 public:
  /// Opens (and if needed makes) the tables. Throws SqlError.
  explicit WorkshopStore(std::unique_ptr<SqlDb> db);

  bool is_postgres() const { return db_->is_postgres(); }

  std::optional<StoredInfo> ReadInfo(const std::string& id);
  /// Every record, ordered ascending by `member` ("rating", "date_creation", "name", "creator_name";
  /// anything else is "rating"), ties by id.
  std::vector<StoredInfo> Query(const std::string& member);
  /// The first write of an id claims it for `owner_hash`; later writes need the same owner. A record or
  /// file is written once.
  WriteResult PutInfo(const StoredInfo& info, const std::string& owner_hash);
  WriteResult PutFile(const std::string& id, FileKind kind, const std::string& bytes, const std::string& owner_hash);
  std::optional<std::string> ReadFile(const std::string& id, FileKind kind);
  /// Applies a player's vote of `amount` (−2..+2). The player's standing vote on the construction moves
  /// by `amount` but stays within −1..+1, and the rating moves with it, so one player moves a rating at
  /// most one from where they found it.
  VoteResult Vote(const std::string& id, const std::string& player, int amount);
  /// Removes the construction, its files and votes. False when there was nothing under the id.
  bool Remove(const std::string& id);
  /// Deletes only the files of a construction. False when it had none.
  bool RemoveFiles(const std::string& id);

  /// The code of a short link for `long_link` (the same code for the same link).
  std::string MakeLink(const std::string& long_link);
  std::optional<std::string> ResolveLink(const std::string& code);

 private:
  void CreateTables();
  WriteResult Claim(SqlConnection& c, const std::string& id, const std::string& owner_hash);

  std::unique_ptr<SqlDb> db_;
};

}  // namespace bm::server
