/*
 * Resolves paths below one root object, recording each request before the search so that failed
 * paths are listed as well.
 */
#include "editor/screen_lookup.h"

#include "platform/io/log.h"
#include "platform/scene/object.h"

namespace bm {

Object* ScreenLookup::Find(std::string_view path) {
  paths_.emplace_back(path);
  Object* found = root_.Find(path);
  if (!found) {
    missing_.emplace_back(path);
    Logf("screens: '%s' has no screen '%.*s'", root_.name().c_str(), static_cast<int>(path.size()), path.data());
  }
  return found;
}

}  // namespace bm
