#pragma once
// database: the workshop service on the game scene's controller object. It holds the list of published
// constructions fetched once per run, pages through it ten at a time fetching one icon after another,
// sorts and searches it locally, publishes the current construction, downloads one for play, looks
// one up for a share link and sends votes. Results go to the controller (WorkshopResults) on the game
// thread. Without a configured workshop it talks to a workshop server started in this process.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/scheduler.h"
#include "platform/io/image.h"
#include "platform/scene/component.h"
#include "storage/records.h"
#include "workshop/creation_info.h"
#include "workshop/workshop_results.h"

namespace bm {

class WorkshopApi;
class cloud_save;

enum class BaseSortType { data = 0, rating = 1 };

class database : public Component {
 public:
  database();
  ~database() override;

  std::string user_id;
  Image no_ico_sprite;  ///< placeholder icon (a grey 500 × 300 picture, made when first needed, unless set)
  std::shared_ptr<std::vector<CreationInfo>> serch_list;
  std::shared_ptr<std::vector<CreationInfo>> creationInfos_list;
  std::vector<Image> creations_icos;
  int max_page_length = 10;
  int page_index = 0;
  int ico_index = 0;
  WorkshopResults* cons = nullptr;
  bool error = false;
  std::string error_type;
  cloud_save* cs = nullptr;
  std::string load_from_link_id = "null";
  std::shared_ptr<CreationInfo> temp_creation_info;
  bool cleared = false;

  void Awake() override;
  void Start() override;
  void Update(float dt) override;
  void OnDestroy() override;

  void GetDataBaseCreations();
  void NextPage();
  void PrevPage();
  void SortBase(BaseSortType t);
  void SerchFromBase(const std::string& query);
  void SerchShowReslts();
  void CanselSerch();
  void ClearSerch();
  void SetConstructionVote(Vote v);
  void SendCreationToBase(const ConstructionSave& record, const std::string& user_name,
                          const std::string& creation_name, Image icon);
  void DownloadConstructionForPlay(const std::string& id);
  void LoadFromID(const std::string& id);
  void GetCreationFromID();
  /// Developer builds only; does nothing for players.
  void RemoveBaseUnit(const std::string& id);

  std::string ObjectToByteArray(const ConstructionSave& record);
  std::shared_ptr<ConstructionSave> ByteArrayToConstruction(const std::string& bytes);

  /// Connects to `base_url` instead of the configured workshop (tests, tools). Must come before Start.
  void Connect(const std::string& base_url);
  /// The address the service talks to ("" while not connected).
  std::string address() const;
  /// The workshop's services (the share-link manager asks them for short links); null while not
  /// connected.
  WorkshopApi* api() { return api_.get(); }

  /// Seconds the list query may take before the database-at-work notice.
  static constexpr float kListTimeout = 120;

 private:
  WorkshopResults& results();
  void GetIcosForCreations();
  void FetchIco();
  void TurnPage(int by);
  void PagePainted();
  void CheckNavigationButtons();
  void StartCleanUp();
  Sequence CleanUp();
  std::vector<CreationInfo>& list() { return *creationInfos_list; }

  std::unique_ptr<WorkshopApi> api_;
  std::string admin_key_;
  // Counts page changes, so that icons of a page the player has left are not painted.
  int generation_ = 0;
};

/// The workshop address named on the command line (--workshop URL); empty when none.
std::string& WorkshopAddressFromCommandLine();
/// The address the game uses: --workshop, else the setting "WorkshopServer", else the in-process server
/// (started on first use, SQLite in the data folder). Empty, with `error`, when that cannot start.
std::string ResolveWorkshopAddress(std::string& error);
/// The operator's key of the in-process server (developer builds; empty otherwise).
const std::string& EmbeddedWorkshopAdminKey();

}  // namespace bm
