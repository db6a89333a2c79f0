// Second half of reading: the parsed object table turned into records of the expected classes.
// Members are matched by name (unknown ones are ignored, missing ones keep their defaults), shared
// strings and objects come back shared, and a reference of the wrong kind, a cycle or a list larger
// than the stream could hold refuses the whole stream.

#include <cstring>
#include <deque>
#include <unordered_set>

#include "storage/internal/classes.h"
#include "storage/internal/parser.h"
#include "storage/stream.h"

namespace bm {
namespace {

using namespace nrbf;

class Builder {
 public:
  Builder(const ParsedStream& stream, std::size_t stream_size)
      : stream_(stream),
        element_budget_(static_cast<std::int64_t>(stream_size)),
        built_(stream.objects.size()),
        state_(stream.objects.size(), kUntouched),
        layout_of_class_(stream.classes.size(), nullptr) {}

  std::string RootClass() const {
    const ParsedObject& root = stream_.objects[stream_.root];
    return root.kind == ParsedObject::kClass ? std::string(root.info->name) : "(not a class)";
  }

  template <class T>
  std::shared_ptr<T> Root(const ClassDef& def) {
    if (RootClass() != def.name) Fail("the root is " + RootClass() + ", not " + def.name);
    Value root;
    root.kind = Value::kRef;
    root.ref = static_cast<std::int32_t>(stream_.root);
    return Object<T>(root, def);
  }

 private:
  enum State : std::uint8_t { kUntouched, kBuilding, kBuilt };

  [[noreturn]] static void Fail(const std::string& what) { throw ReadFailure(what); }

  const ParsedObject& Get(std::int32_t index) const { return stream_.objects[static_cast<std::size_t>(index)]; }
  const Value& MemberValue(const ParsedObject& o, std::size_t i) const { return stream_.values[o.first + i]; }

