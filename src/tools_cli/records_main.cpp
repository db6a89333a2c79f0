// brickmoor-records: looks into the game's record files.
//   brickmoor-records dump FILE        prints the record tree of a construction, world or player file
//   brickmoor-records rewrite IN OUT   reads a file and writes it back
// Exit status: 0 done, 1 the file could not be read or written, 2 wrong usage.

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/io/files.h"
#include "storage/record_json.h"
#include "storage/stream.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: brickmoor-records dump FILE\n"
               "       brickmoor-records rewrite IN OUT\n");
  return 2;
}

std::optional<bm::AnyRecord> Load(const char* path) {
  std::optional<std::string> bytes = bm::io::ReadFile(path, bm::kMaxStreamBytes);
  if (!bytes) {
    std::fprintf(stderr, "brickmoor-records: cannot read %s\n", path);
    return std::nullopt;
  }
  bm::ReadResult<bm::AnyRecord> read = bm::ReadAnyRecord(*bytes);
  if (!read) {
    std::fprintf(stderr, "brickmoor-records: %s is not a record file: %s\n", path, read.error.c_str());
    return std::nullopt;
  }
  return *read.record;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string_view command = argv[1];
  if (command == "dump" && argc == 3) {
    auto record = Load(argv[2]);
    if (!record) return 1;
    std::string json = bm::RecordJson(*record);
    std::fwrite(json.data(), 1, json.size(), stdout);
    return 0;
  }
  if (command == "rewrite" && argc == 4) {
    auto record = Load(argv[2]);
    if (!record) return 1;
    if (!bm::io::WriteFileAtomic(argv[3], bm::WriteStream(*record))) {
      std::fprintf(stderr, "brickmoor-records: cannot write %s\n", argv[3]);
      return 1;
    }
    return 0;
  }
  return Usage();
}
