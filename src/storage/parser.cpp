#include "storage/internal/parser.h"

#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <random>
#include <unordered_set>

namespace bm::nrbf {

std::size_t IdTable::Hash(std::int32_t id) {
  // A keyed mix of the id: without the key of this run, no set of ids lands in one run of slots.
  static const std::uint64_t key = [] {
    std::random_device device;
    return (std::uint64_t(device()) << 32) ^ device();
  }();
  std::uint64_t x = std::uint64_t(std::uint32_t(id)) ^ key;
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return static_cast<std::size_t>(x);
}

std::size_t IdTable::SlotOf(std::int32_t id) const {
  std::size_t mask = sparse_.size() - 1;
  std::size_t at = Hash(id) & mask;
  while (sparse_[at].index != kNone && sparse_[at].id != id) at = (at + 1) & mask;
  return at;
}

bool IdTable::InsertSlow(std::int32_t id, std::uint32_t index) {
  if (IsDense(id)) {
    // Grown by halves at least, so that ids counting up do not resize it at every one.
    std::size_t size = std::max(static_cast<std::size_t>(id) + 1, dense_.size() + dense_.size() / 2);
    dense_.resize(std::min(size, dense_limit_ + 1), 0);
    if (dense_[id]) return false;
    dense_[id] = index + 1;
    return true;
  }
  if (2 * (sparse_count_ + 1) > sparse_.size()) {
    std::vector<Slot> old = std::move(sparse_);
    sparse_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
    for (const Slot& s : old)
      if (s.index != kNone) sparse_[SlotOf(s.id)] = s;
  }
  Slot& slot = sparse_[SlotOf(id)];
  if (slot.index != kNone) return false;
  slot = {id, index};
  ++sparse_count_;
  return true;
}

std::uint32_t IdTable::FindSparse(std::int32_t id) const {
  if (sparse_.empty()) return kNone;
  return sparse_[SlotOf(id)].index;
}

namespace {

constexpr int kMaxDepth = 64;
constexpr std::int32_t kMaxRank = 32;
// The parsed table may hold this many bytes per byte of input (streams of our writer need 2 to 4,
// sparse ids a little more; a record of booleans alone would need 8), plus a little for the smallest
// streams; past it the stream is refused.
constexpr std::size_t kBytesPerInputByte = 8;
constexpr std::size_t kFixedAllowance = 1 << 20;

class Parser {
 public:
  explicit Parser(std::string_view bytes)
      : in_(bytes),
        // Every object record takes at least five bytes, and a writer's ids count records.
        ids_(bytes.size() / 4 + 64),
        metadata_(bytes.size() / 4 + 64),
        libraries_(64),
        budget_(bytes.size() * kBytesPerInputByte + kFixedAllowance) {
    out_.bytes = bytes;
    out_.objects.reserve(bytes.size() / 48);
    out_.values.reserve(bytes.size() / 8);
    ids_.Reserve(bytes.size() / 16);
  }

  ParsedStream Run() {
    if (in_.size() > std::numeric_limits<std::uint32_t>::max()) Fail("stream too large", 0);
    if (Byte() != kHeader) Fail("not a record stream (no header)");
    std::int32_t root_id = Int();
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
    out_.root = ids_.Find(root_id);
    if (out_.root == IdTable::kNone) Fail("the root object is missing");
    for (Value& v : out_.values) Resolve(v);
    for (Element& e : out_.elements) Resolve(e.value);
    return std::move(out_);
  }

 private:
  [[noreturn]] void Fail(const std::string& what, std::size_t at = SIZE_MAX) const {
    throw ReadFailure(what + " at byte " + std::to_string(at == SIZE_MAX ? pos_ : at));
  }

  /// Turns a reference's id into the index of its object.
  void Resolve(Value& v) {
    if (v.kind != Value::kRef) return;
    std::uint32_t index = ids_.Find(v.ref);
    if (index == IdTable::kNone) throw ReadFailure("reference to missing object " + std::to_string(v.ref));
    v.ref = static_cast<std::int32_t>(index);
    std::uint8_t& referrers = out_.objects[index].referrers;
    if (referrers < 2) ++referrers;
  }

