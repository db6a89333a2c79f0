// The workshop service's transfers: publishing (three writes), downloading for play, the look-up for a
// share link, and the developer functions (removal, clean-up).

#include <nlohmann/json.hpp>

#include "platform/app/scheduler.h"
#include "platform/io/log.h"
#include "storage/cloud_save.h"
#include "storage/ids.h"
#include "storage/stream.h"
#include "workshop/database.h"
#include "workshop/packed_date.h"
#include "workshop/workshop_api.h"

namespace bm {

namespace {
// SendCreationToBase scales each published icon to this size, and LoadFromID later shows a quarter
// of the stored one: 500 × 300 becomes 125 × 75.
constexpr int kIconWidth = 500, kIconHeight = 300, kIconQuality = 20;
constexpr float kReportDelay = 0.1f;
constexpr std::int64_t kCleanUpBelow = 20;
}  // namespace

std::string database::ObjectToByteArray(const ConstructionSave& record) { return WriteStream(record); }

// The read error is only logged here. DownloadConstructionForPlay takes a null record as the sign
// that there is nothing to play.
std::shared_ptr<ConstructionSave> database::ByteArrayToConstruction(const std::string& bytes) {
  auto read = ReadConstructionSave(bytes);
  if (!read) Log("database: the downloaded construction cannot be read: " + read.error);
  return read.record;
}

void database::SendCreationToBase(const ConstructionSave& record, const std::string& user_name,
                                  const std::string& creation_name, Image icon) {
  if (!api_) {
    Log("database: not published: no connection to the workshop");
    return;
  }
  const std::string id = cs ? cs->GenerateID() : NewLongId();
  // Proves to the server that the three writes come from one publisher; it lives only for them.
  const std::string key = NewLongId();
  // From here on icon is the scaled picture, so the server and the later CreationSended call get
  // the same one.
  icon = ResizeBilinear(icon, kIconWidth, kIconHeight);
  std::string jpeg, why;
  // Encoding comes before the first upload, so an icon that cannot be encoded leaves nothing on
  // the server.
  if (!EncodeJpeg(icon, kIconQuality, jpeg, why)) {
    Log("database: not published: the icon cannot be encoded: " + why);
    return;
  }
  // The three writes start together; success is reported once all of them have been accepted, so a
  // refused record or file never shows as published.
  struct Publication {
    int pending = 3;
    bool failed = false;
  };
  // Shared by the three callbacks, since it has to outlive this method, which returns before the
  // replies are in.
  auto publication = std::make_shared<Publication>();
  // Builds one reply handler per write; `what` only names the write in the log.
  auto written = [this, id, icon, publication](const std::string& what) {
    return [this, id, icon, publication, what](bool ok, std::string why) {
      if (!ok) {
        Log("database: " + what + " of " + id + " not written: " + why);
        publication->failed = true;
      }
      // The decrement stands first, so each reply is counted, refused or not, and the replies may
      // come in any order. With one refusal pending still runs 3, 2, 1, 0, but failed then stops
      // the report.
      if (--publication->pending > 0 || publication->failed) return;
      Scheduler::Current().After(
          kReportDelay, [this, id, icon] { results().CreationSended(id, icon); }, this);
    };
  };
  api_->Upload(id, "dat", ObjectToByteArray(record), key, written("the construction file"));
  CreationInfo info;
  info.name = creation_name;
  info.creator_name = user_name;
  info.rating = 1;
  info.date_creation = PackDate(std::chrono::system_clock::now());
  api_->Set(id, info, key, written("the record"));
  api_->Upload(id, "jpg", std::move(jpeg), key, written("the icon"));
}

void database::DownloadConstructionForPlay(const std::string& id) {
  if (!api_) {
    Log("database: download failed: no connection to the workshop");
    results().ConnectionError();
    return;
  }
  api_->Download(id, "dat", [this, id](bool ok, std::string bytes, std::string why) {
    std::shared_ptr<ConstructionSave> record;
    if (ok) record = ByteArrayToConstruction(bytes);
    else Log("database: download of " + id + " failed: " + why);
    // The record is null both after a failed download and after bytes that could not be read, so
    // both end in ConnectionError.
    if (!record) {
      results().ConnectionError();
      return;
    }
    results().ConstructionDownloaded(record);
  });
}

// Works in two steps: the record is read first, and only a found one leads to the icon download.
// Passing true to DynamicLinkInfoLoadedEnd reports failure, whether the workshop is not connected,
// the read failed or the id is unknown.
void database::LoadFromID(const std::string& id) {
  if (!api_) {
    results().DynamicLinkInfoLoadedEnd(true);
    return;
  }
  api_->Read(id, [this, id](bool ok, bool found, CreationInfo info) {
    if (!ok || !found) {
      results().DynamicLinkInfoLoadedEnd(true);
      return;
    }
    // The id asked for is stored in the record because GetCreationFromID downloads by
    // temp_creation_info's creation_id.
    info.creation_id = id;
    temp_creation_info = std::make_shared<CreationInfo>(info);
    error = false;
    api_->Download(id, "jpg", [this, id, info](bool ok, std::string bytes, std::string why) {
      if (!ok) {
        Log("database: icon of " + id + " not downloaded: " + why);
        return;
      }
      // Decoding happens inside the delayed call, so the raw bytes are moved into it and info is
      // copied along.
      Scheduler::Current().After(
          kReportDelay,
          [this, info, bytes = std::move(bytes)] {
            Image full;
            std::string decode_error;
            if (!DecodeJpeg(bytes, full, decode_error)) {
              Log("database: icon of " + info.creation_id + " cannot be read: " + decode_error);
              return;
            }
            Image quarter = ResizeBilinear(full, full.width / 4, full.height / 4);
            results().GetCreationFromID(quarter, info.name, info.creator_name);
          },
          this);
    });
  });
}

// Needs an earlier LoadFromID that found its record; until then it does nothing.
void database::GetCreationFromID() {
  if (temp_creation_info) DownloadConstructionForPlay(temp_creation_info->creation_id);
}

void database::RemoveBaseUnit(const std::string& id) {
#ifdef BRICKMOOR_WORKSHOP_DEVELOPER
  if (!api_) return;
  // The record and the folder are removed by two separate requests, neither waiting for the other,
  // so one can succeed while the other fails.
  api_->RemoveRecord(id, admin_key_, [id](bool ok, std::string why) {
    if (!ok) Log("database: record of " + id + " not removed: " + why);
  });
  api_->RemoveFolder(id, admin_key_, [](bool ok, std::string why) { Log(ok ? "File deleted successfully." : why); });
#else
  (void)id;
  Log("database: removing constructions is for developer builds");
#endif
}

void database::StartCleanUp() {
  // Set before the first removal, so it marks the clean-up as begun, not as finished.
  cleared = true;
  CleanUp();
}

// Walks the list with half a second before each entry, which spreads the removal requests out.
// creationInfos_list must be set, as list() dereferences it.
Sequence database::CleanUp() {
  co_await Owner(this);
  for (size_t i = 0; i < list().size(); ++i) {
    co_await WaitSeconds(0.5f);
    // The list can shrink or be replaced during the wait, so the index is checked again before
    // use.
    if (i >= list().size()) break;
    const CreationInfo entry = list()[i];
    // Rating 19 is removed and 20 stays; SendCreationToBase publishes with a rating of 1.
    if (entry.rating < kCleanUpBelow) {
      RemoveBaseUnit(entry.creation_id);
      Log("Removed: " + entry.creation_id);
    }
  }
}

}  // namespace bm
