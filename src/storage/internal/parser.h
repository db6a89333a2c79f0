#pragma once
// First half of reading: the record stream parsed into a table of objects by id, with nothing of the
// record classes known yet. Every length and count is checked against the bytes that remain, inline
// records nest only so deep, and every reference must name an object of the stream.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "storage/internal/nrbf.h"

namespace bm::nrbf {

struct ReadFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// A member value or array element: nothing, a primitive, or a reference to an object by id (inline
/// records are entered in the table and referred to like any other).
struct Value {
  enum Kind : std::uint8_t { kNull, kPrimitive, kRef };
  Kind kind = kNull;
  PrimitiveType primitive = kInt32;
  std::uint64_t bits = 0;  // the primitive's bytes, little-endian
  std::int32_t ref = 0;
};

struct ClassInfo {
  std::string name;
  std::vector<std::string> members;
};

struct ParsedObject {
  enum Kind : std::uint8_t { kClass, kString, kArray };
  Kind kind = kClass;
  std::size_t offset = 0;                 // where its record began
  std::shared_ptr<const ClassInfo> info;  // classes
  std::vector<Value> values;              // class members in order; array elements that are not null
  std::vector<std::int64_t> indices;      // arrays: the index of each of `values`
  std::int64_t length = 0;                // arrays
  bool primitive_elements = false;        // arrays of raw primitives (their values are not kept)
  std::string text;                       // strings
};

struct ParsedStream {
  std::int32_t root_id = 0;
  std::unordered_map<std::int32_t, ParsedObject> objects;
};

/// Parses a whole stream; throws ReadFailure with a one-line reason.
ParsedStream Parse(std::string_view bytes);

}  // namespace bm::nrbf
