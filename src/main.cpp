// The game executable: windowed by default, or headless (--headless) for a fixed number of frames or
// seconds at a fixed frame time.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/app/app.h"
#include "platform/app/launcher.h"
#include "platform/io/files.h"
#include "platform/io/log.h"

int main(int argc, char** argv) {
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
  return bm::RunGame(options);
}