  // ---- scalars ----
  static std::uint64_t Primitive(const Value& v, PrimitiveType type, const char* member) {
    if (v.kind != Value::kPrimitive || v.primitive != type)
      Fail("member " + std::string(member) + " has the wrong type");
    return v.bits;
  }
  static bool Bool(const Value& v, const char* member) { return Primitive(v, kBoolean, member) != 0; }
  static std::int32_t Int(const Value& v, const char* member) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Primitive(v, kInt32, member)));
  }
  static float Float(const Value& v, const char* member) {
    std::uint32_t bits = static_cast<std::uint32_t>(Primitive(v, kSingle, member));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }

  NString String(const Value& v, const char* member) {
    if (v.kind == Value::kNull) return {};
    if (v.kind != Value::kRef) Fail("member " + std::string(member) + " is not a string");
    const ParsedObject& o = Get(v.ref);
    if (o.kind != ParsedObject::kString) Fail("member " + std::string(member) + " is not a string");
    // One string object per string record, so that what the stream shares stays shared; a string
    // referred to once needs no keeping.
    if (o.referrers <= 1) return NString::Shared(std::make_shared<const std::string>(stream_.Text(o)));
    std::shared_ptr<const void>& slot = built_[static_cast<std::size_t>(v.ref)];
    if (!slot) slot = std::make_shared<const std::string>(stream_.Text(o));
    return NString::Shared(std::static_pointer_cast<const std::string>(slot));
  }

  KeyCode Key(const Value& v, const char* member) {
    if (v.kind == Value::kPrimitive) return static_cast<KeyCode>(Int(v, member));
    const ParsedObject* o = v.kind == Value::kRef ? &Get(v.ref) : nullptr;
    if (!o || o->kind != ParsedObject::kClass || o->info->name != kKeyCodeClass)
      Fail("member " + std::string(member) + " is not a key code");
    for (std::size_t i = 0; i < o->count; ++i) {
      if (o->info->members[i] == kKeyCodeValue) return static_cast<KeyCode>(Int(MemberValue(*o, i), member));
    }
    Fail("key code without a value");
  }

  /// Which member of a class record holds each field of `def` (-1 for a field the record lacks, which
  /// keeps its default), worked out once per class record; members we do not know are passed over.
  struct Layout {
    const ClassDef* def;
    bool matches;
    std::vector<int> member_of_field;
  };
  const Layout& LayoutOf(const ClassInfo& info, const ClassDef& def) {
    const Layout*& cached = layout_of_class_[info.index];
    if (cached && cached->def == &def) return *cached;
    Layout l{&def, info.name == def.name, std::vector<int>(def.members.size(), -1)};
    for (std::size_t i = 0; i < info.members.size(); ++i) {
      for (std::size_t k = 0; k < def.members.size(); ++k) {
        if (def.members[k].name == info.members[i]) l.member_of_field[k] = static_cast<int>(i);
      }
    }
    layouts_.push_back(std::move(l));
    if (!cached) cached = &layouts_.back();
    return layouts_.back();
  }

  // ---- objects ----
  /// The record `v` refers to, built on the first visit. It is kept for later visits only if there can
  /// be any: when more than one reference names it, or when it is an element of a list or array that
  /// is itself met more than once (`revisited`: a list is built anew wherever it is met).
  template <class T>
  std::shared_ptr<T> Object(const Value& v, const ClassDef& def, bool revisited = false) {
    if (v.kind == Value::kNull) return nullptr;
    if (v.kind != Value::kRef) Fail("expected a " + def.name);
    const ParsedObject& o = Get(v.ref);
    if (o.kind != ParsedObject::kClass) Fail("expected a " + def.name + " at byte " + std::to_string(o.offset));
    const Layout& layout = LayoutOf(*o.info, def);
    if (!layout.matches) Fail("expected a " + def.name + " at byte " + std::to_string(o.offset));
    // Only an object of this class can have been built under this index.
    auto index = static_cast<std::size_t>(v.ref);
    if (state_[index] == kBuilding) Fail("reference cycle through object " + std::to_string(v.ref));
    if (state_[index] == kBuilt) {
      if (!built_[index]) Fail("object " + std::to_string(v.ref) + " met again");  // cannot happen, see above
      return std::const_pointer_cast<T>(std::static_pointer_cast<const T>(built_[index]));
    }
    state_[index] = kBuilding;
    auto record = std::make_shared<T>();
    std::size_t k = 0;
    Fields(*record, [&](const char* name, auto& field) {
      int member = layout.member_of_field[k++];
      if (member >= 0) Read(field, MemberValue(o, static_cast<std::size_t>(member)), name);
    });
    if (revisited || o.referrers > 1) built_[index] = record;
    state_[index] = kBuilt;
    return record;
  }

  template <class T>
  void ListMember(List<T>& list, const Value& v, const ClassDef& element) {
    list = List<T>();
    if (v.kind == Value::kNull) return;  // an absent list reads as empty
    if (v.kind != Value::kRef) Fail("expected a list of " + element.name);
    const ParsedObject& o = Get(v.ref);
    std::string prefix = std::string(kListPrefix) + element.name;
    bool named = o.kind == ParsedObject::kClass && o.info->name.compare(0, prefix.size(), prefix) == 0 &&
                 o.info->name.size() > prefix.size() &&
                 (o.info->name[prefix.size()] == ',' || o.info->name[prefix.size()] == ']');
    if (!named) Fail("expected a list of " + element.name + " at byte " + std::to_string(o.offset));
    auto index = static_cast<std::size_t>(v.ref);
    if (state_[index] == kBuilding) Fail("reference cycle through list " + std::to_string(v.ref));
    state_[index] = kBuilding;
    const Value* items = nullptr;
    std::int32_t size = 0;
    for (std::size_t i = 0; i < o.count; ++i) {
      std::string_view name = o.info->members[i];
      const Value& value = MemberValue(o, i);
      if (name == "_items") items = &value;
      if (name == "_size") size = Int(value, "_size");
      if (name == "_version") list.version = Int(value, "_version");
    }
    const ParsedObject* array = nullptr;
    if (items && items->kind == Value::kRef) array = &Get(items->ref);
    if (items && items->kind == Value::kPrimitive) Fail("list items are not an array");
    if (array && array->kind != ParsedObject::kArray) Fail("list items are not an array");
    std::int64_t length = array ? array->length : 0;
    if (size < 0 || size > length) Fail("list size " + std::to_string(size) + " outside its array");
    if (size > 0 && array->primitive_elements) Fail("list items are not records");
    element_budget_ -= size;
    if (element_budget_ < 0) Fail("lists larger than the stream");
    list.capacity = static_cast<std::int32_t>(length);
    list.items.resize(static_cast<std::size_t>(size));
    bool revisited = o.referrers > 1 || (array && array->referrers > 1);
    for (std::size_t k = 0; k < (array ? array->count : 0); ++k) {
      const Element& e = stream_.elements[array->first + k];
      if (e.index < size) list.items[static_cast<std::size_t>(e.index)] = Object<T>(e.value, element, revisited);
    }
    state_[index] = kUntouched;  // a list is built anew wherever it is met, as before
  }

  // ---- fields ----
  // Field names stay C strings until a message needs them.
  void Read(bool& field, const Value& v, const char* name) { field = Bool(v, name); }
  void Read(float& field, const Value& v, const char* name) { field = Float(v, name); }
  void Read(std::int32_t& field, const Value& v, const char* name) { field = Int(v, name); }
  void Read(NString& field, const Value& v, const char* name) { field = String(v, name); }
  void Read(KeyCode& field, const Value& v, const char* name) { field = Key(v, name); }
  template <class T>
  void Read(std::shared_ptr<T>& field, const Value& v, const char*) {
    field = Object<T>(v, ClassFor<T>());
  }
  template <class T>
  void Read(List<T>& field, const Value& v, const char*) {
    ListMember(field, v, ClassFor<T>());
  }

  const ParsedStream& stream_;
  std::int64_t element_budget_;
  std::vector<std::shared_ptr<const void>> built_;  // by object index: its record or string object
  std::vector<State> state_;
  std::vector<const Layout*> layout_of_class_;  // by class index, the first layout worked out for it
  std::deque<Layout> layouts_;                  // a deque: its elements stay where they are
};

