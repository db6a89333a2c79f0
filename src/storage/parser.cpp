#include "storage/internal/parser.h"

#include <limits>
#include <unordered_set>

namespace bm::nrbf {
namespace {

constexpr int kMaxDepth = 64;
constexpr std::int32_t kMaxRank = 32;

class Parser {
 public:
  explicit Parser(std::string_view bytes) : in_(bytes) { out_.objects.reserve(bytes.size() / 16); }

  ParsedStream Run() {
    if (Byte() != kHeader) Fail("not a record stream (no header)");
    out_.root_id = Int();
    Int();  // header id
    std::int32_t major = Int(), minor = Int();
    if (major != 1 || minor != 0) Fail("unsupported stream version");
    for (;;) {
      SkipLibraries();
      std::size_t at = pos_;
      std::uint8_t type = Byte();
      if (type == kMessageEnd) break;
      if (!IsObjectRecord(type)) Fail("unexpected record type " + std::to_string(type), at);
      ReadObject(type, at, 0);
    }
    if (pos_ != in_.size()) Fail("bytes after the end of the stream");
    if (!out_.objects.count(out_.root_id)) Fail("the root object is missing");
    for (auto [id, at] : references_) {
      if (!out_.objects.count(id)) Fail("reference to missing object " + std::to_string(id), at);
    }
    return std::move(out_);
  }

 private:
  [[noreturn]] void Fail(const std::string& what, std::size_t at = SIZE_MAX) const {
    throw ReadFailure(what + " at byte " + std::to_string(at == SIZE_MAX ? pos_ : at));
  }

