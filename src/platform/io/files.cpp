/*
 * Reads and writes the game's files and finds its data and assets folders. Both folders are
 * resolved on first use, unless set beforehand, and kept in function statics. A write goes to a
 * temporary file beside the target, is flushed, and is then renamed over it, so the target holds
 * either its old content or the whole new one. Temporaries left by interrupted writes are swept
 * when the data folder is set. Reads are bounded by a size limit.
 */
#include "platform/io/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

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
// With no hook each step goes ahead; a hook that returns false stands in for a failure of that
// step, so the cleanup can be tried out.
bool StepAllowed(std::string_view step, const fs::path& path) {
  auto& hook = FaultHook();
  return !hook || hook(step, path);
}
}  // namespace

// An environment variable that is set but empty counts as unset.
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
  // Kept absolute so that a later change of working directory does not move the data folder.
  DataFolderSlot() = ec ? folder : abs;
  if (int removed = RemoveStaleTemporaries(DataFolderSlot()))
    Log("removed " + std::to_string(removed) + " temporary files left by interrupted writes");
}

fs::path AssetsFolder() {
  // The first answer is stored, so a later change of BRICKMOOR_ASSETS has no effect.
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
  fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // The folders made for this file, deepest first; a failed write takes them away again, so that it
  // leaves no empty save folder behind.
  std::vector<fs::path> made;
  // If only a exists, writing a/b/c/file collects a/b/c and then a/b; removing in that order lets
  // each folder be empty when its turn comes.
  for (fs::path p = dir; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    made.push_back(p);
    if (p == p.parent_path()) break;
  }
  fs::create_directories(dir, ec);
  auto remove_made = [&] {
    std::error_code ignored;
    for (const fs::path& p : made) fs::remove(p, ignored);  // only empty folders go
  };
  // A short name of its own beside the target: the target's name may be as long as names can be.
  std::string tmpl = (dir / ".bm-XXXXXX.tmp").string();
  // The 4 is the length of ".tmp", the part after the X's that mkstemps leaves alone; it writes
  // the chosen name back into tmpl. IsTemporaryName matches this pattern, so both have to change
  // together.
  int fd = mkstemps(tmpl.data(), 4);
  if (fd < 0) {
    Log("cannot write " + path.string() + ": " + std::strerror(errno));
    remove_made();
    return false;
  }
  auto fail = [&](const char* what, int err) {
    Log("cannot write " + path.string() + " (" + what + "): " + (err ? std::strerror(err) : "failed"));
    if (fd >= 0) close(fd);
    unlink(tmpl.c_str());
    remove_made();
    return false;
  };
  size_t done = 0;
  size_t limit = bytes.size();
  if (!StepAllowed("write", path)) limit = bytes.size() / 2;  // a write cut short half-way
  while (done < limit) {
    ssize_t n = write(fd, bytes.data() + done, limit - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write", errno);
    }
    done += static_cast<size_t>(n);
  }
  if (done < bytes.size()) return fail("write", 0);
  if (!StepAllowed("flush", path)) return fail("flush", 0);
  // The data has to be on disk before the rename; otherwise a crash could leave the target's name
  // on an empty or partial file.
  if (fsync(fd) != 0) return fail("flush", errno);
  int closed = close(fd);
  // Cleared before the result is checked, so that fail does not close the descriptor a second
  // time.
  fd = -1;
  if (closed != 0) return fail("close", errno);
  if (!StepAllowed("rename", path)) return fail("rename", 0);
  if (rename(tmpl.c_str(), path.c_str()) != 0) return fail("rename", errno);
  // Make the rename itself durable.
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

std::optional<std::string> ReadFile(const fs::path& path, std::size_t max_bytes) {
  // Opened without blocking, so that a FIFO in the place of a file cannot hold the game.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Log("not reading " + path.string() + ": not a regular file");
    close(fd);
    return std::nullopt;
  }
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    Log("not reading " + path.string() + ": " + std::to_string(st.st_size) + " bytes, more than the " +
        std::to_string(max_bytes) + " allowed");
    close(fd);
    return std::nullopt;
  }
  std::string out;
  out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  for (;;) {
    if (done > max_bytes) break;  // grew while being read
    // Once the buffer is full, the read that finds the end goes to a small buffer beside it, so that a
    // file that kept its size is not given twice the memory it needs; a file that grew gets more room.
    char probe[4096];
    // A 100-byte file fills out in one read, then the probe returns 0 and the loop ends. If the
    // probe brings 20 more bytes, out becomes 120 long, is grown to 4096, and reading goes on at
    // 120. The append lands in the right place only because done equals out.size() here.
    bool full = done == out.size();
    ssize_t n = full ? read(fd, probe, sizeof probe) : read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Log("cannot read " + path.string() + ": " + std::strerror(errno));
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    if (full) {
      out.append(probe, static_cast<std::size_t>(n));
      out.resize(std::max<std::size_t>(out.size() * 2, 4096));
    }
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  if (done > max_bytes) {
    Log("not reading " + path.string() + ": it grew past the " + std::to_string(max_bytes) + " bytes allowed");
    return std::nullopt;
  }
  out.resize(done);
  return out;
}

