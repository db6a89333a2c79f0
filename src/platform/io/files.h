#pragma once
// The private data folder and the one way the game writes files: to a temporary file beside the
// target, flushed to disk, then renamed over it. A crash or a full disk leaves the old file whole.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bm::io {

/// The per-user data folder: --data-dir, else $XDG_DATA_HOME/Brickmoor, else ~/.local/share/Brickmoor.
std::filesystem::path DataFolder();
/// Sets the data folder (made if missing).
void SetDataFolder(const std::filesystem::path& folder);
/// The folder the default rule gives, without --data-dir.
std::filesystem::path DefaultDataFolder();
/// The assets folder (BRICKMOOR_ASSETS, else ./assets beside the program or the source tree).
std::filesystem::path AssetsFolder();
void SetAssetsFolder(const std::filesystem::path& folder);

/// Writes `bytes` to `path` atomically through a short temporary name beside it (".bm-XXXXXX.tmp", so
/// that a name as long as the file system allows still saves). Logs and returns false on failure,
/// leaving any old file as it was and removing again the folders it had to make for the file.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

/// Far above any file the game reads; a caller may give a smaller limit.
inline constexpr std::size_t kMaxReadBytes = std::size_t(256) << 20;
/// Reads a whole regular file of at most `max_bytes`. Anything else (a folder, a FIFO or device, which
/// could block the game, or a larger file) is refused with a log line.
std::optional<std::string> ReadFile(const std::filesystem::path& path, std::size_t max_bytes = kMaxReadBytes);

/// Removes the temporary files that writes cut short by a crash left under `folder` (at any depth,
/// not following links) when they are older than `min_age`, so that a write of this moment is spared.
/// Returns how many were removed. The data folder is swept when it is set.
int RemoveStaleTemporaries(const std::filesystem::path& folder,
                           std::chrono::seconds min_age = std::chrono::seconds(60));

/// The longest name of a save: its file name with the longest extension (".qmw2") stays within the
/// 255 bytes a file name may have.
inline constexpr std::size_t kMaxSaveNameBytes = 250;
/// A name made fit for a folder or file name and for showing: control bytes (newlines, escapes) are
/// dropped, "/" and "\" become "_", spaces and dots at either end go, and it is cut to `max_bytes`
/// without splitting a UTF-8 character. "." and ".." become "". May return "" (the caller then
/// generates a name).
std::string SafeName(std::string_view name, std::size_t max_bytes = kMaxSaveNameBytes);
/// Moves an unreadable file aside ("name.broken-<time>") so that nothing of it is lost; returns the new path.
std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& path);

/// Tests: a hook called at each step of an atomic write ("write", "flush", "rename"); returning false
/// makes that step fail as a crash or a full disk would.
void SetWriteFaultHook(std::function<bool(std::string_view step, const std::filesystem::path&)> hook);

}  // namespace bm::io
