#pragma once
// The type registry: components and plain structs with their field tables (how templates set them and
// how Instantiate copies them), enumerations by member name, and operations callable by name (messages
// and interface events).
//
//   RegisterComponent<orbit_cam>("orbit_cam")
//       .Field("speed_rotation", &orbit_cam::speed_rotation)
//       .Operation("LockCam", &orbit_cam::LockCam);

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/object.h"

namespace bm {

/// References found while loading, resolved once the whole tree exists.
struct RefContext {
  struct Pending {
    std::function<void(Object*)> set;
    Object* from = nullptr;
    std::string path;
    std::string where;  // "object path: field" for errors
  };
  Object* self = nullptr;  // object whose component is being read
  std::string where;       // "object path: field"
  std::vector<Pending> pending;
};

/// How one value type is read from template JSON and copied into an instance.
struct Codec {
  std::string type_name;
  std::function<bool(const nlohmann::json&, void* dst, RefContext&, std::string& error)> parse;
  std::function<void(void* dst, const void* src)> assign;
  /// Rewrites object references inside the value; empty when the type holds none.
  std::function<void(void* value, const std::function<Object*(Object*)>& remap)> remap;
};

struct FieldInfo {
  std::string name;
  const Codec* codec = nullptr;
  std::function<void*(void*)> access;  // from the owner (as its registered type) to the member
};

using Operation = std::function<void(Component&, const std::any&)>;

class TypeInfo {
 public:
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> factory;  // components only
  std::function<void*(Component*)> self;                // component → pointer to its registered type
  std::vector<FieldInfo> fields;
  std::unordered_map<std::string, Operation> operations;
  /// Base types whose fields and operations this type inherits (merged once all types are in).
  std::vector<std::pair<std::type_index, std::function<void*(void*)>>> bases;
  bool bases_merged = false;

  const FieldInfo* FindField(std::string_view field) const;
  const Operation* FindOperation(std::string_view op) const;
};

/// The registry of every component and struct type, by name and by C++ type.
class Registry {
 public:
  static Registry& Get();
  TypeInfo& Add(std::string name, std::type_index type);
  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index type) const;
  void AddEnum(std::type_index type, std::string name, std::vector<std::pair<std::string, int>> members);
  const std::vector<std::pair<std::string, int>>* FindEnum(std::type_index type) const;
  const std::string& EnumName(std::type_index type) const;
  /// Merges inherited fields and operations; RegisterAllTypes calls it.
  void MergeBases();
  /// A hash of what templates can say: every type's name with its fields and their value types, and
  /// every enumeration's members. What was learnt from a template file holds while this stays the same.
  uint64_t Fingerprint() const;

 private:
  std::unordered_map<std::string, std::unique_ptr<TypeInfo>> by_name_;
  std::unordered_map<std::type_index, TypeInfo*> by_type_;
  std::unordered_map<std::type_index, std::pair<std::string, std::vector<std::pair<std::string, int>>>> enums_;
};

// ---- codecs ----

namespace codec {
const Codec& Bool();
const Codec& Int();
const Codec& Float();
const Codec& String();
const Codec& Vec2();
const Codec& Vec3();
const Codec& Vec4();
const Codec& Quat();
const Codec& Color();
const Codec& EventListCodec();
Codec MakeEnum(std::type_index type, size_t size);
Codec MakeRef(std::string target_name, std::function<void(void*, Object*)> set,
              std::function<Object*(const void*)> get);
struct ListOps {
  std::function<size_t(const void*)> size;
  std::function<void(void*, size_t)> resize;
  std::function<void*(void*, size_t)> at;
};
Codec MakeList(const Codec& element, ListOps ops, std::function<void(void*, const void*)> assign);
Codec MakeStruct(std::type_index type, std::function<void(void*, const void*)> assign);
}  // namespace codec

/// A list of bound operations fired by an interface event (a button's click, a toggle's change).
struct EventBinding {
  Handle<Object> target;
  std::string component;  // type name; empty: every component of the target with the operation
  std::string operation;
  std::any argument;  // fixed argument; empty: the event's own value is passed
};
struct EventList {
  std::vector<EventBinding> bindings;
  void Invoke(const std::any& value = {}) const;
  bool empty() const { return bindings.empty(); }
};

template <class M>
const Codec& CodecFor();

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
  using Element = T;
};
template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {
  using Target = T;
};

/// Converts a message argument to the operation's parameter type (numbers convert freely).
template <class A>
bool ArgAs(const std::any& arg, A& out) {
  using D = std::decay_t<A>;
  if (auto* p = std::any_cast<D>(&arg)) {
    out = *p;
    return true;
  }
  if constexpr (std::is_arithmetic_v<D>) {
    if (auto* f = std::any_cast<float>(&arg)) return out = static_cast<D>(*f), true;
    if (auto* d = std::any_cast<double>(&arg)) return out = static_cast<D>(*d), true;
    if (auto* i = std::any_cast<int>(&arg)) return out = static_cast<D>(*i), true;
    if (auto* b = std::any_cast<bool>(&arg)) return out = static_cast<D>(*b), true;
  }
  if constexpr (std::is_same_v<D, std::string>) {
    if (auto* c = std::any_cast<const char*>(&arg)) return out = *c, true;
  }
  if constexpr (std::is_enum_v<D>) {
    if (auto* i = std::any_cast<int>(&arg)) return out = static_cast<D>(*i), true;
  }
  return false;
}
void ReportBadArgument(const Component& c, std::string_view op, const std::any& arg);
}  // namespace detail

