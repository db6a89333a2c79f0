#pragma once
// Templates (block and prefab files) and scene files: JSON object trees with components and their
// fields. See docs/templates.md for the format.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/scene/object.h"

namespace bm {

class Scene;

/// Parses one object tree. On failure returns nullptr and sets `error` to "file: object path: field:
/// problem".
std::unique_ptr<Object> ParseTemplate(std::string_view json_text, const std::string& file, std::string& error);
/// The files a template includes, by their path under the assets folder, with their text. A parse given
/// it takes an included file from here when it is there, and otherwise reads it from the assets folder
/// and keeps it here: so one parse tells what it read, and a later one can read the very same bytes.
using IncludedFiles = std::map<std::string, std::string>;
/// ParseTemplate with its included files read through `includes`; `named` (if given) is set false when
/// the root object gives no name of its own.
std::unique_ptr<Object> ParseTemplate(std::string_view json_text, const std::string& file, std::string& error,
                                      IncludedFiles& includes, bool* named = nullptr);
/// A template file's text; nullopt with "file: cannot be opened" in `error` when it cannot be read.
std::optional<std::string> ReadTemplateFile(const std::filesystem::path& path, std::string& error);
std::unique_ptr<Object> LoadTemplateFile(const std::filesystem::path& path, std::string& error);

/// Parses a scene file: {"objects": [ ...root objects... ]}. References may start with "/" to name a
/// root object of the file ("/constructor/ui").
bool ParseSceneObjects(std::string_view json_text, const std::string& file, std::vector<std::unique_ptr<Object>>& roots,
                       std::string& error);

/// FNV-1a of `bytes`, continuing from `hash`: what the resource store keeps of a template file's bytes.
uint64_t HashBytes(std::string_view bytes, uint64_t hash = 1469598103934665603ull);

/// The resource store of templates: every .json of a folder, loaded in sorted file-name order.
class TemplateStore {
 public:
  /// Loads every template of `folder`. Stops at the first broken file and reports it in `error`;
  /// nothing of a failed load is kept.
  bool LoadFolder(const std::filesystem::path& folder, std::string& error);
  /// The template files of `folder` (every .json), in the order LoadFolder loads them: sorted by name.
  static bool FilesOf(const std::filesystem::path& folder, std::vector<std::filesystem::path>& files,
                      std::string& error);
  const std::vector<std::unique_ptr<Object>>& all() const { return templates_; }
  /// The template whose root object has this name.
  Object* Find(std::string_view name) const;
  size_t size() const { return templates_.size(); }
  void Add(std::unique_ptr<Object> t, std::filesystem::path file = {}, bool named = true, uint64_t hash = 0) {
    if (hash) source_hashes_[t.get()] = hash;
    templates_.push_back(std::move(t));
    files_.push_back(std::move(file));
    named_.push_back(named);
  }
  /// The file template i was loaded from (empty for one added in code).
  const std::filesystem::path& FileOf(size_t i) const { return files_[i]; }
  /// False if template i's root object gave no name of its own (it is then called "Object").
  bool Named(size_t i) const { return named_[i]; }
  /// A hash (FNV-1a) of the bytes of the file a template was loaded from, 0 for one added by hand: what
  /// is made from a template (its catalogue icon) knows when the file changed without reading it again.
  uint64_t source_hash(const Object& t) const;

 private:
  std::vector<std::unique_ptr<Object>> templates_;
  std::vector<std::filesystem::path> files_;
  std::vector<bool> named_;
  std::unordered_map<const Object*, uint64_t> source_hashes_;
};

/// A prefab by name: assets/prefabs/<name>.json, loaded on first use and kept for the run. Returns
/// nullptr (and logs why) if it cannot be loaded.
Object* Prefab(std::string_view name);

}  // namespace bm
