#pragma once
// Plain-line logging: every line goes to stderr and to the log file in the data folder.

#include <filesystem>
#include <functional>
#include <string_view>

namespace bm {

/// Logs one line. A newline inside it continues on an indented line and other control bytes (escape
/// sequences among them) are shown as \xNN, so that names from files reach the log only as text.
void Log(std::string_view line);
/// printf-style convenience.
void Logf(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Starts (or moves) the log file; until then lines go to stderr only.
void SetLogFile(const std::filesystem::path& path);
/// Tests: stop writing to stderr (lines still reach the file and the capture).
void SetLogQuiet(bool quiet);
/// Tests: the lines logged since the last call.
std::string TakeLoggedLines();

/// Calls `fn` with every line logged from now on, on the thread that logs it, under the log's lock: keep
/// it short and thread-safe, and do not log from it. Returns an id for RemoveLogListener.
int AddLogListener(std::function<void(std::string_view line)> fn);
void RemoveLogListener(int id);

}  // namespace bm
