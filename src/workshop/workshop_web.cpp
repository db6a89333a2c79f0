// The workshop's parts that need a socket, in the browser build, where a page has none of its own.
// The workshop is the address the page was opened with (index.html?workshop=ADDRESS, handed on as
// --workshop) or the setting "WorkshopServer"; with neither, every request fails and the screens show
// the connection error. A page is one game: no later start hands it a link.
#ifdef __EMSCRIPTEN__
#include <utility>
#include <vector>

#include "platform/app/launcher.h"
#include "platform/io/settings.h"
#include "platform/scene/registry.h"
#include "workshop/database.h"
#include "workshop/dlink_manager.h"

namespace bm {

std::string& WorkshopAddressFromCommandLine() {
  static std::string address;
  return address;
}

const std::string& EmbeddedWorkshopAdminKey() {
  static const std::string none;
  return none;
}

std::string ResolveWorkshopAddress(std::string& error) {
  if (!WorkshopAddressFromCommandLine().empty()) return WorkshopAddressFromCommandLine();
  std::string configured = Settings::Get().GetString("WorkshopServer");
  if (configured.empty()) {
    error = "this build serves no workshop of its own: open the page with ?workshop=ADDRESS or set WorkshopServer";
  }
  return configured;
}

namespace {
std::vector<std::string>& Inbox() {
  static std::vector<std::string> links;
  return links;
}
}  // namespace

void PostLaunchLink(const std::string& link) { Inbox().push_back(link); }
std::vector<std::string> TakeLaunchLinks() { return std::exchange(Inbox(), {}); }
bool HandOverToRunningGame(const std::string&, const std::string&) { return false; }
bool ListenForLinks(const std::string&) { return false; }
void StopListeningForLinks() {}

BM_REGISTER(workshop_address) {
  LaunchHooks().push_back([](const LaunchOptions& o) {
    if (!o.workshop.empty()) WorkshopAddressFromCommandLine() = o.workshop;
  });
}

}  // namespace bm
#endif
