#pragma once
// First half of reading: the record stream parsed into a compact table of objects, with nothing of the
// record classes known yet. Every length and count is checked against the bytes that remain, inline
// records nest only so deep, and every reference must name an object of the stream. Strings and names
// are views into the stream's bytes, which must outlive the parsed table. The table costs a bounded
// number of bytes per byte of input, whatever the stream holds, and its id look-up cannot be slowed
// down by a choice of ids.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "storage/internal/nrbf.h"

namespace bm::nrbf {

struct ReadFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// A member value or array element: nothing, a primitive, or a reference to an object (inline records
/// are entered in the table and referred to like any other). After parsing, `ref` is the index of the
/// object in ParsedStream::objects, not its id.
struct Value {
  enum Kind : std::uint8_t { kNull, kPrimitive, kRef };
  union {
    std::uint32_t bits = 0;  // kPrimitive: its bytes, little-endian (wider ones than four are not kept)
    std::int32_t ref;        // kRef
  };
  Kind kind = kNull;
  PrimitiveType primitive = kInt32;
};

/// A non-null element of an array and its index.
struct Element {
  Value value;
  std::int32_t index = 0;
};

struct TypeInfo {
  std::uint8_t type = kObject;
  std::uint8_t primitive = 0;
};

/// A class description met in the stream.
struct ClassInfo {
  std::string_view name;
  std::vector<std::string_view> members;
  std::vector<TypeInfo> types;
  std::uint32_t index = 0;  // its place in ParsedStream::classes
  // When every member is a primitive of a set width, their bytes together (a record of the class is
  // read in one step); 0 otherwise.
  std::uint32_t fixed_bytes = 0;
  std::vector<Value> fixed_values;  // then the members' types, their values to be filled in
};

struct ParsedObject {
  enum Kind : std::uint8_t { kClass, kString, kArray };
  Kind kind = kClass;
  bool primitive_elements = false;  // arrays of raw primitives (their values are not kept)
  std::uint8_t referrers = 0;       // references to it in members and elements: 0, 1 or 2 for more
  std::uint32_t offset = 0;         // where its record began
  // Classes: members [first, first + count) of `values`; arrays: [first, first + count) of `elements`;
  // strings: the text at [first, first + count) of the stream's bytes.
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  union {
    const ClassInfo* info = nullptr;  // classes
    std::int32_t length;              // arrays
  };
};

/// Object ids to indices: a plain vector where ids are small and dense (as every writer makes them),
/// an open table with a per-run secret hash for the rest, so no choice of ids makes look-ups slow.
class IdTable {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  /// Ids 1..dense_limit go to the vector.
  explicit IdTable(std::size_t dense_limit = 0) : dense_limit_(dense_limit) {}
  /// Makes room for dense ids up to `ids` at once.
  void Reserve(std::size_t ids) { dense_.reserve(std::min(ids, dense_limit_) + 1); }
  /// False if the id is there already.
  bool Insert(std::int32_t id, std::uint32_t index) {
    if (!IsDense(id) || static_cast<std::size_t>(id) >= dense_.size()) return InsertSlow(id, index);
    if (dense_[id]) return false;
    dense_[id] = index + 1;
    return true;
  }
  std::uint32_t Find(std::int32_t id) const {
    if (!IsDense(id)) return FindSparse(id);
    return static_cast<std::size_t>(id) < dense_.size() && dense_[id] ? dense_[id] - 1 : kNone;
  }
  /// Bytes held, for the memory bound.
  std::size_t bytes() const { return dense_.capacity() * 4 + sparse_.capacity() * sizeof(Slot); }

 private:
  struct Slot {
    std::int32_t id = 0;
    std::uint32_t index = kNone;  // kNone: an empty slot
  };
  bool IsDense(std::int32_t id) const { return id > 0 && static_cast<std::size_t>(id) <= dense_limit_; }
  bool InsertSlow(std::int32_t id, std::uint32_t index);  // a sparse id, or one past the vector's end
  std::uint32_t FindSparse(std::int32_t id) const;
  static std::size_t Hash(std::int32_t id);
  std::size_t SlotOf(std::int32_t id) const;  // where `id` is or would go
  std::size_t dense_limit_;
  std::vector<std::uint32_t> dense_;  // index + 1, 0 for none
  std::vector<Slot> sparse_;          // a power of two long, at most half full
  std::size_t sparse_count_ = 0;
};

struct ParsedStream {
  std::string_view bytes;
  std::uint32_t root = 0;  // index of the root object
  std::vector<ParsedObject> objects;
  std::vector<Value> values;
  std::vector<Element> elements;
  std::deque<ClassInfo> classes;

  std::string_view Text(const ParsedObject& o) const { return bytes.substr(o.first, o.count); }
};

/// Parses a whole stream; throws ReadFailure with a one-line reason.
ParsedStream Parse(std::string_view bytes);

}  // namespace bm::nrbf
