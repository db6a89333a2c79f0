#pragma once
// Hand-made record streams for reader tests: conforming streams in forms our writer never uses, and
// broken ones.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "storage/internal/nrbf.h"

namespace bm::test {

/// One member of a class record with types: its name, binary type and the extra type information.
struct MemberType {
  std::string name;
  std::uint8_t type = nrbf::kPrimitive;
  std::uint8_t primitive = nrbf::kInt32;  // kPrimitive
  std::string class_name;                 // kSystemClass, kClass
  std::int32_t library = 2;               // kClass
};
inline MemberType PrimMember(std::string name, std::uint8_t primitive) {
  return {std::move(name), nrbf::kPrimitive, primitive, {}, 0};
}
inline MemberType StringMember(std::string name) { return {std::move(name), nrbf::kString, 0, {}, 0}; }
inline MemberType ObjectMember(std::string name) { return {std::move(name), nrbf::kObject, 0, {}, 0}; }
inline MemberType ClassMember(std::string name, std::string cls, std::int32_t library = 2) {
  return {std::move(name), nrbf::kClass, 0, std::move(cls), library};
}

class Bytes {
 public:
  Bytes& U8(std::uint8_t v) {
    s_.push_back(static_cast<char>(v));
    return *this;
  }
  Bytes& I32(std::int32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    return *this;
  }
  Bytes& F32(float f) {
    std::int32_t v;
    std::memcpy(&v, &f, 4);
    return I32(v);
  }
  Bytes& Text(std::string_view t) {
    std::size_t n = t.size();
    do {
      U8(static_cast<std::uint8_t>((n & 0x7F) | (n > 0x7F ? 0x80 : 0)));
      n >>= 7;
    } while (n);
    s_.append(t);
    return *this;
  }
  Bytes& Raw(std::string_view raw) {
    s_.append(raw);
    return *this;
  }

  Bytes& Header(std::int32_t root = 1) { return U8(nrbf::kHeader).I32(root).I32(-1).I32(1).I32(0); }
  Bytes& Library(std::int32_t id, std::string_view name = nrbf::kRecordsLibrary) {
    return U8(nrbf::kLibrary).I32(id).Text(name);
  }
  Bytes& End() { return U8(nrbf::kMessageEnd); }

  /// A class record with member types (a system class has no library).
  Bytes& Class(std::int32_t id, std::string_view name, const std::vector<MemberType>& members, std::int32_t library = 2,
               bool system = false) {
    U8(system ? nrbf::kSystemClassWithMembersAndTypes : nrbf::kClassWithMembersAndTypes).I32(id).Text(name);
    I32(static_cast<std::int32_t>(members.size()));
    for (const auto& m : members) Text(m.name);
    for (const auto& m : members) U8(m.type);
    for (const auto& m : members) {
      if (m.type == nrbf::kPrimitive) U8(m.primitive);
      if (m.type == nrbf::kSystemClass) Text(m.class_name);
      if (m.type == nrbf::kClass) Text(m.class_name).I32(m.library);
    }
    if (!system) I32(library);
    return *this;
  }
  /// A class record without member types: every value that follows is a record.
  Bytes& UntypedClass(std::int32_t id, std::string_view name, const std::vector<std::string>& members,
                      std::int32_t library = 2) {
    U8(nrbf::kClassWithMembers).I32(id).Text(name).I32(static_cast<std::int32_t>(members.size()));
    for (const auto& m : members) Text(m);
    return I32(library);
  }
  Bytes& ClassWithId(std::int32_t id, std::int32_t metadata) { return U8(nrbf::kClassWithId).I32(id).I32(metadata); }
  /// The three members of a list record of `element`.
  Bytes& ListClass(std::int32_t id, std::string_view element) {
    return Class(id, nrbf::ListTypeName(element),
                 {ClassMember("_items", std::string(element) + "[]"), PrimMember("_size", nrbf::kInt32),
                  PrimMember("_version", nrbf::kInt32)},
                 0, true);
  }
  /// A one-dimensional array of `element` records of `length` (its elements follow).
  Bytes& Array(std::int32_t id, std::int32_t length, std::string_view element) {
    return U8(nrbf::kBinaryArray).I32(id).U8(0).I32(1).I32(length).U8(nrbf::kClass).Text(element).I32(2);
  }
  Bytes& String(std::int32_t id, std::string_view text) { return U8(nrbf::kObjectString).I32(id).Text(text); }
  Bytes& Ref(std::int32_t id) { return U8(nrbf::kMemberReference).I32(id); }
  Bytes& Null() { return U8(nrbf::kObjectNull); }
  Bytes& Nulls256(std::uint8_t count) { return U8(nrbf::kObjectNullMultiple256).U8(count); }
  Bytes& Nulls(std::int32_t count) { return U8(nrbf::kObjectNullMultiple).I32(count); }
  Bytes& BoxedInt(std::int32_t v) { return U8(nrbf::kMemberPrimitiveTyped).U8(nrbf::kInt32).I32(v); }
  Bytes& BoxedBool(bool v) { return U8(nrbf::kMemberPrimitiveTyped).U8(nrbf::kBoolean).U8(v ? 1 : 0); }

  const std::string& str() const { return s_; }
  operator std::string_view() const { return s_; }

 private:
  std::string s_;
};

/// The member types of a ConstructionSave as the reference writer gives them.
inline std::vector<MemberType> ConstructionSaveMembers() {
  return {PrimMember("is_static", nrbf::kBoolean),
          StringMember("name"),
          {"blocks", nrbf::kSystemClass, 0, nrbf::ListTypeName("ConstructionBlock"), 0},
          {"custom_buttons", nrbf::kSystemClass, 0, nrbf::ListTypeName("CustomButtonData"), 0}};
}

}  // namespace bm::test