namespace {
/// ".bm-XXXXXX.tmp" of WriteFileAtomic, or "NAME.tmp-XXXXXX" of the game's earlier versions.
bool IsTemporaryName(const std::string& name) {
  // 4 + 6 + 4 = 14 characters, with ".tmp" starting at index 10.
  if (name.size() == 14 && name.rfind(".bm-", 0) == 0 && name.compare(10, 4, ".tmp") == 0) return true;
  return name.size() > 11 && name.compare(name.size() - 11, 5, ".tmp-") == 0;
}
}  // namespace

// min_age spares a temporary that another running copy may still be writing. A missing folder sets
// ec, so the loop is skipped and the result is 0.
int RemoveStaleTemporaries(const fs::path& folder, std::chrono::seconds min_age) {
  std::error_code ec;
  int removed = 0;
  auto now = fs::file_time_type::clock::now();
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (!IsTemporaryName(it->path().filename().string())) continue;
    // Kept apart from ec, so that trouble with one entry skips that entry and does not end the
    // walk.
    std::error_code entry_ec;
    if (!it->is_regular_file(entry_ec) || it->is_symlink(entry_ec)) continue;
    auto written = it->last_write_time(entry_ec);
    if (entry_ec || now - written < min_age) continue;
    if (fs::remove(it->path(), entry_ec)) ++removed;
  }
  return removed;
}

// Turns free text into a single file name: " ../a\b. " becomes "_a_b". The result can be empty, as
// for "..", so the caller has to be ready for that.
std::string SafeName(std::string_view name, std::size_t max_bytes) {
  std::string out;
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) continue;
    out += (ch == '/' || ch == '\\') ? '_' : ch;
  }
  auto edge = [](char c) { return c == ' ' || c == '.'; };
  std::size_t first = 0;
  while (first < out.size() && edge(out[first])) ++first;
  std::size_t last = out.size();
  while (last > first && edge(out[last - 1])) --last;
  out = out.substr(first, last - first);
  if (out.size() > max_bytes) {
    // With a limit of 2, "aé" (bytes 61 C3 A9) would be cut before A9, a continuation byte, so the
    // cut moves back to 1 and leaves "a".
    std::size_t cut = max_bytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    out.resize(cut);
    while (!out.empty() && edge(out.back())) out.pop_back();
  }
  return out;
}

std::optional<fs::path> KeepAside(const fs::path& path) {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::gmtime(&now));
  fs::path target = path.string() + ".broken-" + stamp;
  std::error_code ec;
  // Two copies of one file set aside in the same second would share a name; the later one gets
  // "-1", then "-2".
  for (int i = 1; fs::exists(target, ec); ++i) target = path.string() + ".broken-" + stamp + "-" + std::to_string(i);
  fs::rename(path, target, ec);
  if (ec) {
    Log("cannot move " + path.string() + " aside: " + ec.message());
    return std::nullopt;
  }
  Log("kept unreadable " + path.string() + " aside as " + target.string());
  return target;
}

// An empty function removes the hook. The hook is given the final path, not the temporary one.
void SetWriteFaultHook(std::function<bool(std::string_view, const fs::path&)> hook) { FaultHook() = std::move(hook); }

}  // namespace bm::io
