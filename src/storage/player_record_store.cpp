/*
 * Keeps one player record in memory and writes the whole of it to disk after a change. Loading
 * ends with either the record read from the file or a new one that is saved at once. Both loading
 * and voting write through the same save step, which a flag can block.
 */
#include "storage/player_record_store.h"

#include "platform/io/files.h"
#include "platform/io/log.h"
#include "storage/ids.h"
#include "storage/stream.h"

namespace bm {

PlayerRecordStore::PlayerRecordStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

void PlayerRecordStore::LoadGameState() {
  std::filesystem::path path = file();
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    std::optional<std::string> bytes = io::ReadFile(path, kMaxStreamBytes);
    std::string why = "cannot be read";
    if (bytes) {
      ReadResult<GameDataSave> read = ReadGameDataSave(*bytes);
      if (read) {
        saved_data_ = read.record;
        return;
      }
      why = read.error;
    }
    Log("player record " + path.string() + " is unreadable (" + why + "); starting a new one");
    if (!io::KeepAside(path)) {
      Log("player record: the unreadable file stays in place and will not be overwritten");
      // From here on SaveGameState returns false before touching the disk, so votes of this run
      // live in memory only.
      keep_old_file_ = true;
    }
  }
  saved_data_ = std::make_shared<GameDataSave>();
  saved_data_->user_id = NewLongId();
  SaveGameState();
}

void PlayerRecordStore::SetVote(const Vote& v) {
  bool found = false;
  // No stop at the first match, since a list may hold several votes with one id; null entries are
  // passed over.
  for (const auto& vote : saved_data_->votes) {
    if (vote && vote->id == v.id) {
      vote->vote = v.vote;
      found = true;
    }
  }
  if (!found) saved_data_->votes.Add(std::make_shared<Vote>(v));
  SaveGameState();
}

bool PlayerRecordStore::SaveGameState() {
  if (keep_old_file_) return false;
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  return io::WriteFileAtomic(file(), WriteStream(*saved_data_));
}

}  // namespace bm