  /// Refuses a stream whose table grows past its allowance (many tiny records that each cost more in
  /// memory than in bytes).
  void CheckBudget() const {
    // What is held, not what the vectors have room for: their spare room is at most as much again.
    std::size_t held = out_.objects.size() * sizeof(ParsedObject) + out_.values.size() * sizeof(Value) +
                       out_.elements.size() * sizeof(Element) + ids_.bytes() + metadata_.bytes() + class_bytes_;
    if (held > budget_) Fail("the stream holds more records than its size allows");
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
  template <class U>
  static U Load(const char* p) {
    U u;
    std::memcpy(&u, p, sizeof u);
    return u;
  }
  /// The little-endian value of the `n` bytes at `p`, n at most 8.
  static std::uint64_t LittleEndian(const char* p, int n) {
    std::uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // Loads of a set width into a variable of that width: a narrower copy into the wide `v` would
      // be read back before the store reaches it, a stall at every member.
      switch (n) {
        case 1: return static_cast<std::uint8_t>(*p);
        case 2: return Load<std::uint16_t>(p);
        case 4: return Load<std::uint32_t>(p);
        case 8: return Load<std::uint64_t>(p);
        default: std::memcpy(&v, p, static_cast<std::size_t>(n));
      }
    } else {
      for (int i = 0; i < n; ++i) v |= std::uint64_t(static_cast<std::uint8_t>(p[i])) << (8 * i);
    }
    return v;
  }
  std::uint64_t Bits(int n) {
    Need(n);
    std::uint64_t v = LittleEndian(in_.data() + pos_, n);
    pos_ += n;
    return v;
  }
  void Skip(std::uint64_t n) {
    Need(n);
    pos_ += n;
  }
  std::int32_t Int() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Bits(4))); }
  /// A count that must be at least 0 and, taking `min_bytes` bytes per entry, fit in what remains.
  std::int32_t Count(std::uint64_t min_bytes, const char* what) {
    std::size_t at = pos_;
    std::int32_t n = Int();
    if (n < 0 || std::uint64_t(n) * min_bytes > Remaining()) Fail(std::string("bad ") + what, at);
    return n;
  }
  /// A length-prefixed string; returns where its text starts, and its length in `length`.
  std::size_t TextAt(std::uint32_t& length_out) {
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
    std::size_t start = pos_;
    pos_ += length;
    length_out = static_cast<std::uint32_t>(length);
    return start;
  }
  std::string_view Text() {
    std::uint32_t length = 0;
    std::size_t start = TextAt(length);
    return in_.substr(start, length);
  }

  // ---- primitives ----
  /// Bytes of each primitive type: 0 for those of varying length (char, decimal), -1 for no type.
  static constexpr std::array<std::int8_t, 17> kPrimitiveSizes = {-1, 1, 1, 0, -1, 0, 8, 2, 4, 8, 1, 4, 8, 8, 2, 4, 8};
  static int PrimitiveSize(std::uint8_t type) { return type < kPrimitiveSizes.size() ? kPrimitiveSizes[type] : -1; }
  Value Primitive(std::uint8_t type) {
    Value v;
    v.kind = Value::kPrimitive;
    v.primitive = static_cast<PrimitiveType>(type);
    int size = PrimitiveSize(type);
    if (size == 4 && Remaining() >= 4) {  // the floats and ints of nearly every member
      v.bits = static_cast<std::uint32_t>(Bits(4));
    } else if (size == 8) {
      Skip(8);  // no record field is this wide: its type is checked, its value not needed
    } else if (size > 0) {
      v.bits = static_cast<std::uint32_t>(Bits(size));
    } else if (type == kChar) {
      SkipChar();
    } else if (type == kDecimal) {
      Text();
    } else {
      Fail("bad primitive type " + std::to_string(type));
    }
    return v;
  }
  void SkipChar() {
    std::uint8_t lead = Byte();
    int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0) Fail("bad character");
    Skip(extra);
  }
  void SkipPrimitives(std::uint8_t type, std::int64_t count) {
    int size = PrimitiveSize(type);
    if (size < 0) Fail("bad primitive type " + std::to_string(type));
    if (size > 0) return Skip(std::uint64_t(count) * size);
    for (std::int64_t i = 0; i < count; ++i) Primitive(type);  // each takes at least one byte
  }

  // ---- type information ----
  TypeInfo AdditionalInfo(std::uint8_t type) {
    TypeInfo t{type, 0};
    switch (type) {
      case kPrimitive:
      case kPrimitiveArray:
        t.primitive = Byte();
        if (t.primitive == 0 || t.primitive == 4 || t.primitive > kUInt64) Fail("bad primitive type");
        break;
      case kSystemClass: Text(); break;
      case kClass:
        Text();
        Library(Int());
        break;
      case kString:
      case kObject:
      case kObjectArray:
      case kStringArray: break;
      default: Fail("bad member type " + std::to_string(type));
    }
    return t;
  }
  void Library(std::int32_t id) {
    if (libraries_.Find(id) == IdTable::kNone) Fail("unknown library " + std::to_string(id));
  }
  void SkipLibraries() {
    while (pos_ < in_.size() && static_cast<std::uint8_t>(in_[pos_]) == kLibrary) SkipLibrary();
  }
  void SkipLibrary() {
    ++pos_;
    std::int32_t id = Int();
    Text();
    if (!libraries_.Insert(id, 0)) Fail("library " + std::to_string(id) + " defined twice");
    class_bytes_ += 32;
  }

  // ---- records ----
  static bool IsObjectRecord(std::uint8_t type) {
    return (type >= kClassWithId && type <= kBinaryArray) ||
           (type >= kArraySinglePrimitive && type <= kArraySingleString);
  }

  ParsedObject& Define(std::int32_t id, ParsedObject::Kind kind, std::size_t at) {
    if (id == 0) Fail("object id 0", at);
    auto index = static_cast<std::uint32_t>(out_.objects.size());
    if (!ids_.Insert(id, index)) Fail("object " + std::to_string(id) + " defined twice", at);
    ParsedObject& o = out_.objects.emplace_back();
    o.kind = kind;
    o.offset = static_cast<std::uint32_t>(at);
    if ((index & 255) == 0) CheckBudget();
    return o;
  }

  /// Reads the object record of `type` (its type byte already read) and returns its id.
  std::int32_t ReadObject(std::uint8_t type, std::size_t at, int depth) {
    if (depth > kMaxDepth) Fail("records nested too deep", at);
    switch (type) {
      case kObjectString: {
        std::int32_t id = Int();
        std::uint32_t length = 0;
        std::size_t start = TextAt(length);
        ParsedObject& o = Define(id, ParsedObject::kString, at);
        o.first = static_cast<std::uint32_t>(start);
        o.count = length;
        return id;
      }
      case kBinaryArray: return ReadBinaryArray(at, depth);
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
        ReadElements(id, length, at, depth);
        return id;
      }
      default: return ReadClass(type, at, depth);
    }
  }

  const ClassInfo& Describe(std::uint8_t type, std::int32_t id, std::size_t at) {
    bool typed = type == kClassWithMembersAndTypes || type == kSystemClassWithMembersAndTypes;
    bool has_library = type == kClassWithMembersAndTypes || type == kClassWithMembers;
    ClassInfo& info = out_.classes.emplace_back();
    info.index = static_cast<std::uint32_t>(out_.classes.size() - 1);
    info.name = Text();
    std::int32_t count = Count(1, "member count");
    info.members.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) info.members.push_back(Text());
    CheckMembersDiffer(info, at);
    info.types.reserve(static_cast<std::size_t>(count));
    if (typed) {
      Need(static_cast<std::uint64_t>(count));
      std::size_t kinds = pos_;
      pos_ += static_cast<std::size_t>(count);
      for (std::int32_t i = 0; i < count; ++i)
        info.types.push_back(AdditionalInfo(static_cast<std::uint8_t>(in_[kinds + i])));
    } else {
      info.types.assign(static_cast<std::size_t>(count), TypeInfo{kObject, 0});
    }
    if (has_library) Library(Int());
    std::uint64_t fixed = 0;
    for (const TypeInfo& t : info.types) {
      int size = t.type == kPrimitive ? PrimitiveSize(t.primitive) : 0;
      if (size <= 0) {
        fixed = 0;
        break;
      }
      fixed += static_cast<std::uint64_t>(size);
    }
    info.fixed_bytes = fixed <= in_.size() ? static_cast<std::uint32_t>(fixed) : 0;
    if (info.fixed_bytes) {
      for (const TypeInfo& t : info.types) {
        Value& v = info.fixed_values.emplace_back();
        v.kind = Value::kPrimitive;
        v.primitive = static_cast<PrimitiveType>(t.primitive);
      }
      class_bytes_ += info.fixed_values.size() * sizeof(Value);
    }
    class_bytes_ += sizeof(ClassInfo) + count * (sizeof(std::string_view) + sizeof(TypeInfo));
    if (!metadata_.Insert(id, info.index)) Fail("class record id used twice", at);
    return info;
  }

  void CheckMembersDiffer(const ClassInfo& info, std::size_t at) const {
    const auto& m = info.members;
    bool twice = false;
    if (m.size() <= 16) {
      for (std::size_t i = 0; i < m.size() && !twice; ++i)
        for (std::size_t k = 0; k < i && !twice; ++k) twice = m[i] == m[k];
    } else {
      std::unordered_set<std::string_view> seen;
      for (std::string_view name : m) twice = twice || !seen.insert(name).second;
    }
    if (twice) Fail("member named twice in " + std::string(info.name), at);
  }

  std::int32_t ReadClass(std::uint8_t type, std::size_t at, int depth) {
    std::int32_t id = Int();
    const ClassInfo* info = nullptr;
    if (type == kClassWithId) {
      std::int32_t described_by = Int();
      std::uint32_t index = metadata_.Find(described_by);
      if (index == IdTable::kNone) Fail("class record refers to unknown class " + std::to_string(described_by), at);
      info = &out_.classes[index];
    } else {
      info = &Describe(type, id, at);
    }
    // The members' places are taken first: records held in place add members of their own after them.
    auto count = static_cast<std::uint32_t>(info->types.size());
    auto first = static_cast<std::uint32_t>(out_.values.size());
    if (info->fixed_bytes) {
      Need(info->fixed_bytes);
      out_.values.insert(out_.values.end(), info->fixed_values.begin(), info->fixed_values.end());
      const char* p = in_.data() + pos_;
      Value* v = out_.values.data() + first;
      for (std::uint32_t i = 0; i < count; ++i) {
        int size = PrimitiveSize(v[i].primitive);
        if (size <= 4) v[i].bits = static_cast<std::uint32_t>(LittleEndian(p, size));
        p += size;  // values of 8 bytes are not kept, as in Primitive
      }
      pos_ += info->fixed_bytes;
    } else {
      out_.values.resize(first + std::size_t(count));
      for (std::uint32_t i = 0; i < count; ++i) {
        const TypeInfo& t = info->types[i];
        Value v = t.type == kPrimitive ? Primitive(t.primitive) : ReadValue(depth + 1);
        out_.values[first + i] = v;
      }
    }
    if (count > 256) CheckBudget();
    ParsedObject& o = Define(id, ParsedObject::kClass, at);
    o.info = info;
    o.first = first;
    o.count = count;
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
    if (shape >= 3) Skip(std::uint64_t(4) * rank);  // lower bounds, one int per dimension
    TypeInfo element = AdditionalInfo(Byte());
    if (element.type == kPrimitive) {
      SkipPrimitives(element.primitive, total);
      ParsedObject& o = Define(id, ParsedObject::kArray, at);
      o.length = static_cast<std::int32_t>(total);
      o.primitive_elements = true;
    } else {
      ReadElements(id, static_cast<std::int32_t>(total), at, depth);
    }
    return id;
  }

  /// The elements of an object or string array; null runs are counted, not kept.
  void ReadElements(std::int32_t id, std::int32_t length, std::size_t array_at, int depth) {
    std::vector<Element>& scratch = Scratch(depth);
    scratch.clear();
    for (std::int64_t i = 0; i < length;) {
      SkipLibraries();
      std::size_t at = pos_;
      std::uint8_t type = PeekByte();
      if (type == kObjectNullMultiple256 || type == kObjectNullMultiple) {
        ++pos_;
        std::int64_t count = type == kObjectNullMultiple256 ? Byte() : Int();
        if (count < 1 || count > length - i) Fail("bad run of nulls", at);
        i += count;
        continue;
      }
      Value v = ReadValue(depth + 1);
      if (v.kind != Value::kNull) scratch.push_back({v, static_cast<std::int32_t>(i)});
      ++i;
    }
    auto first = static_cast<std::uint32_t>(out_.elements.size());
    out_.elements.insert(out_.elements.end(), scratch.begin(), scratch.end());
    ParsedObject& o = Define(id, ParsedObject::kArray, array_at);
    o.length = length;
    o.first = first;
    o.count = static_cast<std::uint32_t>(scratch.size());
  }

  /// A list of elements per nesting depth, reused from array to array.
  std::vector<Element>& Scratch(int depth) { return scratch_[static_cast<std::size_t>(depth)]; }

  /// One record in a member or element slot.
  Value ReadValue(int depth) {
    SkipLibraries();
    std::size_t at = pos_;
    std::uint8_t type = Byte();
    Value v;
    switch (type) {
      case kObjectNull: return v;
      case kMemberReference:
        v.kind = Value::kRef;
        v.ref = Int();
        return v;
      case kMemberPrimitiveTyped: return Primitive(Byte());
      default:
        if (!IsObjectRecord(type)) Fail("unexpected record type " + std::to_string(type), at);
        v.kind = Value::kRef;
        v.ref = ReadObject(type, at, depth);
        return v;
    }
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  ParsedStream out_;
  IdTable ids_;
  IdTable metadata_;  // class record ids to their index in out_.classes
  IdTable libraries_;
  std::size_t budget_;
  std::size_t class_bytes_ = 0;
  std::array<std::vector<Element>, kMaxDepth + 2> scratch_;
};

}  // namespace

ParsedStream Parse(std::string_view bytes) { return Parser(bytes).Run(); }

}  // namespace bm::nrbf
