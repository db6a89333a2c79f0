// Writes a record tree as the reference writer does: objects in the order they were first referred to
// (breadth first), strings inline where first met, one id counter for objects, strings, arrays, key
// codes and libraries. The counter moves for every non-null thing met, also when that thing already
// has an id (the number is then lost), except when it is the very thing met just before; the files of
// the reference writer have exactly these gaps, so a rewritten file keeps its bytes.

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "storage/internal/classes.h"
#include "storage/stream.h"

namespace bm {
namespace {

using namespace nrbf;

/// Identity of a thing in the stream: its address and what it is (a list and its first member can
/// share an address).
enum class Kind : std::uint8_t { kObject, kString, kList, kArray, kLibrary };
struct Key {
  const void* address = nullptr;
  Kind kind = Kind::kObject;
  bool operator==(const Key&) const = default;
};
/// Ids by key: an open table in one block of memory (a node per key would cost more than the writing).
/// Keys are addresses of the tree being written, not choices of a file, so a plain mix spreads them.
class IdMap {
 public:
  void Reserve(std::size_t keys) {
    std::size_t size = 16;
    while (size < 2 * keys) size *= 2;
    if (size > slots_.size()) Rehash(size);
  }
  /// The id of `key`, given `id` if it has none yet (then `inserted` is true).
  std::int32_t FindOrAdd(Key key, std::int32_t id, bool& inserted) {
    if (2 * (count_ + 1) > slots_.size()) Rehash(slots_.empty() ? 16 : 2 * slots_.size());
    Slot& slot = slots_[SlotOf(key)];
    inserted = slot.key.address == nullptr;
    if (inserted) {
      slot = {key, id};
      ++count_;
    }
    return slot.id;
  }

 private:
  struct Slot {
    Key key;
    std::int32_t id = 0;
  };
  std::size_t SlotOf(Key key) const {
    std::size_t mask = slots_.size() - 1;
    std::uint64_t x = reinterpret_cast<std::uintptr_t>(key.address) ^ static_cast<std::uint64_t>(key.kind);
    std::size_t at = static_cast<std::size_t>((x * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (slots_[at].key.address != nullptr && !(slots_[at].key == key)) at = (at + 1) & mask;
    return at;
  }
  void Rehash(std::size_t size) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    for (const Slot& s : old)
      if (s.key.address != nullptr) slots_[SlotOf(s.key)] = s;
  }
  std::vector<Slot> slots_;  // a power of two long, at most half full
  std::size_t count_ = 0;
};

/// The zero-length backing array that every list of one element class with no capacity shares.
template <class T>
const void* EmptyArrayOf() {
  static const char tag = 0;
  return &tag;
}

/// Roughly the bytes and the things with ids that a record tree takes in the stream, so that the
/// writer makes room once: growing a large stream step by step costs more than writing it. Shared
/// strings and records count at every use, except a construction in several world entries.
struct SizeEstimate {
  std::size_t bytes = 0;
  std::size_t things = 0;
  std::unordered_set<const ConstructionSave*> constructions;

  void operator()(const char*, bool) { bytes += 1; }
  void operator()(const char*, float) { bytes += 4; }
  void operator()(const char*, std::int32_t) { bytes += 4; }
  void operator()(const char*, KeyCode) { bytes += 13, ++things; }
  void operator()(const char*, const NString& s) { bytes += 6 + s.str().size(), ++things; }
  template <class T>
  void operator()(const char*, const std::shared_ptr<T>& record) {
    bytes += 5;
    if (record) Record(*record);
  }
  template <class T>
  void operator()(const char*, const List<T>& list) {
    bytes += 40 + 5 * static_cast<std::size_t>(std::max<std::int32_t>(list.capacity, 0)), things += 2;
    for (const auto& item : list) (*this)(nullptr, item);
  }
  template <class T>
  void Record(const T& record) {
    bytes += 9, ++things;
    Fields(record, *this);
  }
  void Record(const ConstructionSave& record) {
    if (!constructions.insert(&record).second) return;
    bytes += 9, ++things;
    Fields(record, *this);
  }
};

class Writer {
 public:
  template <class T>
  std::string Run(const T& root) {
    SizeEstimate estimate;
    estimate.Record(root);
    out_.reserve(std::min(estimate.bytes + 1024, kMaxStreamBytes));  // the class records come on top
    ids_.Reserve(estimate.things);
    queue_.reserve(estimate.things);
    bool is_new = false;
    std::int32_t root_id = Meet({&root, Kind::kObject}, is_new);
    PutByte(kHeader);
    PutInt(root_id);
    PutInt(-1);
    PutInt(1);
    PutInt(0);
    WriteRecord(root, root_id);
    // The queue grows while it is worked through: objects met in a record wait behind it.
    for (std::size_t next = 0; next < queue_.size(); ++next) {
      Pending pending = queue_[next];
      pending.write(*this, pending);
    }
    PutByte(kMessageEnd);
    return std::move(out_);
  }

