// The record text the server and the game's client both write (the client links this file alone in
// the browser build, which has no server).
#include <nlohmann/json.hpp>

#include "server_util.h"

namespace bm::server {

std::string CreationInfoJsonText(const std::string& name, std::int64_t date_creation, const std::string& creator_name,
                                 std::int64_t rating) {
  nlohmann::ordered_json j;
  j["name"] = name;
  j["date_creation"] = date_creation;
  j["creator_name"] = creator_name;
  j["rating"] = rating;
  j["creation_id"] = "";
  return j.dump();
}

}  // namespace bm::server
