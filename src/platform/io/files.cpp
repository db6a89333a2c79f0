#include "platform/io/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/io/log.h"

namespace bm::io {

namespace fs = std::filesystem;

namespace {
fs::path& DataFolderSlot() {
  static fs::path folder;
  return folder;
}
fs::path& AssetsFolderSlot() {
  static fs::path folder;
  return folder;
}
std::function<bool(std::string_view, const fs::path&)>& FaultHook() {
  static std::function<bool(std::string_view, const fs::path&)> hook;
  return hook;
}
bool StepAllowed(std::string_view step, const fs::path& path) {
  auto& hook = FaultHook();
  return !hook || hook(step, path);
}
}  // namespace

fs::path DefaultDataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "Brickmoor";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/Brickmoor";
  return fs::current_path() / "Brickmoor-data";
}

fs::path DataFolder() {
  fs::path& f = DataFolderSlot();
  if (f.empty()) SetDataFolder(DefaultDataFolder());
  return f;
}

void SetDataFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  fs::path abs = fs::absolute(folder, ec);
  DataFolderSlot() = ec ? folder : abs;
}

fs::path AssetsFolder() {
  fs::path& f = AssetsFolderSlot();
  if (!f.empty()) return f;
  if (const char* env = std::getenv("BRICKMOOR_ASSETS"); env && *env) return f = env;
  std::error_code ec;
  if (fs::is_directory("assets/scenes", ec)) return f = fs::absolute("assets");
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  for (fs::path p = exe.parent_path(); !ec && !p.empty() && p != p.root_path(); p = p.parent_path())
    if (fs::is_directory(p / "assets/scenes", ec)) return f = p / "assets";
#ifdef BRICKMOOR_SOURCE_DIR
  return f = fs::path(BRICKMOOR_SOURCE_DIR) / "assets";
#else
  return f = "assets";
#endif
}

void SetAssetsFolder(const fs::path& folder) { AssetsFolderSlot() = folder; }

bool WriteFileAtomic(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  std::string tmpl = path.string() + ".tmp-XXXXXX";
  int fd = mkstemp(tmpl.data());
  if (fd < 0) {
    Log("cannot write " + path.string() + ": " + std::strerror(errno));
    return false;
  }
  auto fail = [&](const char* what) {
    int err = errno;
    Log("cannot write " + path.string() + " (" + what + "): " + (err ? std::strerror(err) : "failed"));
    close(fd);
    unlink(tmpl.c_str());
    return false;
  };
  size_t done = 0;
  size_t limit = bytes.size();
  if (!StepAllowed("write", path)) limit = bytes.size() / 2;  // a write cut short half-way
  while (done < limit) {
    ssize_t n = write(fd, bytes.data() + done, limit - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write");
    }
    done += static_cast<size_t>(n);
  }
  errno = 0;
  if (done < bytes.size()) return fail("write");
  if (!StepAllowed("flush", path) || fsync(fd) != 0) return fail("flush");
  if (close(fd) != 0) {
    fd = -1;
    Log("cannot write " + path.string() + " (close): " + std::strerror(errno));
    unlink(tmpl.c_str());
    return false;
  }
  if (!StepAllowed("rename", path) || rename(tmpl.c_str(), path.c_str()) != 0) {
    Log("cannot write " + path.string() + " (rename): " + (errno ? std::strerror(errno) : "failed"));
    unlink(tmpl.c_str());
    return false;
  }
  // Make the rename itself durable.
  fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

std::optional<fs::path> KeepAside(const fs::path& path) {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::gmtime(&now));
  fs::path target = path.string() + ".broken-" + stamp;
  std::error_code ec;
  for (int i = 1; fs::exists(target, ec); ++i) target = path.string() + ".broken-" + stamp + "-" + std::to_string(i);
  fs::rename(path, target, ec);
  if (ec) {
    Log("cannot move " + path.string() + " aside: " + ec.message());
    return std::nullopt;
  }
  Log("kept unreadable " + path.string() + " aside as " + target.string());
  return target;
}

void SetWriteFaultHook(std::function<bool(std::string_view, const fs::path&)> hook) { FaultHook() = std::move(hook); }

}  // namespace bm::io
