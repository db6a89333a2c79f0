#ifdef __EMSCRIPTEN__
#include "platform/web/web_fs.h"

#include <emscripten.h>

#include <string_view>

#include "platform/io/files.h"

namespace bm::web {

void FlushDataFolderSoon() {
  // One write-back at a time: a request while one runs makes one more after it.
  // clang-format off
  EM_ASM({
    var f = Module.brickmoorFlush || (Module.brickmoorFlush = {queued : false, busy : false, again : false});
    if (f.queued) return;
    f.queued = true;
    setTimeout(function run() {
      f.queued = false;
      if (f.busy) {
        f.again = true;
        return;
      }
      f.busy = true;
      FS.syncfs(false, function(err) {
        f.busy = false;
        if (err) console.error('brickmoor: saving the data folder to IndexedDB failed: ' + err);
        if (Module.onDataFlushed) Module.onDataFlushed(!err);
        if (f.again) {
          f.again = false;
          f.queued = true;
          setTimeout(run, 0);
        }
      });
    }, 0);
  });
  // clang-format on
}

void KeepDataFolder() {
  // An atomic write's rename is its last step: the file is whole once the current call returns, so the
  // write-back queued here (it runs after the call) sees it.
  io::SetWriteFaultHook([](std::string_view step, const std::filesystem::path&) {
    if (step == "rename") FlushDataFolderSoon();
    return true;
  });
  // clang-format off
  EM_ASM({
    document.addEventListener('visibilitychange', function() {
      if (document.visibilityState === 'hidden') Module.ccall('brickmoor_flush_data', null, [], []);
    });
    setInterval(function() { Module.ccall('brickmoor_flush_data', null, [], []); }, 5000);
  });
  // clang-format on
}

}  // namespace bm::web

extern "C" EMSCRIPTEN_KEEPALIVE void brickmoor_flush_data() { bm::web::FlushDataFolderSoon(); }
#endif
