#pragma once
// The reference streams (CASE.bin with CASE.json) and what the tests do with them: comparing a read
// tree with the json, building the json's tree by appending, and the identity of the strings, objects
// and shared empty arrays at each path of a tree ("$.blocks[0].user_id").

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "storage/stream.h"

namespace bm::test {

struct ReferenceCase {
  std::string name;
  std::string bin;
  nlohmann::json json;
};

/// The folder of the reference streams ($BRICKMOOR_NRBF_CASES, else the configured one).
std::filesystem::path ReferenceCaseFolder();
/// Every case of the folder, by name (empty if the folder is missing).
std::vector<std::string> ReferenceCaseNames();
ReferenceCase LoadReferenceCase(const std::string& name);

/// Empty if `actual` (a record tree as RecordJson gives it) equals `expected`; else where it differs.
std::string JsonDifference(const nlohmann::json& actual, const nlohmann::json& expected, const std::string& path = "$");

/// The identity of every string object, object and shared empty list array reached, by path. Arrays are
/// at "<list path>._items" and only for lists without capacity (the only arrays two lists can share).
std::map<std::string, const void*> Identities(const AnyRecord& root);

/// Capacity and version of every list, by the list's path.
using Capacities = std::map<std::string, std::pair<int, int>>;
Capacities ListCapacities(const AnyRecord& root);

/// The json's tree built the way the game builds one: lists filled by appending (given the capacity
/// the json lists name where it is not the grown one), and the json's sharing applied.
AnyRecord BuildFromJson(const nlohmann::json& case_json);

}  // namespace bm::test
