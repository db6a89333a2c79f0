#pragma once
// The private data folder and the one way the game writes files: to a temporary file beside the
// target, flushed to disk, then renamed over it. A crash or a full disk leaves the old file whole.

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

/// Writes `bytes` to `path` atomically. Logs and returns false on failure, leaving any old file as it was.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);
std::optional<std::string> ReadFile(const std::filesystem::path& path);
/// Moves an unreadable file aside ("name.broken-<time>") so that nothing of it is lost; returns the new path.
std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& path);

/// Tests: a hook called at each step of an atomic write ("write", "flush", "rename"); returning false
/// makes that step fail as a crash or a full disk would.
void SetWriteFaultHook(std::function<bool(std::string_view step, const std::filesystem::path&)> hook);

}  // namespace bm::io
