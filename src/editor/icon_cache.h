#pragma once
// Catalogue icons, rendered off-screen from the block templates themselves and cached as images in the
// data folder ("icons/<name>-<hash>.jpg"); an icon is rendered again when its template's file changes.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/render/texture.h"
#include "platform/scene/object.h"
#include "platform/scene/template.h"

namespace bm {

class IconCache {
 public:
  static constexpr int kIconSize = 128;

  IconCache() = default;
  /// Knows what each icon depends on from the hashes of the template files that `store` read.
  explicit IconCache(const TemplateStore& store);
  /// The icon of template `name` depends on its file, whose bytes hash to `file_hash`.
  void Know(const std::string& name, uint64_t file_hash);
  /// The icon of a catalogue template: from the cache when its template is unchanged (its pixels decoded
  /// when first drawn or read), otherwise rendered now and cached. nullptr where no renderer is available.
  std::shared_ptr<Texture> IconFor(const Object& block_template);
  /// The cached icon of template `name`, nullptr when there is none to take.
  std::shared_ptr<Texture> Cached(const std::string& name);
  /// Renders the icon of a template now and caches it.
  std::shared_ptr<Texture> Render(const Object& block_template);

  int rendered() const { return rendered_; }
  int from_cache() const { return from_cache_; }
  /// The cache file of a template (empty when its file is unknown).
  std::filesystem::path CacheFile(const std::string& name) const;

 private:
  std::map<std::string, uint64_t> hashes_;  // template name → hash of its file
  int rendered_ = 0, from_cache_ = 0;
};

}  // namespace bm
