#pragma once
// The block catalogue's templates, loaded at start. Every file is read and hashed; one whose bytes, and
// those of every file it includes, are what the catalogue cache in the data folder remembers
// ("catalogue.json") is not parsed then: the cache gives what the lists need (name, list, display name,
// hidden flag) and the template is parsed when first used. A new, changed or unknown file is parsed and
// checked at start, so a broken one is reported there as ever.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/object.h"
#include "platform/scene/template.h"

namespace bm {

class Texture;

/// What the catalogue's lists need of a template, known without parsing it.
struct CatalogueEntry {
  std::string name;
  int category_index = 0;
  int name_index = 0;
  bool hiden = false;

  bool operator==(const CatalogueEntry&) const = default;
};

/// A template of the catalogue, used as a pointer to it: looking inside it (`->`, `*`, or taking it as
/// an `Object*`) parses it first if it is not parsed yet. Valid as long as its catalogue.
class CatalogueTemplate {
 public:
  struct Slot;
  explicit CatalogueTemplate(Slot* slot) : slot_(slot) {}

  /// The template's name, known without parsing it.
  const std::string& name() const;
  const CatalogueEntry& entry() const;
  /// Whether it has been parsed (at start or since).
  bool parsed() const;

  Object* get() const;
  Object* operator->() const { return get(); }
  Object& operator*() const { return *get(); }
  operator Object*() const { return get(); }

 private:
  Slot* slot_;
};

class BlockCatalogue {
 public:
  /// The cache of what the catalogue learnt from its files, in the data folder.
  static std::filesystem::path CacheFile();

  BlockCatalogue();
  ~BlockCatalogue();
  BlockCatalogue(BlockCatalogue&&) noexcept;
  BlockCatalogue& operator=(BlockCatalogue&&) noexcept;

  /// Loads every template of `folder` in sorted file-name order and checks the catalogue. False with
  /// the error (the first file that cannot be read or parsed, or every broken rule) and nothing kept.
  /// On success the cache is brought up to date (written only when it changes).
  bool Load(const std::filesystem::path& folder, std::string& error);

  size_t size() const { return slots_.size(); }
  CatalogueTemplate at(size_t i) const { return CatalogueTemplate(slots_[i].get()); }
  /// The hash of the bytes of template i's file (the icon cache's key).
  uint64_t source_hash(size_t i) const;
  /// Gives template i its catalogue icon: on its obj_info now, or once it is parsed.
  void SetIcon(size_t i, std::shared_ptr<Texture> icon);

 private:
  std::vector<std::unique_ptr<CatalogueTemplate::Slot>> slots_;
  // The included files read at start to check the cache's word, parsed from later.
  std::unique_ptr<IncludedFiles> includes_;
};

}  // namespace bm
