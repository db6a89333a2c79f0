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
LogState& State() {
  static LogState state;
  return state;
}
}  // namespace

void Log(std::string_view line) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.quiet) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  if (s.file) {
    std::fprintf(s.file, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(s.file);
  }
  if (s.captured.size() < (1u << 20)) {
    s.captured.append(line);
    s.captured.push_back('\n');
  }
  for (auto& [id, fn] : s.listeners) fn(line);
}

void Logf(const char* format, ...) {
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
