#pragma once
// Plain-line logging: every line goes to stderr and to the log file in the data folder.

#include <filesystem>
#include <string_view>

namespace bm {

void Log(std::string_view line);
/// printf-style convenience.
void Logf(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Starts (or moves) the log file; until then lines go to stderr only.
void SetLogFile(const std::filesystem::path& path);
/// Tests: stop writing to stderr (lines still reach the file and the capture).
void SetLogQuiet(bool quiet);
/// Tests: the lines logged since the last call.
std::string TakeLoggedLines();

}  // namespace bm
