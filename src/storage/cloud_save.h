#pragma once
// cloud_save: the player's record store on the game scene's controller object. It loads or makes the
// record when it comes alive and writes it after every vote. The workshop service on the same object
// reads the player's id from here (user_id()).

#include <string>

#include "platform/scene/component.h"
#include "storage/player_record_store.h"

namespace bm {

class cloud_save : public Component {
 public:
  cloud_save();

  bool need_load = false;  ///< kept for templates; not used

  void Awake() override;

  /// Loads "data.dat" from the data folder, or makes a new record and writes it.
  void LoadGameState();
  /// A new 20-character id.
  std::string GenerateID();
  /// Records the player's vote on a workshop construction and writes the file.
  void SetVote(Vote v);
  /// Writes the file.
  void SaveGameState();

  GameDataSave& saved_data() { return store_.saved_data(); }
  /// The player's id, as the workshop service and block placement use it.
  const std::string& user_id() const { return store_.user_id(); }

 private:
  PlayerRecordStore store_;
};

}  // namespace bm
