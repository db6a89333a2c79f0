// The game executable: windowed by default, or headless (--headless) for a fixed number of frames or
// seconds at a fixed frame time.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/app.h"
#include "platform/app/launcher.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "workshop/dlink_manager.h"

int main(int argc, char** argv) {
  // A construction's link (brickmoor://construction/ID) may come as a plain argument, as the desktop
  // passes it when the link is opened.
  std::string link;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::string_view(argv[i]).rfind("brickmoor://", 0) == 0) link = argv[i];
    else args.push_back(argv[i]);
  }
  argc = int(args.size());
  argv = args.data();
  bm::LaunchOptions options;
  std::string error;
  if (!bm::ParseLaunchOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "brickmoor: %s\n%s", error.c_str(), bm::LaunchUsage());
    return 2;
  }
  if (options.help) {
    std::fputs(bm::LaunchUsage(), stdout);
    return 0;
  }
  if (!link.empty()) {
    // A game already running from the same data folder takes the link instead of a second game.
    const auto folder =
        options.data_dir.empty() ? bm::io::DefaultDataFolder() : std::filesystem::path(options.data_dir);
    if (!options.headless && bm::HandOverToRunningGame(folder.string(), link)) {
      std::printf("brickmoor: the link went to the game already running\n");
      return 0;
    }
    bm::PostLaunchLink(link);
  }
  return bm::RunGame(options);
}
