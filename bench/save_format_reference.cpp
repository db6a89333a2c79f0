/*
 * Times an external C# program on a stream and accepts the times just when that program writes the
 * same bytes back. The steps depend on each other: find the tools, make a temporary folder,
 * compile, write the input, run, compare, then parse the one-line report. Each child process
 * leaves its output in the same two files, from which both the error messages and the times are
 * read. A failure at any step comes back as a ReferenceTimes with its error set, and the folder is
 * removed on every return.
 */
#include "save_format_reference.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/io/files.h"

// POSIX leaves this declaration to the program; it hands our environment on to the child.
extern char** environ;

namespace bm::bench {
namespace {

namespace fs = std::filesystem;

// The first match in PATH order wins. An unset PATH gives no folders to search, and an empty entry
// between colons means the current folder.
std::optional<fs::path> FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
    std::error_code ec;
    // Folders can carry the execute bit too, hence the test for a regular file; with ec, an
    // unreadable entry counts as no match instead of throwing.
    if (fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

/// A folder of our own under the system's temporary folder, removed with everything in it.
struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "brickmoor-reference-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer. The path
    // stays empty on failure, which is what the caller checks.
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

/// Runs `argv` (no shell) with its output and errors in `out` and `err`; the exit code, or -1 when it
/// could not start or did not exit normally.
int Run(const std::vector<std::string>& argv, const fs::path& out, const fs::path& err) {
  std::vector<char*> args;
  // These pointers borrow from argv's strings, which outlive the spawn; the list must end with a
  // null.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Truncating on each run means that a later step's message is never mixed with an earlier one's.
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  // posix_spawn does no PATH search, so args[0] must already be a usable path. It returns its
  // error number instead of setting errno.
  int started = posix_spawn(&child, args[0], &files, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (started != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait, which then has to be repeated, or the child would be left
  // unreaped.
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FirstLine(const fs::path& file) {
  // An unreadable file counts as empty; without a newline, find gives npos and the whole text is
  // returned.
  std::string text = io::ReadFile(file).value_or("");
  return text.substr(0, text.find('\n'));
}

/// What a failed step said: the first line of its errors, else of its output.
std::string Said(const fs::path& err, const fs::path& out) {
  for (const fs::path& file : {err, out})
    if (std::string line = FirstLine(file); !line.empty()) return line;
  return "no message";
}

/// The key=value fields of the program's report line.
std::map<std::string, std::string> Fields(const std::string& line) {
  std::map<std::string, std::string> fields;
  std::istringstream words(line);
  // Splits at the first '=', so "a=b=c" gives a the value "b=c". Words without one are skipped,
  // and a repeated key keeps its last value.
  for (std::string word; words >> word;)
    if (size_t eq = word.find('='); eq != std::string::npos) fields[word.substr(0, eq)] = word.substr(eq + 1);
  return fields;
}

// Empty when both are equal. "abc" against "abd" differs at byte 2; "abc" against "abcd" at byte
// 3, where the shorter one ends.
std::string Differs(const std::string& ours, const std::string& theirs) {
  size_t at = 0;
  while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at]) ++at;
  if (at == ours.size() && at == theirs.size()) return "";
  return "the reference wrote back a stream that differs from ours at byte " + std::to_string(at) + " (" +
         std::to_string(theirs.size()) + " bytes against our " + std::to_string(ours.size()) + ")";
}

ReferenceTimes Failed(std::string error) {
  ReferenceTimes times;
  times.error = std::move(error);
  return times;
}

/// Builds the key-code library and the program into `dir`; what went wrong, or nothing.
std::string BuildProgram(const fs::path& mcs, const fs::path& dir, const fs::path& out, const fs::path& err) {
  const fs::path source = BRICKMOOR_BENCH_REFERENCE_DIR;
  // The assemblies' names are their file names, and the streams name both.
  const fs::path key_codes = dir / "UnityEngine.CoreModule.dll";
  // The order matters: the second build references the library that the first one produces.
  const std::vector<std::vector<std::string>> builds = {
      {mcs, "-nologo", "-target:library", "-out:" + key_codes.string(), source / "key_code.cs"},
      {mcs, "-nologo", "-optimize+", "-r:" + key_codes.string(), "-out:" + (dir / "Assembly-CSharp.exe").string(),
       source / "save_format_reference.cs"}};
  for (const auto& build : builds)
    if (Run(build, out, err) != 0) return "mcs failed: " + Said(err, out);
  return "";
}

ReferenceTimes ParseTimes(const std::string& line, int repeats) {
  std::map<std::string, std::string> fields = Fields(line);
  // A missing or non-numeric field becomes 0, which the check on the medians below turns into a
  // failure. A value of 1500000 ns becomes 0.0015 s.
  auto seconds = [&](const char* key) { return fields.count(key) ? std::atof(fields[key].c_str()) * 1e-9 : 0.0; };
  ReferenceTimes times;
  times.read_seconds = seconds("read_median_ns"), times.read_best_seconds = seconds("read_best_ns");
  times.write_seconds = seconds("write_median_ns"), times.write_best_seconds = seconds("write_best_ns");
  times.repeats = repeats;
  if (times.read_seconds <= 0 || times.write_seconds <= 0)
    return Failed("the reference program gave no times: " + line);
  return times;
}

}  // namespace

ReferenceTimes MeasureReference(const std::string& stream, int repeats) {
  std::optional<fs::path> mono = FindOnPath("mono"), mcs = FindOnPath("mcs");
  if (!mono || !mcs) return Failed("the reference runtime (mono, mcs) is not installed");
  // Owns every file made below, so it has to live until the report has been parsed.
  TempFolder temp;
  if (temp.path.empty()) return Failed("no temporary folder for the reference program");
  const fs::path& dir = temp.path;
  const fs::path out = dir / "out.txt", err = dir / "err.txt";
  if (std::string failed = BuildProgram(*mcs, dir, out, err); !failed.empty()) return Failed(failed);

  const fs::path input = dir / "construction.bin", rewritten = dir / "rewritten.bin";
  if (!io::WriteFileAtomic(input, stream)) return Failed("cannot write " + input.string());
  // The program exits with 1 when what it wrote back differs; the comparison below says where.
  int code = Run({*mono, dir / "Assembly-CSharp.exe", input, std::to_string(repeats), rewritten}, out, err);
  if (code != 0 && code != 1) return Failed("the reference program failed: " + Said(err, out));
  // A rewritten file that is missing reads as empty, so for a non-empty stream it is reported as a
  // difference at byte 0.
  if (std::string differs = Differs(stream, io::ReadFile(rewritten).value_or("")); !differs.empty())
    return Failed(differs);
  return ParseTimes(FirstLine(out), repeats);
}

}  // namespace bm::bench
