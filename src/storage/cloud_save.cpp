/*
 * Ties a player record store to a scene component and forwards the calls to it. The store is built
 * without a folder and gets its real one in LoadGameState, which Awake runs, so other calls belong
 * after that.
 */
#include "storage/cloud_save.h"

#include "platform/io/files.h"
#include "platform/scene/registry.h"
#include "storage/ids.h"

namespace bm {

cloud_save::cloud_save() : store_(std::filesystem::path()) {}

void cloud_save::Awake() { LoadGameState(); }

void cloud_save::LoadGameState() {
  // Loading again starts from a fresh store.
  store_ = PlayerRecordStore(io::DataFolder());
  store_.LoadGameState();
}

std::string cloud_save::GenerateID() { return NewLongId(); }

void cloud_save::SetVote(Vote v) { store_.SetVote(v); }

void cloud_save::SaveGameState() { store_.SaveGameState(); }

BM_REGISTER(storage_cloud_save) {
  RegisterComponent<cloud_save>("cloud_save")
      .Field("need_load", &cloud_save::need_load)
      .Operation("LoadGameState", &cloud_save::LoadGameState)
      .Operation("SaveGameState", &cloud_save::SaveGameState);
}

}  // namespace bm
