#pragma once
// Small checks the server leans on: workshop ids, constant-time comparison, key hashing.

#include <cstdint>
#include <string>
#include <string_view>

namespace bm::server {

/// 20 characters of A-Z, a-z, 0-9: the only form of id that reaches a query or a storage path.
bool IsWorkshopId(std::string_view id);
/// Same length and bytes, in time that depends on the lengths only.
bool ConstantTimeEquals(std::string_view a, std::string_view b);
/// A CreationInfo's JSON, members in the game's order; "creation_id" is written as "".
std::string CreationInfoJsonText(const std::string& name, std::int64_t date_creation, const std::string& creator_name,
                                 std::int64_t rating);
/// SHA-256 of `text` as 64 hex digits. Publishers' keys are kept only in this form.
std::string Sha256Hex(std::string_view text);

}  // namespace bm::server
