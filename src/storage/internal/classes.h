#pragma once
// The stream's description of each record class: its name and its members in order, with the member
// type information the writer puts in a class's first record. The reader matches members by these names.

#include <string>
#include <vector>

#include "storage/internal/nrbf.h"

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

const ClassDef& ConstructionSaveClass();
const ClassDef& ConstructionBlockClass();
const ClassDef& ObjectColorClass();
const ClassDef& TRSClass();
const ClassDef& CustomButtonDataClass();
const ClassDef& CustomButtonTargetClass();
const ClassDef& WorldClass();
const ClassDef& WorldCreationClass();
const ClassDef& GameDataSaveClass();
const ClassDef& VoteClass();
const ClassDef& KeyCodeClass();
/// The list class of `element` records ("ConstructionBlock" ...), one per element class.
const ClassDef& ListClass(const ClassDef& element);

}  // namespace bm::nrbf
