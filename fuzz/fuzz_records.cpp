// Fuzz target of the record stream reader: any input must be read or refused without a crash, a hang
// or unbounded memory, and whatever is read must write back to a stream that reads to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "storage/record_json.h"
#include "storage/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  bm::ReadResult<bm::AnyRecord> read = bm::ReadAnyRecord(bytes);
  // The readers of one root must agree with the reader of any root.
  bool as_construction = static_cast<bool>(bm::ReadConstructionSave(bytes));
  bool as_world = static_cast<bool>(bm::ReadWorld(bytes));
  bool as_player = static_cast<bool>(bm::ReadGameDataSave(bytes));
  if (as_construction + as_world + as_player != (read ? 1 : 0)) std::abort();
  if (!read) return 0;

  std::string written = bm::WriteStream(*read.record);
  bm::ReadResult<bm::AnyRecord> again = bm::ReadAnyRecord(written);
  if (!again) std::abort();
  if (bm::WriteStream(*again.record) != written) std::abort();
  if (bm::RecordJson(*again.record) != bm::RecordJson(*read.record)) std::abort();
  return 0;
}
