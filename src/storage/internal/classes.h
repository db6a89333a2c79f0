#pragma once
// The stream's description of each record class: its name and its members in order, with the member
// type information the writer puts in a class's first record. The reader matches members by these names.
// The descriptions come from the records' field lists (record_fields.h).

#include <memory>
#include <string>
#include <vector>

#include "storage/internal/nrbf.h"
#include "storage/internal/record_fields.h"

namespace bm::nrbf {

enum class Library { kNone, kRecords, kKeyCode };

struct MemberDef {
  std::string name;
  BinaryType type = kPrimitive;
  PrimitiveType primitive = kInt32;  // for kPrimitive
  std::string type_name;             // for kSystemClass and kClass
  Library library = Library::kNone;  // for kClass
};

struct ClassDef {
  std::string name;
  bool system = false;  // a standard-library class (the lists): no library of its own
  std::vector<MemberDef> members;
};

/// Turns each field of a record into the member the stream describes it with.
struct ClassDescriber {
  ClassDef& def;
  void Add(const char* name, BinaryType type, PrimitiveType primitive = kInt32, std::string type_name = {},
           Library library = Library::kNone) {
    def.members.push_back({name, type, primitive, std::move(type_name), library});
  }
  void operator()(const char* name, const bool&) { Add(name, kPrimitive, kBoolean); }
  void operator()(const char* name, const float&) { Add(name, kPrimitive, kSingle); }
  void operator()(const char* name, const std::int32_t&) { Add(name, kPrimitive, kInt32); }
  void operator()(const char* name, const NString&) { Add(name, kString); }
  void operator()(const char* name, const KeyCode&) {
    Add(name, kClass, kInt32, std::string(kKeyCodeClass), Library::kKeyCode);
  }
  template <class T>
  void operator()(const char* name, const std::shared_ptr<T>&) {
    Add(name, kClass, kInt32, kRecordName<T>, Library::kRecords);
  }
  template <class T>
  void operator()(const char* name, const List<T>&) {
    Add(name, kSystemClass, kInt32, ListTypeName(kRecordName<T>));
  }
};

/// The class of record type T.
template <class T>
const ClassDef& ClassFor() {
  static const ClassDef def = [] {
    ClassDef d{kRecordName<T>, false, {}};
    const T prototype{};
    Fields(prototype, ClassDescriber{d});
    return d;
  }();
  return def;
}

const ClassDef& KeyCodeClass();
/// The list class of `element` records ("ConstructionBlock" ...), one per element class.
const ClassDef& ListClass(const ClassDef& element);

}  // namespace bm::nrbf
