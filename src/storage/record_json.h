#pragma once
// The record tree as readable JSON, for tools and tests: fields by name in stream order, lists as
// arrays of their elements, absent strings and objects as null, key codes as numbers, floats in the
// shortest form that reads back to the same bits.

#include <string>

#include "storage/stream.h"

namespace bm {

std::string RecordJson(const ConstructionSave& root);
std::string RecordJson(const World& root);
std::string RecordJson(const GameDataSave& root);
std::string RecordJson(const AnyRecord& root);
/// The stream class name of the root ("ConstructionSave", "World", "GameDataSave").
const char* RootClassName(const AnyRecord& root);

}  // namespace bm
