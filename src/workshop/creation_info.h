#pragma once
// CreationInfo: the workshop's record of one published construction, and its JSON form (members in the
// order "name", "date_creation", "creator_name", "rating", "creation_id").

#include <cstdint>
#include <string>

namespace bm {

struct CreationInfo {
  std::string name;
  std::int64_t date_creation = 0;
  std::string creator_name;
  std::int64_t rating = 0;
  std::string creation_id;  ///< written as ""; on reading it is the record's key
};

std::string CreationInfoToJson(const CreationInfo& info);
/// False when `text` is not a JSON object; missing or mistyped members keep their defaults.
bool CreationInfoFromJson(const std::string& text, CreationInfo& out);

}  // namespace bm
