// The system services of a page: web addresses open in a new tab; there are no processes to start.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <spawn.h>

#include <cerrno>

#include "platform/app/system.h"
#include "platform/web/web_fs.h"

// The browser's C library has no processes; the desktop's launcher path reports it cannot run.
extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                            char* const[], char* const[]) {
  return ENOSYS;
}

namespace bm::web {

void UsePageServices() {
  // OpenUrl lets only http(s) addresses through before the hook; the page opens them without access to
  // the game's page (noopener).
  OpenUrlHook() = [](const std::string& url) {
    EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, url.c_str());
    return true;
  };
}

}  // namespace bm::web
#endif