void CheckSize(std::string_view bytes, std::size_t max_bytes) {
  if (bytes.size() > max_bytes) {
    throw ReadFailure("a stream of " + std::to_string(bytes.size()) + " bytes is larger than the " +
                      std::to_string(max_bytes) + " allowed");
  }
}

template <class T>
ReadResult<T> Read(std::string_view bytes, std::size_t max_bytes, const ClassDef& def) {
  ReadResult<T> result;
  try {
    CheckSize(bytes, max_bytes);
    ParsedStream stream = Parse(bytes);
    result.record = Builder(stream, bytes.size()).Root<T>(def);
  } catch (const ReadFailure& failure) {
    result.record = nullptr;
    result.error = failure.what();
  } catch (const std::bad_alloc&) {
    result.record = nullptr;
    result.error = "out of memory";
  }
  return result;
}

}  // namespace

ReadResult<ConstructionSave> ReadConstructionSave(std::string_view bytes, std::size_t max_bytes) {
  return Read<ConstructionSave>(bytes, max_bytes, ClassFor<ConstructionSave>());
}
ReadResult<World> ReadWorld(std::string_view bytes, std::size_t max_bytes) {
  return Read<World>(bytes, max_bytes, ClassFor<World>());
}
ReadResult<GameDataSave> ReadGameDataSave(std::string_view bytes, std::size_t max_bytes) {
  return Read<GameDataSave>(bytes, max_bytes, ClassFor<GameDataSave>());
}

ReadResult<AnyRecord> ReadAnyRecord(std::string_view bytes, std::size_t max_bytes) {
  ReadResult<AnyRecord> result;
  try {
    CheckSize(bytes, max_bytes);
    ParsedStream stream = Parse(bytes);
    Builder builder(stream, bytes.size());
    const std::string& root = builder.RootClass();
    AnyRecord record;
    if (root == ClassFor<ConstructionSave>().name) {
      record = builder.Root<ConstructionSave>(ClassFor<ConstructionSave>());
    } else if (root == ClassFor<World>().name) {
      record = builder.Root<World>(ClassFor<World>());
    } else if (root == ClassFor<GameDataSave>().name) {
      record = builder.Root<GameDataSave>(ClassFor<GameDataSave>());
    } else {
      throw ReadFailure("the root is " + root + ", not a construction, world or player record");
    }
    result.record = std::make_shared<AnyRecord>(std::move(record));
  } catch (const ReadFailure& failure) {
    result.error = failure.what();
  } catch (const std::bad_alloc&) {
    result.error = "out of memory";
  }
  return result;
}

}  // namespace bm