 private:
  // ---- bytes ----
  void PutByte(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }
  void PutInt(std::int32_t v) {
    std::uint32_t u = static_cast<std::uint32_t>(v);
    const char bytes[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                           static_cast<char>(u >> 24)};
    out_.append(bytes, 4);
  }
  void PutFloat(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    PutInt(static_cast<std::int32_t>(u));
  }
  void PutBool(bool b) { PutByte(b ? 1 : 0); }
  void PutText(std::string_view s) {
    std::size_t n = s.size();
    do {
      std::uint8_t b = n & 0x7F;
      n >>= 7;
      PutByte(n ? (b | 0x80) : b);
    } while (n);
    out_.append(s);
  }

  // ---- ids ----
  std::int32_t Meet(Key key, bool& is_new) {
    is_new = false;
    if (key == previous_) return previous_id_;
    std::int32_t number = next_id_++;
    std::int32_t id = ids_.FindOrAdd(key, number, is_new);
    previous_ = key;
    previous_id_ = id;
    return id;
  }

  std::int32_t LibraryId(Library library) {
    if (library == Library::kNone) return 0;
    std::int32_t& id = library == Library::kRecords ? records_library_ : keycode_library_;
    if (id == 0) {
      bool is_new = false;
      id = Meet({&id, Kind::kLibrary}, is_new);
      PutByte(kLibrary);
      PutInt(id);
      PutText(library == Library::kRecords ? kRecordsLibrary : kKeyCodeLibrary);
    }
    return id;
  }

  /// The class part of an object's record: the full description the first time, then a pointer to it.
  void BeginObject(const ClassDef& def, std::int32_t id, Library own_library) {
    auto it = metadata_.find(&def);
    if (it != metadata_.end()) {
      PutByte(kClassWithId);
      PutInt(id);
      PutInt(it->second);
      return;
    }
    std::int32_t own = LibraryId(own_library);
    for (const MemberDef& m : def.members) LibraryId(m.library);
    metadata_.emplace(&def, id);
    PutByte(def.system ? kSystemClassWithMembersAndTypes : kClassWithMembersAndTypes);
    PutInt(id);
    PutText(def.name);
    PutInt(static_cast<std::int32_t>(def.members.size()));
    for (const MemberDef& m : def.members) PutText(m.name);
    for (const MemberDef& m : def.members) PutByte(m.type);
    for (const MemberDef& m : def.members) {
      if (m.type == kPrimitive) PutByte(m.primitive);
      if (m.type == kSystemClass) PutText(m.type_name);
      if (m.type == kClass) {
        PutText(m.type_name);
        PutInt(LibraryId(m.library));
      }
    }
    if (!def.system) PutInt(own);
  }

  // ---- member values ----
  void Value(const NString& s) {
    if (s.is_null()) return PutByte(kObjectNull);
    bool is_new = false;
    std::int32_t id = Meet({s.object().get(), Kind::kString}, is_new);
    if (!is_new) {
      PutByte(kMemberReference);
      return PutInt(id);
    }
    PutByte(kObjectString);
    PutInt(id);
    PutText(*s.object());
  }

  template <class T>
  void Value(const std::shared_ptr<T>& object) {
    if (!object) return PutByte(kObjectNull);
    bool is_new = false;
    std::int32_t id = Meet({object.get(), Kind::kObject}, is_new);
    if (is_new) {
      queue_.push_back({[](Writer& w, const Pending& p) { w.WriteRecord(*static_cast<const T*>(p.what), p.id); },
                        object.get(), id, 0});
    }
    PutByte(kMemberReference);
    PutInt(id);
  }

  template <class T>
  void Value(const List<T>& list) {
    bool is_new = false;
    std::int32_t id = Meet({&list, Kind::kList}, is_new);
    if (is_new) {
      queue_.push_back(
          {[](Writer& w, const Pending& p) { w.WriteList(*static_cast<const List<T>*>(p.what), p.id); }, &list, id, 0});
    }
    PutByte(kMemberReference);
    PutInt(id);
  }

