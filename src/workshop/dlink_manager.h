#pragma once
// dlink_manager: share links of published constructions. Sharing asks the workshop's short-link
// service for a short link to "<link_base>/<id>", writes the icon as "temp.jpg" in the data folder and
// opens the share sheet. Receiving: a link that opened the game (its command line, or a second start
// handing it over through the link inbox) shows the link window of the construction; only the first
// link of a run is handled.

#include <memory>
#include <string>
#include <vector>

#include "platform/io/image.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace bm {

class database;
class WorkshopApi;
class workshop_screens;

class dlink_manager : public Component {
 public:
  dlink_manager();
  ~dlink_manager() override;

  Handle<database> db;
  bool link_opened = false;
  Handle<workshop_screens> cons;

  // The game's link service.
  std::string link_base = "brickmoor://construction";
  std::string link_domain_prefix;  ///< empty: the workshop's own address
  std::string package_identifier = "org.brickmoor.game";
  std::string fallback_link_key = "store";  ///< key of the store page in assets/config/links.json

  void Start() override;
  void OnDestroy() override;

  void Init();
  void CreateLink(const std::string& id, const Image& icon);
  /// A link that opened the game (a "brickmoor://" or "http(s)://" address whose path is "/" and the id).
  void OnDynamicLink(const std::string& link);

  /// The long link of a construction.
  std::string LongLink(const std::string& id) const;
  /// "temp.jpg" in the data folder.
  static std::string SharedPicturePath();

 private:
  void TakeInbox();
  WorkshopApi* Api();
  bool started_ = false;
  std::unique_ptr<WorkshopApi> api_;
};

/// The construction id a link carries: its path without the leading "/". Empty when the link is not
/// one of ours or the id is malformed (empty, holding a "/", or any character but letters and digits).
std::string ConstructionIdFromLink(const std::string& link);

/// Links waiting for the game: the command line's, and those a second start hands over. Thread-safe.
void PostLaunchLink(const std::string& link);
/// Takes the waiting links (oldest first).
std::vector<std::string> TakeLaunchLinks();

/// The single-instance check, on the socket "link.sock" in the data folder. HandOverToRunningGame
/// gives `link` to a game already running from that folder (true: it took it). ListenForLinks starts
/// taking links from later starts (until StopListeningForLinks); false if the socket cannot be bound.
bool HandOverToRunningGame(const std::string& data_folder, const std::string& link);
bool ListenForLinks(const std::string& data_folder);
void StopListeningForLinks();

}  // namespace bm