  // ---- bytes ----
  std::size_t Remaining() const { return in_.size() - pos_; }
  void Need(std::uint64_t n) const {
    if (n > Remaining()) Fail("truncated stream");
  }
  std::uint8_t Byte() {
    Need(1);
    return static_cast<std::uint8_t>(in_[pos_++]);
  }
  std::uint8_t PeekByte() const {
    Need(1);
    return static_cast<std::uint8_t>(in_[pos_]);
  }
  std::uint64_t Bits(int n) {
    Need(n);
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= std::uint64_t(static_cast<std::uint8_t>(in_[pos_ + i])) << (8 * i);
    pos_ += n;
    return v;
  }
  std::int32_t Int() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Bits(4))); }
  /// A count that must be at least 0 and, taking `min_bytes` bytes per entry, fit in what remains.
  std::int32_t Count(std::uint64_t min_bytes, const char* what) {
    std::size_t at = pos_;
    std::int32_t n = Int();
    if (n < 0 || std::uint64_t(n) * min_bytes > Remaining()) Fail(std::string("bad ") + what, at);
    return n;
  }
  std::string Text() {
    std::size_t at = pos_;
    std::uint64_t length = 0;
    for (int shift = 0;; shift += 7) {
      if (shift > 28) Fail("bad string length", at);
      std::uint8_t b = Byte();
      length |= std::uint64_t(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    if (length > std::uint64_t(std::numeric_limits<std::int32_t>::max())) Fail("bad string length", at);
    Need(length);
    std::string s(in_.substr(pos_, length));
    pos_ += length;
    return s;
  }

  // ---- primitives ----
  Value Primitive(std::uint8_t type) {
    Value v;
    v.kind = Value::kPrimitive;
    v.primitive = static_cast<PrimitiveType>(type);
    switch (type) {
      case kBoolean:
      case kByte:
      case kSByte:
        v.bits = Bits(1);
        break;
      case kInt16:
      case kUInt16:
        v.bits = Bits(2);
        break;
      case kInt32:
      case kUInt32:
      case kSingle:
        v.bits = Bits(4);
        break;
      case kInt64:
      case kUInt64:
      case kDouble:
      case kTimeSpan:
      case kDateTime:
        v.bits = Bits(8);
        break;
      case kChar:
        SkipChar();
        break;
      case kDecimal:
        Text();
        break;
      default:
        Fail("bad primitive type " + std::to_string(type));
    }
    return v;
  }
  void SkipChar() {
    std::uint8_t lead = Byte();
    int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0) Fail("bad character");
    Need(extra);
    pos_ += extra;
  }
  void SkipPrimitives(std::uint8_t type, std::int64_t count) {
    int size = 0;
    switch (type) {
      case kBoolean:
      case kByte:
      case kSByte:
        size = 1;
        break;
      case kInt16:
      case kUInt16:
        size = 2;
        break;
      case kInt32:
      case kUInt32:
      case kSingle:
        size = 4;
        break;
      case kInt64:
      case kUInt64:
      case kDouble:
      case kTimeSpan:
      case kDateTime:
        size = 8;
        break;
      case kChar:
      case kDecimal:
        break;
      default:
        Fail("bad primitive type " + std::to_string(type));
    }
    if (size) {
      Need(std::uint64_t(count) * size);
      pos_ += std::size_t(count) * size;
      return;
    }
    for (std::int64_t i = 0; i < count; ++i) Primitive(type);  // each takes at least one byte
  }

  // ---- type information ----
  struct TypeInfo {
    std::uint8_t type = kObject;
    std::uint8_t primitive = 0;
  };
  TypeInfo AdditionalInfo(std::uint8_t type) {
    TypeInfo t{type, 0};
    switch (type) {
      case kPrimitive:
      case kPrimitiveArray:
        t.primitive = Byte();
        if (t.primitive == 0 || t.primitive == 4 || t.primitive > kUInt64) Fail("bad primitive type");
        break;
      case kSystemClass:
        Text();
        break;
      case kClass:
        Text();
        Library(Int());
        break;
      case kString:
      case kObject:
      case kObjectArray:
      case kStringArray:
        break;
      default:
        Fail("bad member type " + std::to_string(type));
    }
    return t;
  }
  void Library(std::int32_t id) {
    if (!libraries_.count(id)) Fail("unknown library " + std::to_string(id));
  }
  void SkipLibraries() {
    while (Remaining() && PeekByte() == kLibrary) {
      ++pos_;
      std::int32_t id = Int();
      Text();
      if (!libraries_.insert(id).second) Fail("library " + std::to_string(id) + " defined twice");
    }
  }

  // ---- records ----
  static bool IsObjectRecord(std::uint8_t type) {
    return (type >= kClassWithId && type <= kBinaryArray) ||
           (type >= kArraySinglePrimitive && type <= kArraySingleString);
  }

  ParsedObject& Define(std::int32_t id, ParsedObject::Kind kind, std::size_t at) {
    if (id == 0) Fail("object id 0", at);
    auto [it, inserted] = out_.objects.try_emplace(id);
    if (!inserted) Fail("object " + std::to_string(id) + " defined twice", at);
    it->second.kind = kind;
    it->second.offset = at;
    return it->second;
  }

  /// Reads the object record of `type` (its type byte already read) and returns its id.
  std::int32_t ReadObject(std::uint8_t type, std::size_t at, int depth) {
    if (depth > kMaxDepth) Fail("records nested too deep", at);
    switch (type) {
      case kObjectString: {
        std::int32_t id = Int();
        std::string text = Text();
        Define(id, ParsedObject::kString, at).text = std::move(text);
        return id;
      }
      case kBinaryArray:
        return ReadBinaryArray(at, depth);
      case kArraySinglePrimitive: {
        std::int32_t id = Int();
        std::int32_t length = Count(0, "array length");
        std::uint8_t element = Byte();
        SkipPrimitives(element, length);
        ParsedObject& o = Define(id, ParsedObject::kArray, at);
        o.length = length;
        o.primitive_elements = true;
        return id;
      }
      case kArraySingleObject:
      case kArraySingleString: {
        std::int32_t id = Int();
        std::int32_t length = Count(0, "array length");
        ParsedObject array;
        array.kind = ParsedObject::kArray;
        array.offset = at;
        array.length = length;
        ReadElements(array, depth);
        Define(id, ParsedObject::kArray, at) = std::move(array);
        return id;
      }
      default:
        return ReadClass(type, at, depth);
    }
  }

  std::int32_t ReadClass(std::uint8_t type, std::size_t at, int depth) {
    std::int32_t id = Int();
    std::shared_ptr<const Metadata> metadata;
    if (type == kClassWithId) {
      std::int32_t described_by = Int();
      auto it = metadata_.find(described_by);
      if (it == metadata_.end())
        Fail("class record refers to unknown class " + std::to_string(described_by), at);
      metadata = it->second;
    } else {
      std::vector<TypeInfo> types;
      bool typed = type == kClassWithMembersAndTypes || type == kSystemClassWithMembersAndTypes;
      bool has_library = type == kClassWithMembersAndTypes || type == kClassWithMembers;
      auto described = std::make_shared<ClassInfo>();
      described->name = Text();
      std::int32_t count = Count(1, "member count");
      std::unordered_set<std::string> seen;
      for (std::int32_t i = 0; i < count; ++i) {
        described->members.push_back(Text());
        if (!seen.insert(described->members.back()).second)
          Fail("member named twice in " + described->name, at);
      }
      if (typed) {
        std::vector<std::uint8_t> kinds;
        for (std::int32_t i = 0; i < count; ++i) kinds.push_back(Byte());
        for (std::uint8_t k : kinds) types.push_back(AdditionalInfo(k));
      } else {
        types.assign(count, TypeInfo{kObject, 0});
      }
      if (has_library) Library(Int());
      metadata = std::make_shared<const Metadata>(Metadata{std::move(described), std::move(types)});
      if (!metadata_.emplace(id, metadata).second) Fail("class record id used twice", at);
    }
    ParsedObject object;
    object.kind = ParsedObject::kClass;
    object.offset = at;
    object.info = metadata->info;
    object.values.reserve(metadata->types.size());
    for (const TypeInfo& t : metadata->types) {
      object.values.push_back(t.type == kPrimitive ? Primitive(t.primitive) : ReadValue(depth + 1));
    }
    Define(id, ParsedObject::kClass, at) = std::move(object);
    return id;
  }

  std::int32_t ReadBinaryArray(std::size_t at, int depth) {
    std::int32_t id = Int();
    std::uint8_t shape = Byte();
    if (shape > 5) Fail("bad array kind", at);
    std::int32_t rank = Count(4, "array rank");
    if (rank < 1 || rank > kMaxRank) Fail("bad array rank", at);
    std::int64_t total = 1;
    for (std::int32_t i = 0; i < rank; ++i) {
      std::int32_t length = Int();
      if (length < 0) Fail("bad array length", at);
      total *= length;
      if (total > std::numeric_limits<std::int32_t>::max()) Fail("array too large", at);
    }
    if (shape >= 3) Bits(4 * rank);  // lower bounds
    TypeInfo element = AdditionalInfo(Byte());
    ParsedObject array;
    array.kind = ParsedObject::kArray;
    array.offset = at;
    array.length = total;
    if (element.type == kPrimitive) {
      SkipPrimitives(element.primitive, total);
      array.primitive_elements = true;
    } else {
      ReadElements(array, depth);
    }
    Define(id, ParsedObject::kArray, at) = std::move(array);
    return id;
  }

  void ReadElements(ParsedObject& array, int depth) {
    for (std::int64_t i = 0; i < array.length;) {
      SkipLibraries();
      std::size_t at = pos_;
      std::uint8_t type = PeekByte();
      if (type == kObjectNullMultiple256 || type == kObjectNullMultiple) {
        ++pos_;
        std::int64_t count = type == kObjectNullMultiple256 ? Byte() : Int();
        if (count < 1 || count > array.length - i) Fail("bad run of nulls", at);
        i += count;
        continue;
      }
      Value v = ReadValue(depth + 1);
      if (v.kind != Value::kNull) {
        array.values.push_back(v);
        array.indices.push_back(i);
      }
      ++i;
    }
  }

  /// One record in a member or element slot.
  Value ReadValue(int depth) {
    SkipLibraries();
    std::size_t at = pos_;
    std::uint8_t type = Byte();
    Value v;
    switch (type) {
      case kObjectNull:
        return v;
      case kMemberReference:
        v.kind = Value::kRef;
        v.ref = Int();
        references_.emplace_back(v.ref, at);
        return v;
      case kMemberPrimitiveTyped:
        return Primitive(Byte());
      default:
        if (!IsObjectRecord(type)) Fail("unexpected record type " + std::to_string(type), at);
        v.kind = Value::kRef;
        v.ref = ReadObject(type, at, depth);
        return v;
    }
  }

  struct Metadata {
    std::shared_ptr<const ClassInfo> info;
    std::vector<TypeInfo> types;
  };

  std::string_view in_;
  std::size_t pos_ = 0;
  ParsedStream out_;
  std::unordered_map<std::int32_t, std::shared_ptr<const Metadata>> metadata_;
  std::unordered_set<std::int32_t> libraries_;
  std::vector<std::pair<std::int32_t, std::size_t>> references_;
};

}  // namespace

ParsedStream Parse(std::string_view bytes) {
  return Parser(bytes).Run();
}

}  // namespace bm::nrbf