template <class M>
const Codec& CodecFor() {
  if constexpr (std::is_same_v<M, bool>) return codec::Bool();
  else if constexpr (std::is_same_v<M, int>) return codec::Int();
  else if constexpr (std::is_same_v<M, float>) return codec::Float();
  else if constexpr (std::is_same_v<M, std::string>) return codec::String();
  else if constexpr (std::is_same_v<M, bm::Vec2>) return codec::Vec2();
  else if constexpr (std::is_same_v<M, bm::Vec3>) return codec::Vec3();
  else if constexpr (std::is_same_v<M, bm::Vec4>) return codec::Vec4();
  else if constexpr (std::is_same_v<M, bm::Quat>) return codec::Quat();
  else if constexpr (std::is_same_v<M, bm::Color>) return codec::Color();
  else if constexpr (std::is_same_v<M, EventList>) return codec::EventListCodec();
  else if constexpr (std::is_enum_v<M>) {
    static const Codec c = codec::MakeEnum(typeid(M), sizeof(M));
    return c;
  } else if constexpr (detail::IsHandle<M>::value) {
    using T = typename detail::IsHandle<M>::Target;
    static const Codec c = codec::MakeRef(
        std::is_same_v<T, Object> ? "object" : "component",
        [](void* dst, Object* o) {
          if constexpr (std::is_same_v<T, Object>) *static_cast<M*>(dst) = o;
          else *static_cast<M*>(dst) = o ? o->GetComponent<T>() : nullptr;
        },
        [](const void* src) -> Object* {
          T* t = static_cast<const M*>(src)->Get();
          if constexpr (std::is_same_v<T, Object>) return t;
          else return t ? t->object() : nullptr;
        });
    return c;
  } else if constexpr (detail::IsVector<M>::value) {
    using E = typename detail::IsVector<M>::Element;
    static const Codec c =
        codec::MakeList(CodecFor<E>(),
                        {[](const void* v) { return static_cast<const M*>(v)->size(); },
                         [](void* v, size_t n) { static_cast<M*>(v)->resize(n); },
                         [](void* v, size_t i) -> void* { return &(*static_cast<M*>(v))[i]; }},
                        [](void* d, const void* s) { *static_cast<M*>(d) = *static_cast<const M*>(s); });
    return c;
  } else {
    // A registered plain struct.
    static const Codec c =
        codec::MakeStruct(typeid(M), [](void* d, const void* s) { *static_cast<M*>(d) = *static_cast<const M*>(s); });
    return c;
  }
}

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class M>
  TypeBuilder& Field(std::string name, M T::*member) {
    info_.fields.push_back(
        {std::move(name), &CodecFor<M>(), [member](void* o) -> void* { return &(static_cast<T*>(o)->*member); }});
    return *this;
  }
  /// Inherits the fields and operations of an already registered base type.
  template <class B>
  TypeBuilder& Base() {
    info_.bases.emplace_back(typeid(B), [](void* o) -> void* { return static_cast<B*>(static_cast<T*>(o)); });
    return *this;
  }
  TypeBuilder& Operation(std::string name, void (T::*fn)()) {
    info_.operations[std::move(name)] = [fn](Component& c, const std::any&) { (static_cast<T&>(c).*fn)(); };
    return *this;
  }
  template <class A>
  TypeBuilder& Operation(std::string name, void (T::*fn)(A)) {
    std::string op = name;
    info_.operations[std::move(name)] = [fn, op](Component& c, const std::any& arg) {
      std::decay_t<A> value{};
      if (!arg.has_value() || detail::ArgAs(arg, value)) (static_cast<T&>(c).*fn)(value);
      else detail::ReportBadArgument(c, op, arg);
    };
    return *this;
  }
  TypeInfo& info() { return info_; }

 private:
  TypeInfo& info_;
};

template <class T>
TypeBuilder<T> RegisterComponent(std::string name) {
  TypeInfo& info = Registry::Get().Add(std::move(name), typeid(T));
  info.factory = [] { return std::unique_ptr<Component>(new T()); };
  info.self = [](Component* c) -> void* { return static_cast<T*>(c); };
  return TypeBuilder<T>(info);
}

template <class S>
TypeBuilder<S> RegisterStruct(std::string name) {
  return TypeBuilder<S>(Registry::Get().Add(std::move(name), typeid(S)));
}

template <class E>
void RegisterEnum(std::string name, std::vector<std::pair<std::string, E>> members) {
  std::vector<std::pair<std::string, int>> m;
  for (auto& [n, v] : members) m.emplace_back(n, static_cast<int>(v));
  Registry::Get().AddEnum(typeid(E), std::move(name), std::move(m));
}

// ---- messages ----

/// Calls the operation `op` on every component of `object` that has one. Returns whether any did.
bool SendMessage(Object& object, std::string_view op, const std::any& arg = {});
/// SendMessage to `object` and every active object below it.
bool BroadcastMessage(Object& object, std::string_view op, const std::any& arg = {});
/// Calls `op` on one component, if its type has it.
bool Invoke(Component& component, std::string_view op, const std::any& arg = {});

/// Copies every registered field of `src` into `dst` (same type), remapping references.
void CopyFields(Component& dst, const Component& src, const std::function<Object*(Object*)>& remap);

/// Runs every registration function added with BM_REGISTER (once; later calls do nothing).
void RegisterAllTypes();
struct Registration {
  explicit Registration(void (*fn)());
};

}  // namespace bm

/// Adds a registration function run by RegisterAllTypes(). Use at namespace scope in a .cpp:
///   BM_REGISTER(orbit_cam) { RegisterComponent<orbit_cam>("orbit_cam").Field(...); }
#define BM_REGISTER(tag)                                                     \
  static void bm_register_##tag();                                           \
  static const ::bm::Registration bm_registration_##tag(&bm_register_##tag); \
  static void bm_register_##tag()
