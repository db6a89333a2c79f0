#pragma once
// The workshop's two cloud services as the client sees them: a JSON database addressed by slash paths
// ("constructions_users"/id) and a file storage ("datas"/id/id".dat" and ".jpg"), served by
// brickmoor-workshop over HTTP (docs/workshop-api.md). Every callback runs on the game thread.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "workshop/creation_info.h"

namespace bm {

class HttpClient;
class Scheduler;

inline constexpr std::size_t kWorkshopDownloadCap = 1048576;  ///< bytes a download accepts at most

class WorkshopApi {
 public:
  using Entries = std::vector<std::pair<std::string, CreationInfo>>;
  /// `base_url` like "http://127.0.0.1:8080".
  WorkshopApi(std::string base_url, Scheduler& scheduler);
  ~WorkshopApi();

  const std::string& base_url() const { return base_url_; }

  /// Every record of "constructions_users", ordered by `member` ascending: (key, record) pairs.
  void Query(const std::string& member, std::function<void(bool ok, Entries)> done);
  /// One record; `found` false for no record (and for a failed read: `ok` false).
  void Read(const std::string& id, std::function<void(bool ok, bool found, CreationInfo)> done);
  /// Sets "constructions_users"/id. `key` proves the publisher across the three writes.
  void Set(const std::string& id, const CreationInfo& info, const std::string& key,
           std::function<void(bool ok, std::string error)> done);
  /// Adds `amount` to the record's "rating" in one atomic update, as `player`'s vote.
  void Increment(const std::string& id, const std::string& player, int amount,
                 std::function<void(bool ok, std::string error)> done);
  /// Uploads "datas"/id/id"."ext.
  void Upload(const std::string& id, const std::string& ext, std::string bytes, const std::string& key,
              std::function<void(bool ok, std::string error)> done);
  /// Downloads "datas"/id/id"."ext, at most kWorkshopDownloadCap bytes.
  void Download(const std::string& id, const std::string& ext,
                std::function<void(bool ok, std::string bytes, std::string error)> done);
  /// Removes the record ("constructions_users"/id) or the storage folder ("datas"/id): the operator's.
  void RemoveRecord(const std::string& id, const std::string& admin_key,
                    std::function<void(bool ok, std::string)> done);
  void RemoveFolder(const std::string& id, const std::string& admin_key,
                    std::function<void(bool ok, std::string)> done);
  /// A short link for `long_link`.
  void ShortLink(const std::string& long_link, std::function<void(bool ok, std::string link, std::string error)> done);

 private:
  void Remove(const std::string& path, const std::string& admin_key, std::function<void(bool, std::string)> done);

  std::string base_url_;
  std::unique_ptr<HttpClient> http_;
};

}  // namespace bm
