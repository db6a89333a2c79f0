// The workshop service: listing, paging with one icon at a time, sorting, searching and voting.
// Publishing, downloading, look-ups and the developer functions are in database_transfer.cpp.

#include "workshop/database.h"

#include <cstdlib>

#include "platform/app/scheduler.h"
#include "platform/input/input.h"
#include "platform/io/log.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "storage/cloud_save.h"
#include "storage/stream.h"
#include "workshop/workshop_api.h"

namespace bm {

namespace {

// Reports go nowhere while no controller is on the object.
WorkshopResults& Nobody() {
  static WorkshopResults none;
  return none;
}

Image GreyPlaceholder() {
  Image image(500, 300);
  std::fill(image.pixels.begin(), image.pixels.end(), uint8_t(96));
  return image;
}

}  // namespace

database::database()
    : serch_list(std::make_shared<std::vector<CreationInfo>>()),
      creationInfos_list(std::make_shared<std::vector<CreationInfo>>()) {}

database::~database() = default;

void database::Awake() {
  cs = object()->GetComponent<cloud_save>();
  if (!cons) cons = object()->GetComponent<WorkshopResults>();
  if (cs) user_id = cs->user_id();
}

void database::Start() {
  if (!api_) {
    std::string why;
    std::string address = ResolveWorkshopAddress(why);
    if (address.empty()) {
      Log("database: the workshop is not available (" + why + "); every request will fail");
      return;
    }
    Connect(address);
  }
  Scheduler::Current().After(
      1.0f, [this] { Log("database: connected to the workshop at " + address()); }, this);
}

void database::Connect(const std::string& base_url) {
  api_ = std::make_unique<WorkshopApi>(base_url, Scheduler::Current());
  // Developer builds remove with the operator's key of a shared workshop (from the environment, never
  // stored) or with the key of the workshop served in this process.
  const char* env = std::getenv("BRICKMOOR_WORKSHOP_ADMIN_KEY");
  admin_key_ = env && *env ? env : EmbeddedWorkshopAdminKey();
}

std::string database::address() const { return api_ ? api_->base_url() : ""; }

void database::OnDestroy() {
  api_.reset();  // answers still underway are dropped
}

void database::Update(float) {
#ifdef BRICKMOOR_WORKSHOP_DEVELOPER
  if (!cleared && Input::GetKey(KeyCode::LeftShift) && Input::GetKeyDown(KeyCode::D)) StartCleanUp();
#endif
}

WorkshopResults& database::results() { return cons ? *cons : Nobody(); }

void database::GetDataBaseCreations() {
  if (!list().empty()) {
    results().LoadConstrucionsReady();
    return;
  }
  error = true;
  Scheduler::Current().After(
      kListTimeout,
      [this] {
        if (error) results().DatabaseWork();
      },
      this);
  if (!api_) return;  // no connection: the timer reports it
  api_->Query("rating", [this](bool ok, WorkshopApi::Entries entries) {
    if (!ok) {
      Log("database: the list query failed");
      return;  // the timer reports it
    }
    for (auto& [key, info] : entries) {
      info.creation_id = key;
      list().push_back(std::move(info));
    }
    error = false;
    GetIcosForCreations();
  });
}

void database::GetIcosForCreations() {
  ico_index = 0;
  if (page_index < 0 || page_index >= int(list().size())) {
    PagePainted();  // an empty list (or a page past its end) shows no rows
    return;
  }
  FetchIco();
}

void database::FetchIco() {
  if (page_index + ico_index >= int(list().size())) {
    ico_index = 0;
    PagePainted();
    return;
  }
  const CreationInfo& entry = list()[page_index + ico_index];
  const int generation = generation_;
  api_->Download(entry.creation_id, "jpg", [this, generation](bool ok, std::string bytes, std::string why) {
    // A page left (paged, sorted, searched) while its icons came in is not painted.
    if (generation != generation_) return;
    Image icon;
    std::string decode_error;
    if (!ok || !DecodeJpeg(bytes, icon, decode_error)) {
      if (!ok) Log("database: icon download failed: " + why);
      if (no_ico_sprite.pixels.empty()) no_ico_sprite = GreyPlaceholder();  // made when first wanted
      icon = no_ico_sprite;
    }
    creations_icos.push_back(std::move(icon));
    ++ico_index;
    if (ico_index >= max_page_length || page_index + ico_index >= int(list().size())) {
      ico_index = 0;
      PagePainted();
    } else {
      FetchIco();
    }
  });
}

void database::PagePainted() {
  results().LoadConstrucionsReady();
  results().PaintDBConstructionsList(creations_icos, list(), page_index);
  CheckNavigationButtons();
}

void database::CheckNavigationButtons() {
  results().CheckNavButtons(true, page_index + max_page_length < int(list().size()));
  if (page_index > 0) {
    results().CheckNavButtons(false, true);
  } else {
    page_index = 0;
    results().CheckNavButtons(false, false);
  }
}

void database::TurnPage(int by) {
  ++generation_;
  creations_icos.clear();
  page_index += by;
  CheckNavigationButtons();
  if (api_) GetIcosForCreations();
}

void database::NextPage() { TurnPage(max_page_length); }

void database::PrevPage() { TurnPage(-max_page_length); }

void database::SortBase(BaseSortType t) {
  if (t != BaseSortType::data && t != BaseSortType::rating) return;
  auto key = [t](const CreationInfo& c) { return t == BaseSortType::data ? c.date_creation : c.rating; };
  auto& l = list();
  // The exchange sort the list has always had: its order among equal keys is part of what players see.
  for (size_t i = 0; i < l.size(); ++i) {
    for (size_t j = i + 1; j < l.size(); ++j) {
      if (key(l[i]) < key(l[j])) std::swap(l[i], l[j]);
    }
  }
  page_index = 0;
  TurnPage(0);
}

void database::SerchFromBase(const std::string& query) {
  serch_list = std::make_shared<std::vector<CreationInfo>>();
  for (const CreationInfo& c : list()) {
    const bool in_name = !c.name.empty() && c.name.find(query) != std::string::npos;
    const bool in_creator = !c.creator_name.empty() && c.creator_name.find(query) != std::string::npos;
    if (in_name || in_creator) serch_list->push_back(c);
  }
  results().SerchResultsCount(int(serch_list->size()));
}

void database::SerchShowReslts() {
  creationInfos_list = serch_list;  // the same list: dropping the search empties what is browsed
  page_index = 0;
  TurnPage(0);
}

void database::CanselSerch() {
  ++generation_;  // the browsed list may be this one: icons still coming for it are dropped
  serch_list->clear();
}

void database::ClearSerch() {
  ++generation_;
  creations_icos.clear();
  page_index = 0;
  CanselSerch();
  list().clear();
}

void database::SetConstructionVote(Vote v) {
  if (!api_) {
    Log("database: vote not sent: no connection to the workshop");
    return;
  }
  api_->Increment(v.id.str(), user_id, v.vote, [id = v.id.str()](bool ok, std::string why) {
    if (!ok) Log("database: vote on " + id + " failed: " + why);
  });
}

BM_REGISTER(workshop_database) {
  RegisterComponent<database>("database")
      .Field("max_page_length", &database::max_page_length)
      .Operation("GetDataBaseCreations", &database::GetDataBaseCreations)
      .Operation("NextPage", &database::NextPage)
      .Operation("PrevPage", &database::PrevPage)
      .Operation("SerchShowReslts", &database::SerchShowReslts)
      .Operation("CanselSerch", &database::CanselSerch)
      .Operation("ClearSerch", &database::ClearSerch)
      .Operation("GetCreationFromID", &database::GetCreationFromID);
}

}  // namespace bm
