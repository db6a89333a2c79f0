/*
 * Keeps the table of component and struct types, reads their fields from JSON, copies them between
 * instances and calls their operations by name. Registration functions queue up before use, and
 * the first lookup that needs them runs them all and then folds base types into derived ones. From
 * then on a TypeInfo leads from a field name to a codec and an accessor, which together turn an
 * untyped owner pointer into a typed read or copy. References cannot be resolved while parsing, so
 * codecs queue them in the RefContext for the caller to finish.
 */
#include "platform/scene/registry.h"

#include <algorithm>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/io/log.h"
#include "platform/scene/template.h"

namespace bm {

using nlohmann::json;

// ---- registry ----

Registry& Registry::Get() {
  // Built on the first call, so registrations can reach it whatever the order in which other
  // statics are set up.
  static Registry registry;
  return registry;
}

// Adding a name again returns the same TypeInfo with the fields and operations it already holds.
// Each TypeInfo sits behind a unique_ptr, so the raw pointers in by_type_ and the references held
// by TypeBuilder stay valid when the map rehashes.
TypeInfo& Registry::Add(std::string name, std::type_index type) {
  auto& slot = by_name_[name];
  if (!slot) slot = std::make_unique<TypeInfo>();
  slot->name = std::move(name);
  slot->type = type;
  by_type_[type] = slot.get();
  return *slot;
}

const TypeInfo* Registry::Find(std::string_view name) const {
  // Lookup triggers registration, so callers need no set-up call. A lookup made from inside a
  // registration function returns from this call at once and sees only what has been added so far.
  RegisterAllTypes();
  auto it = by_name_.find(std::string(name));
  return it == by_name_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::Find(std::type_index type) const {
  RegisterAllTypes();
  auto it = by_type_.find(type);
  return it == by_type_.end() ? nullptr : it->second;
}

void Registry::AddEnum(std::type_index type, std::string name, std::vector<std::pair<std::string, int>> members) {
  enums_[type] = {std::move(name), std::move(members)};
}

// Unlike Find, this does not start registration; it answers from what AddEnum has stored up to
// now. The pointer leads into the map's own entry.
const std::vector<std::pair<std::string, int>>* Registry::FindEnum(std::type_index type) const {
  auto it = enums_.find(type);
  return it == enums_.end() ? nullptr : &it->second.second;
}

const std::string& Registry::EnumName(std::type_index type) const {
  static const std::string unknown = "enum";
  auto it = enums_.find(type);
  return it == enums_.end() ? unknown : it->second.first;
}

// Builds one text line per type and per enumeration, sorts the lines and hashes them in turn. A
// type "door" with a float field "speed" gives "door speed:float". Field order within a line
// counts, and inherited fields are included because merging has already run.
uint64_t Registry::Fingerprint() const {
  RegisterAllTypes();
  std::vector<std::string> lines;
  for (const auto& [name, type] : by_name_) {
    std::string line = name;
    for (const FieldInfo& f : type->fields)
      line.append(" ").append(f.name).append(":").append(f.codec ? f.codec->type_name : "");
    lines.push_back(std::move(line));
  }
  for (const auto& [type, named_members] : enums_) {
    std::string line = "enum " + named_members.first;
    for (const auto& [member, value] : named_members.second)
      line.append(" ").append(member).append("=").append(std::to_string(value));
    lines.push_back(std::move(line));
  }
  // The maps are unordered, so without sorting the same set of types could hash differently from
  // one run to the next.
  std::sort(lines.begin(), lines.end());
  uint64_t hash = HashBytes({});
  // Each hash is fed into the next, and the newline marks where a line ends, so moving text from
  // one line to its neighbour changes the input.
  for (const std::string& line : lines) hash = HashBytes(line + "\n", hash);
  return hash;
}

void Registry::MergeBases() {
  std::function<void(TypeInfo&)> merge = [&](TypeInfo& t) {
    if (t.bases_merged) return;
    // Set before the recursion, so a base shared by several types is merged once and a cycle of
    // bases ends instead of recursing forever.
    t.bases_merged = true;
    std::vector<FieldInfo> inherited;
    for (auto& [type, cast] : t.bases) {
      auto it = by_type_.find(type);
      // A base that was never registered contributes nothing and raises no error.
      if (it == by_type_.end()) continue;
      TypeInfo& base = *it->second;
      // The base must be complete first: its field list then already holds what it inherited, so
      // one pass here covers the whole chain.
      merge(base);
      for (const FieldInfo& f : base.fields) {
        // The inherited accessor first converts the derived pointer to the base pointer, then
        // applies the base's own accessor. The conversion matters under multiple inheritance,
        // where a base may lie at an offset inside the object. Both functions are copied, so the
        // lambda does not depend on the loop variables.
        auto access = f.access;
        auto up = cast;
        inherited.push_back({f.name, f.codec, [access, up](void* o) { return access(up(o)); }});
      }
      // emplace leaves an existing key alone, so an operation the derived type registered under
      // the same name wins over the base's.
      for (auto& [n, op] : base.operations) t.operations.emplace(n, op);
    }
    t.fields.insert(t.fields.begin(), inherited.begin(), inherited.end());
  };
  for (auto& [name, t] : by_name_) merge(*t);
}

// Linear search that returns the first match. The pointer leads into the fields vector, so it must
// not be kept across a change to that vector, such as merging.
const FieldInfo* TypeInfo::FindField(std::string_view field) const {
  for (auto& f : fields)
    if (f.name == field) return &f;
  return nullptr;
}

const Operation* TypeInfo::FindOperation(std::string_view op) const {
  auto it = operations.find(std::string(op));
  return it == operations.end() ? nullptr : &it->second;
}

// ---- codecs ----

namespace codec {
namespace {

const char* JsonKind(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "a list";
    case json::value_t::object: return "an object";
    case json::value_t::number_float: return "a number";
    default: return "a whole number";
  }
}

// Passes ok through, so callers can test and report in one expression; error is written only on
// failure.
bool Expect(bool ok, const json& j, const char* what, std::string& error) {
  if (!ok) error = std::string("expected ") + what + ", found " + JsonKind(j);
  return ok;
}

// Writes n consecutive floats from out, so the vector codecs that pass &v.x rely on their members
// lying side by side in order. The length is checked before anything is written, but a bad element
// stops the loop with the earlier ones already stored.
bool Floats(const json& j, float* out, size_t n, const char* what, std::string& error) {
  if (!Expect(j.is_array() && j.size() == n, j, what, error)) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!Expect(j[i].is_number(), j, what, error)) return false;
    out[i] = j[i].get<float>();
  }
  return true;
}

// Wraps a typed parse function in the untyped Codec interface. remap stays empty, which tells
// CopyFields and MakeList that the value holds no object references.
template <class T>
Codec Plain(std::string name, std::function<bool(const json&, T&, std::string&)> parse) {
  Codec c;
  c.type_name = std::move(name);
  c.parse = [parse](const json& j, void* dst, RefContext&, std::string& e) {
    return parse(j, *static_cast<T*>(dst), e);
  };
  c.assign = [](void* d, const void* s) { *static_cast<T*>(d) = *static_cast<const T*>(s); };
  return c;
}

// Takes two hex digits per channel after the '#', scaled by 255: "#FF8000" gives 1, 128/255 (about
// 0.502), 0 and, having no fourth pair, alpha 1. The length test comes first so that every index
// used below exists.
bool ParseHexColor(const std::string& s, bm::Color& out) {
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  auto hex = [&](size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.0f; };
  try {
    // std::stoi throws when it finds no digits to convert; the catch turns that into an ordinary
    // parse failure.
    out = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace

const Codec& Bool() {
  static const Codec c = Plain<bool>("bool", [](const json& j, bool& v, std::string& e) {
    if (!Expect(j.is_boolean(), j, "a boolean", e)) return false;
    v = j.get<bool>();
    return true;
  });
  return c;
}

const Codec& Int() {
  static const Codec c = Plain<int>("int", [](const json& j, int& v, std::string& e) {
    // A number written with a fraction, even 2.0, is held as a float by the JSON library and is
    // refused here, whereas the float codec takes whole numbers too.
    if (!Expect(j.is_number_integer(), j, "a whole number", e)) return false;
    v = j.get<int>();
    return true;
  });
  return c;
}

const Codec& Float() {
  static const Codec c = Plain<float>("float", [](const json& j, float& v, std::string& e) {
    if (!Expect(j.is_number(), j, "a number", e)) return false;
    v = j.get<float>();
    return true;
  });
  return c;
}

const Codec& String() {
  static const Codec c = Plain<std::string>("string", [](const json& j, std::string& v, std::string& e) {
    if (!Expect(j.is_string(), j, "a string", e)) return false;
    v = j.get<std::string>();
    return true;
  });
  return c;
}

const Codec& Vec2() {
  static const Codec c = Plain<bm::Vec2>("vector2", [](const json& j, bm::Vec2& v, std::string& e) {
    return Floats(j, &v.x, 2, "a list of 2 numbers", e);
  });
  return c;
}

const Codec& Vec3() {
  static const Codec c = Plain<bm::Vec3>("vector3", [](const json& j, bm::Vec3& v, std::string& e) {
    return Floats(j, &v.x, 3, "a list of 3 numbers", e);
  });
  return c;
}

const Codec& Vec4() {
  static const Codec c = Plain<bm::Vec4>("vector4", [](const json& j, bm::Vec4& v, std::string& e) {
    return Floats(j, &v.x, 4, "a list of 4 numbers", e);
  });
  return c;
}

const Codec& Quat() {
  // [x, y, z] Euler degrees, or [x, y, z, w] a quaternion.
  static const Codec c = Plain<bm::Quat>("rotation", [](const json& j, bm::Quat& q, std::string& e) {
    float f[4];
    // The length alone picks the form. Anything that is not a list of 3 goes on to the 4-number
    // check, which also produces the error for values that are not lists.
    if (j.is_array() && j.size() == 3) {
      if (!Floats(j, f, 3, "3 Euler angles or a quaternion of 4 numbers", e)) return false;
      q = bm::Quat::Euler(f[0], f[1], f[2]);
      return true;
    }
    if (!Floats(j, f, 4, "3 Euler angles or a quaternion of 4 numbers", e)) return false;
    // Normalised so that rounded numbers typed into a template still give a unit rotation.
    q = bm::Quat{f[0], f[1], f[2], f[3]}.Normalized();
    return true;
  });
  return c;
}

const Codec& Color() {
  // [r, g, b], [r, g, b, a] (0..1) or "#RRGGBB" / "#RRGGBBAA".
  static const Codec c = Plain<bm::Color>("colour", [](const json& j, bm::Color& v, std::string& e) {
    if (j.is_string()) {
      if (ParseHexColor(j.get<std::string>(), v)) return true;
      e = "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found \"" + j.get<std::string>() + "\"";
      return false;
    }
    float f[4] = {1, 1, 1, 1};
    // The comma expression assigns the colour only after Floats succeeds and then yields true;
    // alpha is fixed at 1.
    if (j.is_array() && j.size() == 3) return Floats(j, f, 3, "a colour", e) && (v = {f[0], f[1], f[2], 1}, true);
    if (!Floats(j, f, 4, "a colour of 3 or 4 numbers or \"#RRGGBB\"", e)) return false;
    v = {f[0], f[1], f[2], f[3]};
    return true;
  });
  return c;
}

// Handles an enumeration knowing only its type and byte size. The display name is taken now, so it
// reads "enum" if the enumeration has not been added yet, while the members are looked up at each
// parse. Whole numbers are stored without checking that they match a member.
Codec MakeEnum(std::type_index type, size_t size) {
  Codec c;
  c.type_name = Registry::Get().EnumName(type);
  c.parse = [type, size](const json& j, void* dst, RefContext&, std::string& e) {
    const auto* members = Registry::Get().FindEnum(type);
    int value = 0;
    if (j.is_number_integer()) {
      value = j.get<int>();
    } else if (j.is_string() && members) {
      std::string name = j.get<std::string>();
      bool found = false;
      for (auto& [n, v] : *members)
        if (n == name) value = v, found = true;
      if (!found) {
        e = "\"" + name + "\" is not a member of " + Registry::Get().EnumName(type);
        return false;
      }
    } else {
      e = std::string("expected a member name of ") + Registry::Get().EnumName(type) + ", found " + JsonKind(j);
      return false;
    }
    // The write has to match the width of the enumeration's storage; a full int written to a
    // one-byte field would overwrite its neighbours.
    if (size == 1) *static_cast<int8_t*>(dst) = static_cast<int8_t>(value);
    else if (size == 2) *static_cast<int16_t*>(dst) = static_cast<int16_t>(value);
    else *static_cast<int32_t*>(dst) = value;
    return true;
  };
  c.assign = [size](void* d, const void* s) { std::memcpy(d, s, size); };
  return c;
}

// set and get translate between the typed handle and a plain Object, so one codec serves handles
// to objects and to components. For a component handle, set looks the component up on the given
// object.
Codec MakeRef(std::string target_name, std::function<void(void*, Object*)> set,
              std::function<Object*(const void*)> get) {
  Codec c;
  c.type_name = "reference to " + target_name;
  c.parse = [set](const json& j, void* dst, RefContext& ctx, std::string& e) {
    if (j.is_null()) {
      set(dst, nullptr);
      return true;
    }
    if (!Expect(j.is_string(), j, "a path to an object (\"../panel\", \"child/grandchild\", \"/root\")", e))
      return false;
    // The target may not exist yet, so only its path, the object it starts from and a setter are
    // queued. The setter keeps dst, so the field must stay at the same address until the pending
    // list has been worked through.
    ctx.pending.push_back({[set, dst](Object* o) { set(dst, o); }, ctx.self, j.get<std::string>(), ctx.where});
    return true;
  };
  c.assign = [set, get](void* d, const void* s) { set(d, get(s)); };
  c.remap = [set, get](void* v, const std::function<Object*(Object*)>& remap) {
    if (Object* o = get(v)) set(v, remap(o));
  };
  return c;
}

// Keeps a pointer to the element codec, which must therefore outlive the list codec; CodecFor
// meets this by returning function statics.
Codec MakeList(const Codec& element, ListOps ops, std::function<void(void*, const void*)> assign) {
  Codec c;
  c.type_name = "list of " + element.type_name;
  const Codec* el = &element;
  c.parse = [el, ops](const json& j, void* dst, RefContext& ctx, std::string& e) {
    if (!Expect(j.is_array(), j, ("a list of " + el->type_name).c_str(), e)) return false;
    // Sized in full before any item is parsed, because items may queue setters holding their own
    // address. Growing the list one item at a time could move earlier items and leave those
    // setters pointing at freed memory.
    ops.resize(dst, j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      if (!el->parse(j[i], ops.at(dst, i), ctx, e)) {
        // Each level puts its position in front, so a nested failure reads like "item 2: speed:
        // expected a number, found a string".
        e = "item " + std::to_string(i) + ": " + e;
        return false;
      }
    }
    return true;
  };
  c.assign = std::move(assign);
  // Decided once, when the codec is built: a list whose elements hold no references gets no remap,
  // and copying skips the walk.
  if (element.remap) {
    c.remap = [el, ops](void* v, const std::function<Object*(Object*)>& remap) {
      size_t n = ops.size(v);
      for (size_t i = 0; i < n; ++i) el->remap(ops.at(v, i), remap);
    };
  }
  return c;
}

Codec MakeStruct(std::type_index type, std::function<void(void*, const void*)> assign) {
  // Looked up when used, so that structs and the types holding them may register in any order.
  Codec c;
  c.type_name = "struct";
  c.parse = [type](const json& j, void* dst, RefContext& ctx, std::string& e) {
    const TypeInfo* t = Registry::Get().Find(type);
    if (!t) {
      e = "a field of a struct type that was never registered";
      return false;
    }
    if (!Expect(j.is_object(), j, ("an object of type " + t->name).c_str(), e)) return false;
    // Only the keys present in the JSON are touched; other fields keep the values they had. An
    // unknown key is an error, so a misspelt field does not pass silently.
    for (auto& [key, value] : j.items()) {
      const FieldInfo* f = t->FindField(key);
      if (!f) {
        e = "unknown field \"" + key + "\" of " + t->name;
        return false;
      }
      if (!f->codec->parse(value, f->access(dst), ctx, e)) {
        e = key + ": " + e;
        return false;
      }
    }
    return true;
  };
  c.assign = std::move(assign);
  // Installed for every struct, since its fields may not be known yet. It visits registered fields
  // only, while assign copies the whole struct.
  c.remap = [type](void* v, const std::function<Object*(Object*)>& remap) {
    if (const TypeInfo* t = Registry::Get().Find(type))
      for (auto& f : t->fields)
        if (f.codec->remap) f.codec->remap(f.access(v), remap);
  };
  return c;
}

const Codec& EventListCodec() {
  // [{"target": "/constructor", "component": "constructor", "op": "OpenCategory", "arg": 2}, ...]
  static const Codec c = [] {
    Codec c;
    c.type_name = "event";
    c.parse = [](const json& j, void* dst, RefContext& ctx, std::string& e) {
      auto& list = *static_cast<EventList*>(dst);
      if (!Expect(j.is_array(), j, "a list of event bindings", e)) return false;
      list.bindings.resize(j.size());
      for (size_t i = 0; i < j.size(); ++i) {
        const json& b = j[i];
        // op is the one required key.
        if (!b.is_object() || !b.contains("op") || !b["op"].is_string()) {
          e = "binding " + std::to_string(i) + ": expected {\"target\", \"component\", \"op\", \"arg\"}";
          return false;
        }
        EventBinding& out = list.bindings[i];
        out.operation = b["op"].get<std::string>();
        if (b.contains("component")) out.component = b["component"].get<std::string>();
        if (b.contains("arg")) {
          const json& a = b["arg"];
          // The whole-number test must precede the general one, which is true for integers as
          // well: 2 is stored as int, 2.5 as float. An arg of another kind, such as null, leaves
          // the argument empty, and the event's own value is passed instead.
          if (a.is_boolean()) out.argument = a.get<bool>();
          else if (a.is_number_integer()) out.argument = a.get<int>();
          else if (a.is_number()) out.argument = a.get<float>();
          else if (a.is_string()) out.argument = a.get<std::string>();
        }
        // Without a target the path is ".", which is queued and resolved like a written one.
        std::string path = b.value("target", ".");
        // The setter holds the list and an index, not the address of the binding, so it reaches
        // the right entry even if the vector's storage moves.
        ctx.pending.push_back(
            {[dst, i](Object* o) { static_cast<EventList*>(dst)->bindings[i].target = o; }, ctx.self, path, ctx.where});
      }
      return true;
    };
    c.assign = [](void* d, const void* s) { *static_cast<EventList*>(d) = *static_cast<const EventList*>(s); };
    c.remap = [](void* v, const std::function<Object*(Object*)>& remap) {
      for (auto& b : static_cast<EventList*>(v)->bindings)
        if (Object* o = b.target.Get()) b.target = remap(o);
    };
    return c;
  }();
  return c;
}

}  // namespace codec

// ---- messages ----

namespace detail {
// The type name printed is the C++ implementation's own spelling and may be mangled.
void ReportBadArgument(const Component& c, std::string_view op, const std::any& arg) {
  Log("message " + std::string(op) + " to " + (c.type() ? c.type()->name : "component") + " on " +
      (c.object() ? c.object()->Path() : "?") + ": argument of type " + arg.type().name() + " does not fit; ignored");
}
}  // namespace detail

// The result says whether the type has the operation, not whether it ran: an argument that does
// not fit is logged by the operation wrapper, and this still returns true.
bool Invoke(Component& component, std::string_view op, const std::any& arg) {
  const TypeInfo* t = component.type();
  if (!t) return false;
  const Operation* fn = t->FindOperation(op);
  if (!fn) return false;
  (*fn)(component, arg);
  return true;
}

bool SendMessage(Object& object, std::string_view op, const std::any& arg) {
  if (!object.active_in_hierarchy()) return false;
  bool any = false;
  // Copy: an operation may add or remove components.
  std::vector<Handle<Component>> targets;
  for (auto& c : object.components()) targets.emplace_back(c.get());
  for (auto& h : targets)
    if (Component* c = h.Get()) any = Invoke(*c, op, arg) || any;
  return any;
}

bool BroadcastMessage(Object& object, std::string_view op, const std::any& arg) {
  if (!object.active_in_hierarchy()) return false;
  std::vector<Handle<Object>> tree;
  // The tree is gathered first because operations may change it. SendMessage tests each object
  // again, so one that an earlier operation switched off is skipped.
  object.ForEachInTree([&](Object& o) { tree.emplace_back(&o); });
  bool any = false;
  for (auto& h : tree)
    if (Object* o = h.Get()) any = SendMessage(*o, op, arg) || any;
  return any;
}

void EventList::Invoke(const std::any& value) const {
  for (const EventBinding& b : bindings) {
    Object* target = b.target.Get();
    if (!target) continue;
    // A fixed argument in the binding takes precedence over the event's value.
    const std::any& arg = b.argument.has_value() ? b.argument : value;
    if (b.component.empty()) {
      SendMessage(*target, b.operation, arg);
      continue;
    }
    // Components are matched by registered type name and called directly, without the active check
    // that SendMessage makes. They are collected first, as an operation may alter the target's
    // components.
    std::vector<Handle<Component>> comps;
    for (auto& c : target->components())
      if (c->type() && c->type()->name == b.component) comps.emplace_back(c.get());
    // The bm:: qualifier is needed because the member function Invoke hides the free one here.
    for (auto& h : comps)
      if (Component* c = h.Get()) bm::Invoke(*c, b.operation, arg);
  }
}

// Does nothing unless both components have the same registered type, since the accessors of one
// type are meaningless on another.
void CopyFields(Component& dst, const Component& src, const std::function<Object*(Object*)>& remap) {
  const TypeInfo* t = src.type();
  if (!t || !t->self || dst.type() != t) return;
  void* d = t->self(&dst);
  // The accessors take a plain void*, hence the const_cast; the source is only read from, through
  // assign's const pointer.
  void* s = t->self(const_cast<Component*>(&src));
  for (const FieldInfo& f : t->fields) {
    void* dm = f.access(d);
    f.codec->assign(dm, f.access(s));
    // Must follow assign: the copied value still refers to the source's objects, and remap
    // exchanges them for the ones the new instance should use.
    if (f.codec->remap) f.codec->remap(dm, remap);
  }
}

// ---- registration ----

namespace {
// Registration objects in other source files are constructed in no fixed order relative to each
// other, so the list is a function static that comes into being on first use.
std::vector<void (*)()>& Registrations() {
  static std::vector<void (*)()> list;
  return list;
}
bool& Registered() {
  static bool done = false;
  return done;
}
}  // namespace

Registration::Registration(void (*fn)()) { Registrations().push_back(fn); }

// Registrations have to be in place before the first call; one added afterwards stays in the list
// without being run.
void RegisterAllTypes() {
  if (Registered()) return;
  // Set before the functions run, so that a lookup made by one of them does not start the whole
  // process again.
  Registered() = true;
  for (auto fn : Registrations()) fn();
  // Merging waits until every function has run, which lets a derived type be registered before its
  // base.
  Registry::Get().MergeBases();
}

}  // namespace bm
