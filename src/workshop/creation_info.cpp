/*
 * Converts a workshop record to JSON text through the server's own writer, and reads one back
 * leniently, member by member.
 */
#include "workshop/creation_info.h"

#include <nlohmann/json.hpp>

#include "server_util.h"

namespace bm {

// The server writes records the same way; one writer keeps the two in step.
std::string CreationInfoToJson(const CreationInfo& info) {
  // `creation_id` is not handed over, so its value is lost in the text.
  return server::CreationInfoJsonText(info.name, info.date_creation, info.creator_name, info.rating);
}

bool CreationInfoFromJson(const std::string& text, CreationInfo& out) {
  // With `false` as the last argument, bad text yields a discarded value instead of an exception;
  // `out` is then untouched.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  auto text_of = [&](const char* key, std::string& field) {
    if (j.contains(key) && j[key].is_string()) field = j[key].get<std::string>();
  };
  // A number such as 4.5 or a quoted "4" is not an integer and leaves the field as it was.
  auto number_of = [&](const char* key, std::int64_t& field) {
    if (j.contains(key) && j[key].is_number_integer()) field = j[key].get<std::int64_t>();
  };
  text_of("name", out.name);
  number_of("date_creation", out.date_creation);
  text_of("creator_name", out.creator_name);
  number_of("rating", out.rating);
  text_of("creation_id", out.creation_id);
  return true;
}

}  // namespace bm
