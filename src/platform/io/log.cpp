/*
 * Delivers each log line to stderr, the open log file, an in-memory capture and the registered
 * listeners. All of these share one LogState, whose mutex is held for the whole delivery, so lines
 * from different threads do not mix. Logf formats its text and hands it to Log, which cleans
 * control bytes before any output sees the line.
 */
#include "platform/io/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace bm {

namespace {
struct LogState {
  std::mutex mutex;
  FILE* file = nullptr;
  bool quiet = false;
  std::string captured;
  std::vector<std::pair<int, std::function<void(std::string_view)>>> listeners;
  int next_listener = 1;
};
// Built on first use, so logging also works while other static objects are being constructed.
LogState& State() {
  static LogState state;
  return state;
}
/// The line as it may be shown and stored: a newline inside it continues on an indented line (so
/// that no text can pose as a line of its own), and other control bytes, escapes among them, are
/// written as \xNN.
std::string Clean(std::string_view line) {
  std::string out;
  out.reserve(line.size() + 8);
  for (char ch : line) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and get escaped. Byte
    // 0x1B splits into 1 and 11 and comes out as \x1B.
    auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\n    ";
    } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

bool NeedsCleaning(std::string_view line) {
  for (char ch : line) {
    auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
  }
  return false;
}
}  // namespace

void Log(std::string_view raw) {
  // Must outlive `line`, which views it after cleaning; a line that needs no cleaning is not
  // copied.
  std::string cleaned;
  std::string_view line = raw;
  if (NeedsCleaning(raw)) line = cleaned = Clean(raw);
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.quiet) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  if (s.file) {
    std::fprintf(s.file, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(s.file);
  }
  // The size is tested before appending, so the capture stops growing once it has reached 1 MiB,
  // until TakeLoggedLines empties it.
  if (s.captured.size() < (1u << 20)) {
    s.captured.append(line);
    s.captured.push_back('\n');
  }
  for (auto& [id, fn] : s.listeners) fn(line);
}

void Logf(const char* format, ...) {
  // Text beyond 2047 bytes is cut off; vsnprintf still terminates it.
  char buf[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  Log(buf);
}

void SetLogFile(const std::filesystem::path& path) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = std::fopen(path.c_str(), "a");
}

void SetLogQuiet(bool quiet) {
  std::lock_guard lock(State().mutex);
  State().quiet = quiet;
}

std::string TakeLoggedLines() {
  std::lock_guard lock(State().mutex);
  std::string out;
  out.swap(State().captured);
  return out;
}

int AddLogListener(std::function<void(std::string_view line)> fn) {
  std::lock_guard lock(State().mutex);
  // Ids count up from 1 and are not handed out again, so an old id cannot remove a newer listener.
  int id = State().next_listener++;
  State().listeners.emplace_back(id, std::move(fn));
  return id;
}

void RemoveLogListener(int id) {
  std::lock_guard lock(State().mutex);
  auto& l = State().listeners;
  std::erase_if(l, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace bm
