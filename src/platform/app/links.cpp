/*
 * Looks up web addresses by key in a JSON file, which is read again on each call, and shares an
 * address through the clipboard. Failed lookups come back as an empty string, which ShareAddress
 * ignores, so the two can be chained without a check.
 */
#include "platform/app/links.h"

#include <nlohmann/json.hpp>

#include "platform/app/scheduler.h"
#include "platform/app/system.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/scene/handle.h"
#include "platform/scene/object.h"

namespace bm {

std::string ConfiguredLink(const std::string& key) {
  auto text = io::ReadFile(io::AssetsFolder() / "config" / "links.json");
  if (!text) {
    Log("assets/config/links.json cannot be read");
    return "";
  }
  try {
    // A missing key gives the empty default. A value that is not a string, or a document that is
    // not an object, throws and ends in the handler below.
    std::string url = nlohmann::json::parse(*text).value(key, "");
    if (url.empty()) Log("assets/config/links.json has no address for \"" + key + "\"");
    return url;
  } catch (const std::exception&) {
    Log("assets/config/links.json is not valid JSON");
    return "";
  }
}

void ShareAddress(const std::string& url, Object* note) {
  if (url.empty()) return;
  CopyToClipboard(url);
  if (note) {
    note->SetActive(true);
    // The task keeps a handle, not the pointer, because the note may be destroyed within the two
    // seconds.
    Handle<Object> h = note;
    Scheduler::Current().After(2.0f, [h] {
      if (Object* n = h.Get()) n->SetActive(false);
    });
  }
  Log("shared " + url + " (copied to the clipboard)");
}

}  // namespace bm
