/*
 * Turns published constructions into links to share, and received links back into constructions to
 * show. Init finds the database and the screens and starts a check of the link inbox that repeats
 * each frame; a waiting link goes through OnDynamicLink and ConstructionIdFromLink to
 * database::LoadFromID. In the other direction CreateLink gets a short link through the client
 * kept by Api, then writes the picture and opens the share sheet. Both directions rely on the
 * handles db and cons, so Init has to run first unless these were set beforehand.
 */
#include "workshop/dlink_manager.h"

#include "workshop/workshop_api.h"

#include "platform/app/links.h"
#include "platform/app/scheduler.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "workshop/database.h"
#include "workshop/workshop_api.h"
#include "workshop/workshop_screens.h"

namespace bm {

namespace {

constexpr float kShareDelay = 0.1f;
constexpr int kSharedPictureQuality = 100;

// Spelled out as ASCII ranges, so the result does not depend on the locale and a negative char is
// simply refused.
bool IdCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The path of an address: what follows "scheme://host", without query or fragment.
std::string PathOf(const std::string& link) {
  size_t scheme = link.find("://");
  if (scheme == std::string::npos) return "";
  size_t path = link.find('/', scheme + 3);
  if (path == std::string::npos) return "";
  size_t end = link.find_first_of("?#", path);
  return link.substr(path, end == std::string::npos ? std::string::npos : end - path);
}

}  // namespace

std::string ConstructionIdFromLink(const std::string& link) {
  // rfind with position 0 can match only at the very start, so this is a prefix test, and it is
  // case-sensitive.
  const bool ours =
      link.rfind("brickmoor://", 0) == 0 || link.rfind("http://", 0) == 0 || link.rfind("https://", 0) == 0;
  if (!ours) return "";
  std::string id = PathOf(link);
  if (id.empty() || id[0] != '/') return "";
  id.erase(0, 1);
  // The id reaches the workshop's addresses: only the letters and digits ids are made of pass.
  if (id.empty() || id.size() > 64) return "";
  for (char c : id)
    if (!IdCharacter(c)) return "";
  return id;
}

dlink_manager::dlink_manager() = default;
dlink_manager::~dlink_manager() = default;

void dlink_manager::Start() { Init(); }

void dlink_manager::OnDestroy() {
  // Makes a TakeInbox call that is still scheduled return without scheduling the next one.
  started_ = false;
  api_.reset();
}

void dlink_manager::Init() {
  if (!db) db = GetComponent<database>();
  if (!cons) cons = GetComponent<workshop_screens>();
  // A repeated Init may still fill in a missing handle, but must not start a second TakeInbox
  // chain beside the first.
  if (started_) return;
  started_ = true;
  TakeInbox();
}

// Links arrive from the command line and from later starts; each frame collects them.
void dlink_manager::TakeInbox() {
  if (!started_) return;
  for (const std::string& link : TakeLaunchLinks()) OnDynamicLink(link);
  // Scheduled again even when no link was waiting, since a later start can post one at any time.
  Scheduler::Current().NextFrame([this] { TakeInbox(); }, this);
}

std::string dlink_manager::LongLink(const std::string& id) const { return link_base + "/" + id; }

std::string dlink_manager::SharedPicturePath() { return (io::DataFolder() / "temp.jpg").string(); }

// The short-link service is the workshop's: its own client on the service's address.
WorkshopApi* dlink_manager::Api() {
  database* d = db.Get();
  const std::string address = d ? d->address() : "";
  if (address.empty()) return nullptr;
  // The client is kept between calls and replaced when the database's address changes. api_ owns
  // it, so callers should not hold the pointer across such a change or OnDestroy.
  if (!api_ || api_->base_url() != address) api_ = std::make_unique<WorkshopApi>(address, Scheduler::Current());
  return api_.get();
}

void dlink_manager::CreateLink(const std::string& id, const Image& icon) {
  WorkshopApi* api = Api();
  // The reply and the delayed calls may run after this component is gone, so they go through the
  // handle and check it instead of using `this`.
  Handle<dlink_manager> self = this;
  // The ending for both failure cases: the screen is told that sharing is over, and no share sheet
  // opens.
  auto done_later = [self] {
    Scheduler::Current().After(kShareDelay, [self] {
      if (dlink_manager* m = self.Get())
        if (workshop_screens* s = m->cons.Get()) s->ShareComplete();
    });
  };
  if (!api) {
    Log("dlink_manager: no short link: no connection to the workshop");
    done_later();
    return;
  }
  // The request the short-link service takes: the long link, and what a device without the game is
  // sent to. The workshop's service keeps the long link and answers with its own short path.
  const std::string long_link = LongLink(id);
  Log("dlink_manager: short link for " + long_link + " (prefix " +
      (link_domain_prefix.empty() ? api->base_url() : link_domain_prefix) + ", package " + package_identifier +
      ", fallback " + ConfiguredLink(fallback_link_key) + ")");
  api->ShortLink(long_link, [self, icon, done_later](bool ok, std::string link, std::string why) {
    if (!ok) {
      Log("dlink_manager: the short link failed: " + why);
      done_later();
      return;
    }
    Scheduler::Current().After(kShareDelay, [self, icon, link] {
      dlink_manager* m = self.Get();
      workshop_screens* s = m ? m->cons.Get() : nullptr;
      if (!s) return;
      s->ShareComplete();
      std::string jpeg, error;
      const std::string picture = SharedPicturePath();
      // A picture that cannot be encoded or written is only logged, and the sheet still opens with
      // the link. WriteFileAtomic is not given `error`, so a failed write may be logged without a
      // reason.
      if (!EncodeJpeg(icon, kSharedPictureQuality, jpeg, error) || !io::WriteFileAtomic(picture, jpeg)) {
        Log("dlink_manager: " + picture + " not written" + (error.empty() ? "" : ": " + error));
      }
      s->ShowShareSheet(link, picture);
    });
  });
}

void dlink_manager::OnDynamicLink(const std::string& link) {
  if (link_opened) {
    Log("dlink_manager: a link was already opened in this run; " + link + " ignored");
    return;
  }
  // Set before the link is examined, so a malformed link also uses up the run's one opening.
  link_opened = true;
  workshop_screens* s = cons.Get();
  if (!s) return;
  // Has to come before LoadFromID, which reports DynamicLinkInfoLoadedEnd(true) before it even
  // returns when the workshop is not connected.
  s->AwalableDynamicLick();
  const std::string id = ConstructionIdFromLink(link);
  database* d = db.Get();
  if (id.empty() || !d) {
    Log("dlink_manager: " + link + " names no construction");
    s->DynamicLinkInfoLoadedEnd(true);
    return;
  }
  d->LoadFromID(id);
}

BM_REGISTER(workshop_dlink_manager) {
  RegisterComponent<dlink_manager>("dlink_manager")
      .Field("link_opened", &dlink_manager::link_opened)
      .Field("link_base", &dlink_manager::link_base)
      .Field("link_domain_prefix", &dlink_manager::link_domain_prefix)
      .Field("package_identifier", &dlink_manager::package_identifier)
      .Field("fallback_link_key", &dlink_manager::fallback_link_key)
      .Operation("Init", &dlink_manager::Init);
}

}  // namespace bm
