// The workshop screens: publishing, the list and its rows, paging, sorting, searching, voting,
// downloading, the error windows and the share-link windows.

#include "workshop/workshop_screens.h"

#include <chrono>

#include "editor/constructor.h"
#include "editor/ui_glue.h"
#include "model/creation.h"
#include "model/obj_info.h"
#include "platform/app/system.h"
#include "platform/io/log.h"
#include "platform/io/settings.h"
#include "platform/render/material.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "storage/cloud_save.h"
#include "workshop/database.h"
#include "workshop/dlink_manager.h"
#include "workshop/packed_date.h"

namespace bm {

namespace {

constexpr Color kNoVote{1, 1, 1, 1}, kVotedDown{1, 0, 0, 1}, kVotedUp{0, 1, 0, 1};

void Show(const Handle<Object>& o, bool show) { constructor::Show(o, show); }

// The player's first recorded vote on a construction, or nullptr.
std::shared_ptr<Vote> RecordedVote(cloud_save* cs, const std::string& id) {
  // A missing cloud save reads as "no vote yet", so callers need no check of their own.
  if (!cs) return nullptr;
  // The list may hold null entries, hence the test before the id is read.
  for (const auto& vote : cs->saved_data().votes)
    if (vote && vote->id.str() == id) return vote;
  return nullptr;
}

}  // namespace

// ---- set-up ----

void workshop_screens::Awake() {
  // A handle that is already set is kept; the lookup on this object just fills in the missing
  // ones.
  if (!cons) cons = GetComponent<constructor>();
  if (!db) db = GetComponent<database>();
  // The service reports to these screens, whichever of the two came alive first.
  if (database* d = Db()) d->cons = this;
}

void workshop_screens::Start() {
  if (database* d = Db()) d->cons = this;
  LookUp();
}

// Resolves the window handles by path relative to this object. The paths must match the scene's
// object names, so renaming an object there means changing its path here.
void workshop_screens::LookUp() {
  Object* self = object();
  auto find = [self](const char* path) { return Handle<Object>(self->Find(path)); };
  workshop_gui = find("database");
  workshop_creations_list_window = find("database/list");
  workshop_creations_list_root = find("database/list/window_frame/scroll/list");
  workshop_creations_next_button = find("database/list/window_frame/next");
  workshop_creations_prev_button = find("database/list/window_frame/prev");
  workshop_creations_list_serch_button = find("database/list/window_frame/search");
  workshop_creations_list_clear_serch_button = find("database/list/window_frame/clear_search");
  workshop_send_window = find("database/send");
  workshop_username_input = find("database/send/window_frame/user_name");
  workshop_id_allert = find("database/id_allert");
  workshop_count_allert = find("database/count_allert");
  workshop_creation_sended_window = find("database/sended");
  workshop_connection_error = find("database/connection_error");
  workshop_error_work = find("database/error_work");
  database_serch_root = find("database/serch");
  database_serch_serch = find("database/serch/window_frame");
  database_serch_query_input = find("database/serch/window_frame/query");
  database_serch_show_button = find("database/serch/window_frame/show");
  database_serch_results_count_text = find("database/serch/window_frame/count");
  database_serch_query_empty_window = find("database/serch/query_empty");
  workshop_wait_shade = find("database/wait_shade");
  // The row template lies outside the list root, so ClearRows can destroy the root's children
  // without losing it.
  workshop_creation_load_button = find("templates/workshop_creation_load_button");
  workshop_share_window = find("share_sheet");
  workshop_share_link_text = find("share_sheet/window_frame/link");
  workshop_share_copied_text = find("share_sheet/window_frame/copied");
  workshop_share_picture_text = find("share_sheet/window_frame/picture");
  load_from_id_root = find("dynamic_link_root");
  load_from_id_window = find("dynamic_link_root/window");
  load_from_id_ico = find("dynamic_link_root/window/window_frame/ico");
  load_from_id_name = find("dynamic_link_root/window/window_frame/name");
  load_from_id_creator = find("dynamic_link_root/window/window_frame/creator");
  load_from_id_shade = find("dynamic_link_root/shade");
}

constructor* workshop_screens::Cons() const { return cons.Get(); }

database* workshop_screens::Db() const { return db.Get(); }

dlink_manager* workshop_screens::Links() const { return object()->GetComponent<dlink_manager>(); }

void workshop_screens::Sound(SoundType t) {
  if (constructor* k = Cons()) k->PlaySound(t);
}

void workshop_screens::Click() { Sound(SoundType::click); }

// ---- publishing ----

Object* workshop_screens::ForeignBlock() const {
  constructor* k = Cons();
  creation* cr = k ? k->cur_creation.Get() : nullptr;
  cloud_save* cs = object()->GetComponent<cloud_save>();
  // Without a current creation the answer is nullptr too; StartSendCreation then ends in the
  // block-count alert.
  if (!cr || !cs) return nullptr;
  // The root block comes with the creation, not from another player.
  Object* root = cr->root_cube_inst.Get();
  for (obj_info* info : cr->object()->GetComponentsInChildren<obj_info>(true)) {
    // A block whose destruction is pending can still be found among the children, so it is passed
    // over and a block the player has just deleted does not stop the publication.
    if (info->object() == root || info->object()->destroy_pending()) continue;
    if (info->user_id != cs->user_id()) return info->object();
  }
  return nullptr;
}

// Opens one of three windows: the foreign-block alert, the send form or the block-count alert. The
// editor's GUI is hidden and its state set to "wait" in all three cases, and SendCreationCansel
// undoes both.
void workshop_screens::StartSendCreation() {
  constructor* k = Cons();
  if (!k) return;
  Show(k->constructor_gui, false);
  Show(workshop_gui, true);
  Show(workshop_creations_list_window, false);
  k->state = "wait";
  creation* cr = k->cur_creation.Get();
  // Ownership is tested before size, so a creation that is both too small and holds a foreign
  // block shows the id alert.
  if (Object* foreign = ForeignBlock()) {
    Log("workshop: not the player's own block: " + foreign->name());
    Show(workshop_id_allert, true);
    Sound(SoundType::allert);
  } else if (cr && int(cr->record().blocks.size()) >= kMinPublishedBlocks) {
    Show(workshop_send_window, true);
    Settings& s = Settings::Get();
    if (s.HasKey(kWorkshopUserNameKey)) {
      // The remembered name goes into the member as well as the input box, because SendCreation
      // reads the member. Filling just the box would depend on it reporting a change.
      workshop_user_name = s.GetString(kWorkshopUserNameKey);
      SetUiInputText(workshop_username_input.Get(), workshop_user_name);
    }
  } else {
    Show(workshop_count_allert, true);
    Sound(SoundType::allert);
  }
  Click();
}

void workshop_screens::SetUserName(const std::string& n) { workshop_user_name = n; }

void workshop_screens::SetCreationName(const std::string& n) { workshop_creation_name = n; }

void workshop_screens::SendCreation() {
  constructor* k = Cons();
  creation* cr = k ? k->cur_creation.Get() : nullptr;
  // The name is stored before the upload starts, so the next StartSendCreation can offer it again
  // whatever becomes of this publication.
  Settings::Get().SetString(kWorkshopUserNameKey, workshop_user_name);
  Settings::Get().Save();
  Image shot;
  // A failed screenshot does not stop the publication; shot is passed on as it is.
  if (k && !k->GetScreenShoot(shot)) Log("workshop: no screenshot; the icon is left empty");
  if (cr && Db()) Db()->SendCreationToBase(cr->record(), workshop_user_name, workshop_creation_name, shot);
  Log("send");
  Show(workshop_send_window, false);
  // Waiting for the workshop; a refused publication reports nothing, so the shade offers a way out.
  Show(workshop_wait_shade, true);
  Click();
}

void workshop_screens::CreationSended(const std::string& id, const Image& icon) {
  // The id and icon are kept for ShareCreation, which runs later from the window opened here and
  // gets no arguments.
  temp_sended_id = id;
  temp_ico = icon;
  Show(workshop_wait_shade, false);
  Show(workshop_creation_sended_window, true);
}

// Closes the publishing windows and gives control back to the editor. It also serves as the normal
// exit after a successful publication, since ShareCreation ends with it.
void workshop_screens::SendCreationCansel() {
  constructor* k = Cons();
  if (!k) return;
  Show(k->constructor_gui, true);
  for (auto* w : {&workshop_gui, &workshop_send_window, &workshop_id_allert, &workshop_count_allert,
                  &workshop_creation_sended_window})
    Show(*w, false);
  k->touch_moved = true;
  k->state = "building";
  Click();
}

// ---- browsing ----

void workshop_screens::GetBaseCreations() {
  constructor* k = Cons();
  if (k) {
    Show(k->constructor_gui, false);
    k->state = "wait";
  }
  Show(workshop_gui, true);
  // The shade goes up before the request, so an answer that came at once could still take it down.
  // LoadConstrucionsReady, ConnectionError and DatabaseWork each lower it.
  Show(workshop_wait_shade, true);
  if (Db()) Db()->GetDataBaseCreations();
  Click();
}

void workshop_screens::LoadConstrucionsReady() {
  Show(workshop_wait_shade, false);
  Show(workshop_creations_list_window, true);
}

// Adds rows for one page and removes none; the paging, sorting and search methods call ClearRows
// beforehand.
void workshop_screens::PaintDBConstructionsList(const std::vector<Image>& icons, const std::vector<CreationInfo>& list,
                                                int o) {
  Object* root = workshop_creations_list_root.Get();
  Object* tmpl = workshop_creation_load_button.Get();
  if (!root || !tmpl) return;
  cloud_save* cs = object()->GetComponent<cloud_save>();
  const auto now = std::chrono::system_clock::now();
  // icons covers the page while list is the whole result, so the second test cuts a short last
  // page. With o = 20, ten icons and 23 entries, the rows are for entries 20, 21 and 22.
  for (size_t k = 0; k < icons.size() && o + k < list.size(); ++k) {
    const CreationInfo& entry = list[o + k];
    const SystemTime published = UnpackDate(entry.date_creation);
    // Skipping leaves k in step, so the later icons still match their entries.
    if (!(published < now)) continue;  // not yet published: no row
    DBButonData data;
    data.id = entry.creation_id;
    data.cons_name = entry.name;
    data.creator_name = entry.creator_name;
    data.date_cretion = LocalDateText(published);
    data.ico = icons[k];
    data.rating = int(entry.rating);
    // The vote comes from the player's own save, not from the record, whose rating is just a
    // total.
    if (auto v = RecordedVote(cs, entry.creation_id)) data.vote = v->vote;
    Object* row = scene()->Instantiate(*tmpl, root);
    // The copy is switched on explicitly, so the template itself may stay inactive in the scene.
    row->SetActive(true);
    auto* b = row->GetComponent<database_construction_button>();
    if (!b) b = row->AddComponent<database_construction_button>();
    // This link carries the row's vote, download, share and remove requests back here; without it
    // the buttons do nothing.
    b->cons = this;
    b->InitButton(data);
  }
}

void workshop_screens::CheckNavButtons(bool next, bool shown) {
  Show(next ? workshop_creations_next_button : workshop_creations_prev_button, shown);
}

void workshop_screens::ClearRows() {
  Object* root = workshop_creations_list_root.Get();
  if (!root) return;
  // Going from the last child to the first keeps the remaining indices valid even if Destroy takes
  // the child out at once. With three children i is 2, 1, 0; with none the loop does not start,
  // and the unsigned counter is not used after wrapping.
  for (size_t i = root->child_count(); i-- > 0;) scene()->Destroy(root->child(i));
}

void workshop_screens::CreationsListNextPage() {
  Show(workshop_wait_shade, true);
  // The old rows go before the request. Cleared afterwards, a page that had been painted already
  // would be destroyed with them.
  ClearRows();
  if (Db()) Db()->NextPage();
  Click();
}

void workshop_screens::CreatinsListPrevPage() {
  Show(workshop_wait_shade, true);
  ClearRows();
  if (Db()) Db()->PrevPage();
  Click();
}

void workshop_screens::SortDatabase(const std::string& t) {
  Show(workshop_wait_shade, true);
  ClearRows();
  Click();
  if (!Db()) return;
  // The argument is matched exactly, and "data" is the spelling that selects the date order.
  if (t == "data") Db()->SortBase(BaseSortType::data);
  else if (t == "rating") Db()->SortBase(BaseSortType::rating);
}

// Reverses GetBaseCreations and also closes both error windows. It leaves the wait shade alone, so
// LeaveWorkshop and ConstructionDownloaded lower that first.
void workshop_screens::CloseBaseCreations() {
  constructor* k = Cons();
  if (k) Show(k->constructor_gui, true);
  for (auto* w : {&workshop_gui, &workshop_creations_list_window, &workshop_connection_error, &workshop_error_work})
    Show(*w, false);
  if (k) {
    k->touch_moved = true;
    k->state = "building";
  }
  Click();
}

void workshop_screens::LeaveWorkshop() {
  Show(workshop_wait_shade, false);
  // These windows sit under workshop_gui but keep their own active state. Hiding just the parent
  // would bring them back the next time the workshop opens.
  for (auto* w : {&workshop_send_window, &workshop_id_allert, &workshop_count_allert, &workshop_creation_sended_window,
                  &database_serch_root})
    Show(*w, false);
  CloseBaseCreations();
}

// ---- searching ----

void workshop_screens::OpenSerch() {
  Show(workshop_creations_list_window, false);
  Show(database_serch_root, true);
  Show(database_serch_serch, true);
  Show(database_serch_query_empty_window, false);
  // The previous search's count and show button are reset, so the window opens without results
  // until SerchResultsCount reports new ones.
  SetUiText(database_serch_results_count_text.Get(), "");
  Show(database_serch_show_button, false);
}

void workshop_screens::SerchFind() {
  const std::string query = GetUiInputText(database_serch_query_input.Get());
  // An empty query never reaches the database; the search frame gives way to a notice, and
  // SerchQueryEmptyClose swaps them back.
  if (query.empty()) {
    Show(database_serch_serch, false);
    Show(database_serch_query_empty_window, true);
    return;
  }
  if (Db()) Db()->SerchFromBase(query);
}

void workshop_screens::SerchQueryEmptyClose() {
  Show(database_serch_serch, true);
  Show(database_serch_query_empty_window, false);
}

void workshop_screens::SerchResultsCount(int n) {
  SetUiText(database_serch_results_count_text.Get(), std::to_string(n));
  // OpenSerch hid this button, so a search without hits in a freshly opened window shows "0" and
  // offers nothing to open.
  if (n > 0) Show(database_serch_show_button, true);
}

void workshop_screens::SerchShowResults() {
  // The list's search button is exchanged for the clear button, which stays until SerchClear swaps
  // them back.
  Show(workshop_creations_list_serch_button, false);
  Show(workshop_creations_list_clear_serch_button, true);
  Show(database_serch_root, false);
  Show(workshop_wait_shade, true);
  ClearRows();
  if (Db()) Db()->SerchShowReslts();
}

void workshop_screens::SerchCancel() {
  // The rows were not cleared when the search opened, so the list returns as the player left it.
  Show(workshop_creations_list_window, true);
  Show(database_serch_root, false);
  if (Db()) Db()->CanselSerch();
}

void workshop_screens::SerchClear() {
  Show(workshop_creations_list_serch_button, true);
  Show(workshop_creations_list_clear_serch_button, false);
  // SerchCancel closes the search window and shows the list; then the rows are emptied and
  // ClearSerch drops the search before GetBaseCreations asks for the list again. Asking first
  // would make the request while the search was still set.
  SerchCancel();
  ClearRows();
  if (Db()) Db()->ClearSerch();
  GetBaseCreations();
}

// ---- rows' requests ----

void workshop_screens::DBConstructionRatingChange(const std::string& id, int v, database_construction_button* row) {
  cloud_save* cs = object()->GetComponent<cloud_save>();
  std::shared_ptr<Vote> found = RecordedVote(cs, id);
  // Repeating the recorded vote changes nothing, so a player counts once per construction.
  if (found && found->vote == v) return;
  // Votes are 1 or -1, so a changed vote must take back the old one and add the new one. A rating
  // of 10 goes to 11 with an up vote; switching to down sends -2 and gives 9, the same as a single
  // down vote on 10. The factor 2 holds only while votes keep to these two values.
  const int amount = found ? 2 * v : v;
  if (Db()) Db()->SetConstructionVote(Vote(NString(id), amount));
  if (row) row->ChangeRating(amount);
  // The save gets the vote v itself, not the amount; the comparison above would fail on a stored 2
  // or -2.
  if (cs) cs->SetVote(Vote(NString(id), v));
  if (!found) Click();
}

void workshop_screens::DownloadConstruction(const std::string& id) {
  Show(workshop_wait_shade, true);
  if (Db()) Db()->DownloadConstructionForPlay(id);
  Click();
}

void workshop_screens::ConstructionDownloaded(std::shared_ptr<ConstructionSave> record) {
  Show(workshop_wait_shade, false);
  // The workshop is closed first, which puts the editor back into "building", and then the record
  // replaces the current creation. Without a current creation the record is dropped.
  CloseBaseCreations();
  constructor* k = Cons();
  if (creation* cr = k ? k->cur_creation.Get() : nullptr) k->CreateCreation(cr, std::move(record));
}

void workshop_screens::RemoveDBCreation(const std::string& id) {
  if (Db()) Db()->RemoveBaseUnit(id);
}

void workshop_screens::ConnectionError() {
  Show(workshop_wait_shade, false);
  Show(workshop_creations_list_window, false);
  // The window stays until CloseBaseCreations or LeaveWorkshop hides it; DatabaseWork follows the
  // same steps with its own window.
  Show(workshop_connection_error, true);
  Click();
}

void workshop_screens::DatabaseWork() {
  Show(workshop_wait_shade, false);
  Show(workshop_creations_list_window, false);
  Show(workshop_error_work, true);
  Click();
}

// ---- share links ----

void workshop_screens::ShareCreation() {
  // Uses the id and icon that CreationSended stored, then closes the publishing windows and
  // returns to the editor.
  if (dlink_manager* m = Links()) m->CreateLink(temp_sended_id, temp_ico);
  SendCreationCansel();
}

void workshop_screens::ShareCreationFromBase(const std::string& id, const Image& icon) {
  // The shade raised here is lowered by ShareComplete.
  Show(workshop_wait_shade, true);
  if (dlink_manager* m = Links()) m->CreateLink(id, icon);
}

void workshop_screens::ShareComplete() { Show(workshop_wait_shade, false); }

void workshop_screens::ShowShareSheet(const std::string& link, const std::string& picture) {
  // A refused clipboard is no failure: the sheet still shows the link to copy by hand, and the
  // "copied" note appears only when the copy worked.
  const bool copied = CopyToClipboard(link);
  Log("workshop: shared " + link + (copied ? " (copied to the clipboard)" : " (the clipboard refused it)"));
  SetUiText(workshop_share_link_text.Get(), link);
  SetUiText(workshop_share_picture_text.Get(), picture);
  Show(workshop_share_copied_text, copied);
  Show(workshop_share_window, true);
}

void workshop_screens::CloseShareWindow() {
  Show(workshop_share_window, false);
  Click();
}

// Covers the screen while the linked creation's details are awaited; GetCreationFromID or
// DynamicLinkInfoLoadedEnd takes the shade away.
void workshop_screens::AwalableDynamicLick() {
  Show(load_from_id_root, true);
  Show(load_from_id_shade, true);
}

void workshop_screens::DynamicLinkInfoLoadedEnd(bool) {
  Show(load_from_id_shade, false);
  Show(load_from_id_root, false);
}

void workshop_screens::GetCreationFromID(const Image& icon, const std::string& name, const std::string& creator) {
  Show(load_from_id_shade, false);
  if (constructor* k = Cons()) Show(k->creations_gui, false);
  // The root is raised again here, so the window appears even if DynamicLinkInfoLoadedEnd has
  // hidden it before.
  Show(load_from_id_root, true);
  Show(load_from_id_window, true);
  SetUiImage(load_from_id_ico.Get(), TextureFromImage(icon));
  SetUiText(load_from_id_name.Get(), name);
  SetUiText(load_from_id_creator.Get(), creator);
}

void workshop_screens::LoadCreationFromID() {
  constructor* k = Cons();
  // An existing creation is needed to open the editor on; if the scene has none, the window just
  // closes and nothing is requested.
  creation* first = scene() ? scene()->FindObjectOfType<creation>() : nullptr;
  if (k && first) {
    Show(workshop_gui, true);
    Show(workshop_wait_shade, true);
    k->SelectCreationForEdit(first);
    // A creation played before asks whether to edit or play it: it is edited.
    if (k->creation_edit_control_gui && k->creation_edit_control_gui->active_self()) k->EditCreation();
    // This comes after the selection, so whatever SelectCreationForEdit or EditCreation did to the
    // GUI and state, the editor ends up hidden and waiting.
    Show(k->constructor_gui, false);
    k->state = "wait";
    if (Db()) Db()->GetCreationFromID();
  }
  Show(load_from_id_window, false);
  Show(load_from_id_root, false);
  Click();
}

void workshop_screens::CanselLoadFromID() {
  Show(load_from_id_shade, false);
  Show(load_from_id_window, false);
  Show(load_from_id_root, false);
  // Brings back the creations screen that GetCreationFromID hid.
  if (constructor* k = Cons()) Show(k->creations_gui, true);
}

// ---- a row ----

void database_construction_button::InitButton(const DBButonData& data) {
  Object* row = object();
  cons_name_text = row->Find("name");
  creator_name_text = row->Find("creator");
  date_creation_text = row->Find("date");
  ico = row->Find("ico");
  rating_text = row->Find("rating/back/r");
  pluse_button = row->Find("rating/+");
  minuse_button = row->Find("rating/-");
  // The data must be stored before CheckButtons runs, because that reads the vote from
  // button_data; later requests take their id and icon from it too.
  button_data = data;
  SetUiText(cons_name_text.Get(), data.cons_name);
  SetUiText(creator_name_text.Get(), data.creator_name);
  SetUiText(date_creation_text.Get(), data.date_cretion);
  SetUiImage(ico.Get(), TextureFromImage(data.ico));
  SetUiText(rating_text.Get(), std::to_string(data.rating));
  CheckButtons();
#ifdef BRICKMOOR_WORKSHOP_DEVELOPER
  if (Object* remove = row->Find("remove")) remove->SetActive(true);
#endif
}

void database_construction_button::CheckButtons() {
  const int v = button_data.vote;
  // The sign alone decides the colours, and a vote of 0 leaves both buttons white.
  SetUiImageColor(pluse_button.Get(), v > 0 ? kVotedUp : kNoVote);
  SetUiImageColor(minuse_button.Get(), v < 0 ? kVotedDown : kNoVote);
}

void database_construction_button::RatingChange(int v) {
  // The row does not change itself here. The screens decide whether the vote counts and call
  // ChangeRating with the resulting amount, so a repeated vote leaves the row as it was.
  if (workshop_screens* s = cons.Get()) s->DBConstructionRatingChange(button_data.id, v, this);
}

void database_construction_button::ChangeRating(int a) {
  button_data.rating += a;
  SetUiText(rating_text.Get(), std::to_string(button_data.rating));
  // The amount may be 2 or -2 after a changed vote; CheckButtons looks at its sign only, so the
  // right button still lights up.
  button_data.vote = a;
  CheckButtons();
}

void database_construction_button::DownloadCreation() {
  if (workshop_screens* s = cons.Get()) s->DownloadConstruction(button_data.id);
}

void database_construction_button::ShareCreation() {
  // The icon already loaded for the row is passed along, so sharing needs no second fetch of it.
  if (workshop_screens* s = cons.Get()) s->ShareCreationFromBase(button_data.id, button_data.ico);
}

void database_construction_button::RemoveCration() {
#ifdef BRICKMOOR_WORKSHOP_DEVELOPER
  if (workshop_screens* s = cons.Get()) s->RemoveDBCreation(button_data.id);
  // The row goes at once without waiting for the service's answer, and last, because the request
  // above still needs its data.
  scene()->Destroy(object());
#endif
}

BM_REGISTER(workshop_screens) {
  // The quoted names are how operations are looked up as text, so their spelling is part of the
  // interface: renaming a method is harmless, renaming its string is not.
  RegisterComponent<workshop_screens>("workshop_screens")
      .Operation("StartSendCreation", &workshop_screens::StartSendCreation)
      .Operation("SetUserName", &workshop_screens::SetUserName)
      .Operation("SetCreationName", &workshop_screens::SetCreationName)
      .Operation("SendCreation", &workshop_screens::SendCreation)
      .Operation("SendCreationCansel", &workshop_screens::SendCreationCansel)
      .Operation("GetBaseCreations", &workshop_screens::GetBaseCreations)
      .Operation("CreationsListNextPage", &workshop_screens::CreationsListNextPage)
      .Operation("CreatinsListPrevPage", &workshop_screens::CreatinsListPrevPage)
      .Operation("SortDatabase", &workshop_screens::SortDatabase)
      .Operation("CloseBaseCreations", &workshop_screens::CloseBaseCreations)
      .Operation("LeaveWorkshop", &workshop_screens::LeaveWorkshop)
      .Operation("OpenSerch", &workshop_screens::OpenSerch)
      .Operation("SerchFind", &workshop_screens::SerchFind)
      .Operation("SerchQueryEmptyClose", &workshop_screens::SerchQueryEmptyClose)
      .Operation("SerchShowResults", &workshop_screens::SerchShowResults)
      .Operation("SerchCancel", &workshop_screens::SerchCancel)
      .Operation("SerchClear", &workshop_screens::SerchClear)
      .Operation("ShareCreation", &workshop_screens::ShareCreation)
      .Operation("ShareComplete", &workshop_screens::ShareComplete)
      .Operation("CloseShareWindow", &workshop_screens::CloseShareWindow)
      .Operation("LoadCreationFromID", &workshop_screens::LoadCreationFromID)
      .Operation("CanselLoadFromID", &workshop_screens::CanselLoadFromID);
  // Rows get their own set of operations, because a click on one must act on that row's
  // button_data.
  RegisterComponent<database_construction_button>("database_construction_button")
      .Operation("VotePlus", &database_construction_button::VotePlus)
      .Operation("VoteMinus", &database_construction_button::VoteMinus)
      .Operation("DownloadCreation", &database_construction_button::DownloadCreation)
      .Operation("ShareCreation", &database_construction_button::ShareCreation)
      .Operation("RemoveCration", &database_construction_button::RemoveCration);
}

}  // namespace bm
