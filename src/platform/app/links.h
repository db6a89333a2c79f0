#pragma once
// The game's outward web addresses (assets/config/links.json) and sharing one. The desktop has no share
// sheet: a shared address goes to the clipboard, and a note on screen says so.

#include <string>

namespace bm {

class Object;

/// The address stored under `key`, or "" (and a log line) when there is none.
std::string ConfiguredLink(const std::string& key);
/// Copies `url` to the clipboard and shows `note` (when given) for two seconds.
void ShareAddress(const std::string& url, Object* note);

}  // namespace bm
