/*
 * Fixes the numbers and type names of the .NET binary serialization format that the writer and
 * reader must agree on. The enum values are the bytes found in the stream, so changing one makes
 * existing files unreadable.
 */
#pragma once
// Numbers and names of the record stream shared by the writer and the reader.

#include <cstdint>
#include <string>
#include <string_view>

namespace bm::nrbf {

// The first byte of each record. A class's description is written out once; later objects of that
// class use kClassWithId, which points back to an earlier object instead of repeating it.
enum RecordType : std::uint8_t {
  kHeader = 0,
  kClassWithId = 1,
  kSystemClassWithMembers = 2,
  kClassWithMembers = 3,
  kSystemClassWithMembersAndTypes = 4,
  kClassWithMembersAndTypes = 5,
  kObjectString = 6,
  kBinaryArray = 7,
  kMemberPrimitiveTyped = 8,
  kMemberReference = 9,
  kObjectNull = 10,
  kMessageEnd = 11,
  kLibrary = 12,
  kObjectNullMultiple256 = 13,
  kObjectNullMultiple = 14,
  kArraySinglePrimitive = 15,
  kArraySingleObject = 16,
  kArraySingleString = 17,
};

// Says what kind of member follows; kPrimitive, kSystemClass and kClass need further type details
// after it.
enum BinaryType : std::uint8_t {
  kPrimitive = 0,
  kString = 1,
  kObject = 2,
  kSystemClass = 3,
  kClass = 4,
  kObjectArray = 5,
  kStringArray = 6,
  kPrimitiveArray = 7,
};

// The format leaves 4 unused, so the values must not be renumbered to close the gap.
enum PrimitiveType : std::uint8_t {
  kBoolean = 1,
  kByte = 2,
  kChar = 3,
  kDecimal = 5,
  kDouble = 6,
  kInt16 = 7,
  kInt32 = 8,
  kInt64 = 9,
  kSByte = 10,
  kSingle = 11,
  kTimeSpan = 12,
  kDateTime = 13,
  kUInt16 = 14,
  kUInt32 = 15,
  kUInt64 = 16,
};

inline constexpr std::string_view kRecordsLibrary =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
inline constexpr std::string_view kKeyCodeLibrary =
    "UnityEngine.CoreModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
inline constexpr std::string_view kKeyCodeClass = "UnityEngine.KeyCode";
inline constexpr std::string_view kKeyCodeValue = "value__";
// The `1 is the number of type arguments, and the inner bracket holds the argument's name with its
// library.
inline constexpr std::string_view kListPrefix = "System.Collections.Generic.List`1[[";

/// The stream's type name of a list of `element` records.
inline std::string ListTypeName(std::string_view element) {
  // For "Vote" this gives the prefix, then "Vote, ", the records library and "]]". The element's
  // library sits inside the brackets, as the list itself belongs to the standard library.
  std::string name(kListPrefix);
  name += element;
  name += ", ";
  name += kRecordsLibrary;
  name += "]]";
  return name;
}

}  // namespace bm::nrbf
