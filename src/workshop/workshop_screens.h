#pragma once
// The workshop screens of the editor: publishing the current creation (the ownership and size rule,
// the send window with the stored user name, the sent window), the list of published constructions
// ten to a page with its rows, paging, sorting, searching, voting, downloading into the current
// creation, the error windows, and the share-link windows (the share sheet and the window a received
// link opens). The component sits beside the controller and the workshop service on the controller's
// object, receives the service's results, and drives the controller's mode ("wait" while it is open).

#include <memory>
#include <string>
#include <vector>

#include "platform/io/image.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "workshop/workshop_results.h"

namespace bm {

class constructor;
class creation;
class database;
class database_construction_button;
class dlink_manager;
enum class SoundType;

/// Stored setting: the user name last used to publish.
inline constexpr const char* kWorkshopUserNameKey = "WorkshopUserName";
/// A creation needs at least this many blocks, all of the player's own, to be published.
inline constexpr int kMinPublishedBlocks = 20;

/// The data of one row of the list.
struct DBButonData {
  std::string id;
  std::string cons_name;
  std::string creator_name;
  std::string date_cretion;
  Image ico;
  int rating = 0;
  int vote = 0;
};

class workshop_screens : public Component, public WorkshopResults {
 public:
  Handle<constructor> cons;
  Handle<database> db;

  // Windows and widgets, looked up below the controller's object at start.
  Handle<Object> workshop_gui, workshop_send_window, workshop_id_allert, workshop_count_allert, workshop_username_input,
      workshop_creation_sended_window, workshop_wait_shade, workshop_creations_list_window,
      workshop_creations_list_root, workshop_creations_next_button, workshop_creations_prev_button,
      workshop_creations_list_serch_button, workshop_creations_list_clear_serch_button, workshop_connection_error,
      workshop_error_work, workshop_creation_load_button, database_serch_root, database_serch_serch,
      database_serch_show_button, database_serch_query_input, database_serch_results_count_text,
      database_serch_query_empty_window, workshop_share_window, workshop_share_link_text, workshop_share_copied_text,
      workshop_share_picture_text;
  // The window of a received link.
  Handle<Object> load_from_id_root, load_from_id_window, load_from_id_ico, load_from_id_name, load_from_id_creator,
      load_from_id_shade;

  std::string workshop_user_name, workshop_creation_name;
  std::string temp_sended_id;
  Image temp_ico;

  void Awake() override;
  void Start() override;

  // Publishing.
  void StartSendCreation();
  void SetUserName(const std::string& n);
  void SetCreationName(const std::string& n);
  void SendCreation();
  void SendCreationCansel();

  // Browsing.
  void GetBaseCreations();
  void CreationsListNextPage();
  void CreatinsListPrevPage();
  void SortDatabase(const std::string& t);
  void CloseBaseCreations();
  /// The wait shade's close: leaves the workshop from whatever waits (a publication the workshop
  /// refused reports nothing; a list that does not come would hold the player for two minutes).
  void LeaveWorkshop();

  // Searching.
  void OpenSerch();
  void SerchFind();
  void SerchQueryEmptyClose();
  void SerchShowResults();
  void SerchCancel();
  void SerchClear();

  // Called by the rows.
  void DownloadConstruction(const std::string& id);
  void DBConstructionRatingChange(const std::string& id, int v, database_construction_button* row);
  void RemoveDBCreation(const std::string& id);

  // Share links.
  void ShareCreation();
  void ShareCreationFromBase(const std::string& id, const Image& icon);
  void ShareComplete();
  /// The desktop's share sheet: the link on the clipboard and in a window with the picture's path.
  void ShowShareSheet(const std::string& link, const std::string& picture);
  void CloseShareWindow();
  void AwalableDynamicLick();
  void LoadCreationFromID();
  void CanselLoadFromID();

  // Results of the workshop service.
  void LoadConstrucionsReady() override;
  void PaintDBConstructionsList(const std::vector<Image>& icons, const std::vector<CreationInfo>& list, int o) override;
  void CheckNavButtons(bool next, bool shown) override;
  void SerchResultsCount(int n) override;
  void ConnectionError() override;
  void DatabaseWork() override;
  void ConstructionDownloaded(std::shared_ptr<ConstructionSave> record) override;
  void CreationSended(const std::string& id, const Image& icon) override;
  void GetCreationFromID(const Image& icon, const std::string& name, const std::string& creator) override;
  void DynamicLinkInfoLoadedEnd(bool error) override;

  /// The first block of the current creation that the player did not place (nullptr: none).
  Object* ForeignBlock() const;

 private:
  constructor* Cons() const;
  database* Db() const;
  dlink_manager* Links() const;
  void Click();
  void Sound(SoundType t);
  void ClearRows();
  void LookUp();
};

/// One row of the workshop list.
class database_construction_button : public Component {
 public:
  Handle<Object> cons_name_text, creator_name_text, date_creation_text, ico, rating_text, pluse_button, minuse_button;
  DBButonData button_data;
  Handle<workshop_screens> cons;

  void InitButton(const DBButonData& data);
  void CheckButtons();
  void RatingChange(int v);
  void ChangeRating(int a);
  void DownloadCreation();
  void ShareCreation();
  void RemoveCration();
  void VotePlus() { RatingChange(1); }
  void VoteMinus() { RatingChange(-1); }
};

}  // namespace bm
