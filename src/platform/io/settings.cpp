/*
 * Keeps typed settings in a map and mirrors them to a JSON file. Construction loads the file
 * through Reload, the setters change only memory and mark it dirty, and Save writes the whole map
 * back when something is dirty. Each value is stored under a type tag, so an int, a float and a
 * string keep their types across a save and load.
 */
#include "platform/io/settings.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "platform/io/files.h"
#include "platform/io/log.h"

namespace bm {

using nlohmann::json;

namespace {
std::unique_ptr<Settings>& GameStore() {
  static std::unique_ptr<Settings> store;
  return store;
}
}  // namespace

Settings& Settings::Get() {
  auto& s = GameStore();
  // The path is fixed when the store is created, so the data folder has to be chosen before the
  // first call.
  if (!s) s = std::make_unique<Settings>(io::DataFolder() / "settings.json");
  return *s;
}

// References obtained earlier from Get() dangle after this.
void Settings::ResetForTests() { GameStore().reset(); }

Settings::Settings(std::filesystem::path file) : file_(std::move(file)) { Reload(); }

void Settings::Reload() {
  values_.clear();
  dirty_ = false;
  std::error_code ec;
  // A missing file is no error: the store is simply empty and nothing is logged.
  if (!std::filesystem::exists(file_, ec)) return;
  std::optional<std::string> text = io::ReadFile(file_);
  // The file holds {"key": {"i": 1} | {"f": 0.5} | {"s": "text"}, ...}.
  try {
    // Thrown inside the try so that a failed read takes the same recovery path as bad JSON.
    if (!text) throw std::runtime_error("cannot be read");
    json j = json::parse(*text);
    if (!j.is_object()) throw std::runtime_error("not an object");
    for (auto& [key, v] : j.items()) {
      // A bare value such as {"volume": 3} has no tag and ends in the throw below, which rejects
      // the whole file.
      if (v.contains("i")) values_[key] = v["i"].get<int>();
      else if (v.contains("f")) values_[key] = v["f"].get<float>();
      else if (v.contains("s")) values_[key] = v["s"].get<std::string>();
      else throw std::runtime_error("bad value for " + key);
    }
  } catch (const std::exception& e) {
    Log("settings file " + file_.string() + " is unreadable (" + e.what() + "); starting with empty settings");
    // Drops the entries read before the failure, so that the store is not left half loaded.
    values_.clear();
    io::KeepAside(file_);
  }
}

int Settings::GetInt(std::string_view key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  // Types are not converted: a key stored as int 3 gives GetFloat its fallback, not 3.0.
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return fallback;
}

float Settings::GetFloat(std::string_view key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  return fallback;
}

std::string Settings::GetString(std::string_view key, std::string_view fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(fallback);
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return std::string(fallback);
}

namespace {
// Stores the value; false when the key held it already, so that saving again writes nothing.
template <class Values, class V>
bool Put(Values& values, std::string_view key, V value) {
  auto it = values.find(key);
  if (it == values.end()) {
    values.emplace(std::string(key), std::move(value));
    return true;
  }
  // get_if gives null when the stored type differs, so replacing int 1 with float 1.0 counts as a
  // change.
  if (const V* old = std::get_if<V>(&it->second); old && *old == value) return false;
  it->second = std::move(value);
  return true;
}
}  // namespace

void Settings::SetInt(std::string_view key, int value) {
  if (Put(values_, key, value)) dirty_ = true;
}

void Settings::SetFloat(std::string_view key, float value) {
  if (Put(values_, key, value)) dirty_ = true;
}

void Settings::SetString(std::string_view key, std::string_view value) {
  if (Put(values_, key, std::string(value))) dirty_ = true;
}

bool Settings::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Settings::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void Settings::DeleteAll() {
  values_.clear();
  dirty_ = true;
}

bool Settings::Save() {
  if (!dirty_) return true;
  json j = json::object();
  for (auto& [key, v] : values_) {
    if (auto* i = std::get_if<int>(&v)) j[key] = {{"i", *i}};
    else if (auto* f = std::get_if<float>(&v)) j[key] = {{"f", *f}};
    else j[key] = {{"s", std::get<std::string>(v)}};
  }
  // On failure dirty_ stays set, so the next Save tries again.
  if (!io::WriteFileAtomic(file_, j.dump(1))) return false;
  dirty_ = false;
  return true;
}

}  // namespace bm
