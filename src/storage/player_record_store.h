#pragma once
// The player's record on disk: "data.dat" in a folder (the data folder in the game), holding one
// GameDataSave. Loaded or made once; written after every change through the atomic writer.

#include <filesystem>
#include <memory>
#include <string>

#include "storage/records.h"

namespace bm {

class PlayerRecordStore {
 public:
  static constexpr const char* kFileName = "data.dat";

  explicit PlayerRecordStore(std::filesystem::path folder);

  /// Reads "data.dat", or makes a new record (new user id, no votes) and writes it at once. A file that
  /// exists but cannot be read as a player record is moved aside first (never deleted), with a log line.
  void LoadGameState();
  /// Every vote on `v.id` takes `v.vote`; without one, `v` is appended. Then the record is written.
  void SetVote(const Vote& v);
  /// Writes the record; false (and a log line) if it could not be written.
  bool SaveGameState();

  GameDataSave& saved_data() { return *saved_data_; }
  const GameDataSave& saved_data() const { return *saved_data_; }
  const std::string& user_id() const { return saved_data_->user_id.str(); }
  std::filesystem::path file() const { return folder_ / kFileName; }

 private:
  std::filesystem::path folder_;
  std::shared_ptr<GameDataSave> saved_data_ = std::make_shared<GameDataSave>();
  /// Set when an unreadable file could not be moved aside: it is then never overwritten.
  bool keep_old_file_ = false;
};

}  // namespace bm