  void Value(KeyCode key) {
    // A key code is a value, written in place with a negative id of its own.
    std::int32_t id = -(next_id_++);
    if (keycode_metadata_ == 0) {
      keycode_metadata_ = id;
      const ClassDef& def = KeyCodeClass();
      PutByte(kClassWithMembersAndTypes);
      PutInt(id);
      PutText(def.name);
      PutInt(1);
      PutText(kKeyCodeValue);
      PutByte(kPrimitive);
      PutByte(kInt32);
      PutInt(LibraryId(Library::kKeyCode));
    } else {
      PutByte(kClassWithId);
      PutInt(id);
      PutInt(keycode_metadata_);
    }
    PutInt(static_cast<std::int32_t>(key));
  }

  // ---- records ----
  void Put(bool b) { PutBool(b); }
  void Put(float f) { PutFloat(f); }
  void Put(std::int32_t v) { PutInt(v); }
  template <class T>
  void Put(const T& value) {
    Value(value);
  }

  template <class T>
  void WriteRecord(const T& r, std::int32_t id) {
    BeginObject(ClassFor<T>(), id, Library::kRecords);
    Fields(r, [this](const char*, const auto& field) { Put(field); });
  }

  template <class T>
  void WriteList(const List<T>& list, std::int32_t id) {
    const ClassDef& element = ClassFor<T>();
    BeginObject(ListClass(element), id, Library::kNone);
    std::int32_t capacity = std::max<std::int32_t>(list.capacity, static_cast<std::int32_t>(list.size()));
    Key array{capacity == 0 ? EmptyArrayOf<T>() : &list, Kind::kArray};
    bool is_new = false;
    std::int32_t array_id = Meet(array, is_new);
    if (is_new) {
      queue_.push_back({[](Writer& w, const Pending& p) {
                          w.WriteArray(*static_cast<const List<T>*>(p.what), ClassFor<T>(), p.id, p.length);
                        },
                        &list, array_id, capacity});
    }
    PutByte(kMemberReference);
    PutInt(array_id);
    PutInt(static_cast<std::int32_t>(list.size()));
    PutInt(list.version);
  }

  template <class T>
  void WriteArray(const List<T>& list, const ClassDef& element, std::int32_t id, std::int32_t length) {
    PutByte(kBinaryArray);
    PutInt(id);
    PutByte(0);  // single-dimensional
    PutInt(1);
    PutInt(length);
    PutByte(kClass);
    PutText(element.name);
    PutInt(LibraryId(Library::kRecords));
    std::int64_t nulls = 0;
    for (const auto& item : list.items) {
      if (!item) {
        ++nulls;
        continue;
      }
      PutNulls(nulls);
      nulls = 0;
      Value(item);
    }
    PutNulls(nulls + length - static_cast<std::int64_t>(list.size()));
  }

  void PutNulls(std::int64_t count) {
    if (count <= 0) return;
    if (count == 1) return PutByte(kObjectNull);
    if (count < 256) {
      PutByte(kObjectNullMultiple256);
      return PutByte(static_cast<std::uint8_t>(count));
    }
    PutByte(kObjectNullMultiple);
    PutInt(static_cast<std::int32_t>(count));
  }

  std::string out_;
  std::int32_t next_id_ = 1;
  IdMap ids_;
  Key previous_;
  std::int32_t previous_id_ = 0;
  /// A record, list or array that has its id and waits to be written.
  struct Pending {
    void (*write)(Writer&, const Pending&);
    const void* what;
    std::int32_t id;
    std::int32_t length;  // arrays
  };
  std::vector<Pending> queue_;
  std::unordered_map<const ClassDef*, std::int32_t> metadata_;
  std::int32_t keycode_metadata_ = 0;
  std::int32_t records_library_ = 0;
  std::int32_t keycode_library_ = 0;
};

}  // namespace

std::string WriteStream(const ConstructionSave& root) { return Writer().Run(root); }
std::string WriteStream(const World& root) { return Writer().Run(root); }
std::string WriteStream(const GameDataSave& root) { return Writer().Run(root); }
std::string WriteStream(const AnyRecord& root) {
  return std::visit([](const auto& r) { return r ? WriteStream(*r) : std::string(); }, root);
}

}  // namespace bm
