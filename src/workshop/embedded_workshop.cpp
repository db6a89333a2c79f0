// Where the workshop is: the --workshop address, the setting "WorkshopServer", or a workshop server
// started in this process on a loopback port with its SQLite file in the data folder, so that the
// workshop works on a machine with no network.

#include <mutex>

#include "platform/app/launcher.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/io/settings.h"
#include "platform/scene/registry.h"
#include "storage/ids.h"
#include "workshop/database.h"
#include "workshop_server.h"

namespace bm {

namespace {

struct Embedded {
  std::mutex mutex;
  std::unique_ptr<server::WorkshopServer> server;
  std::string url;
  std::string admin_key;
};

Embedded& TheEmbedded() {
  static Embedded e;
  return e;
}

}  // namespace

std::string& WorkshopAddressFromCommandLine() {
  static std::string address;
  return address;
}

const std::string& EmbeddedWorkshopAdminKey() { return TheEmbedded().admin_key; }

std::string ResolveWorkshopAddress(std::string& error) {
  if (!WorkshopAddressFromCommandLine().empty()) return WorkshopAddressFromCommandLine();
  std::string configured = Settings::Get().GetString("WorkshopServer");
  if (!configured.empty()) return configured;
  Embedded& e = TheEmbedded();
  std::lock_guard lock(e.mutex);
  if (e.server) return e.url;
  server::ServerOptions options;
  options.database = (io::DataFolder() / "workshop.sqlite").string();
  options.threads = 4;
  options.rate_per_second = 0;  // only this game talks to it
#ifdef BRICKMOOR_WORKSHOP_DEVELOPER
  // A developer build may remove constructions from its own workshop; the key lives for this run only.
  e.admin_key = RandomId(32);
  options.admin_key = e.admin_key;
#endif
  options.log = [](std::string_view line) {
    if (line.find("\"error\"") != std::string_view::npos) Log("workshop server: " + std::string(line));
  };
  auto started = std::make_unique<server::WorkshopServer>(options);
  if (!started->Start(error)) return "";
  e.url = started->url();
  e.server = std::move(started);
  Log("workshop: no workshop address configured; serving " + options.database + " at " + e.url);
  return e.url;
}

BM_REGISTER(workshop_address) {
  LaunchHooks().push_back([](const LaunchOptions& o) {
    if (!o.workshop.empty()) WorkshopAddressFromCommandLine() = o.workshop;
  });
}

}  // namespace bm
