#include "editor/block_catalogue.h"

#include <unordered_map>

#include <nlohmann/json.hpp>

#include "editor/catalogue_check.h"
#include "model/obj_info.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/scene/registry.h"

namespace fs = std::filesystem;

namespace bm {

using nlohmann::json;
using IncludeHashes = std::vector<std::pair<std::string, uint64_t>>;  // path under the assets folder → hash

struct CatalogueTemplate::Slot {
  fs::path file;
  uint64_t hash = 0;  // of the file's bytes
  IncludeHashes includes;
  CatalogueEntry entry;
  std::string text;  // the bytes read at start, kept until the template is parsed
  IncludedFiles* included = nullptr;
  std::unique_ptr<Object> object;
  std::shared_ptr<Texture> icon;

  void Parse();
  void GiveIcon() {
    if (auto* info = object->GetComponent<obj_info>()) info->ico = icon;
  }
};

namespace {

// Bump when what an entry keeps, the catalogue's rules (catalogue_check) or the defaults of obj_info
// change: a cache of another format is made again from the files.
constexpr int kCacheFormat = 1;
constexpr size_t kMaxCacheBytes = size_t(4) << 20;

// What the cache remembers of one template file.
struct CachedFile {
  uint64_t hash = 0;
  IncludeHashes includes;
  CatalogueEntry entry;
};
using CachedFiles = std::unordered_map<std::string, CachedFile>;  // by file name

std::string Hex(uint64_t v) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(v));
  return hex;
}

bool FromHex(const json& j, uint64_t& v) {
  if (!j.is_string()) return false;
  const std::string& s = j.get_ref<const std::string&>();
  if (s.size() != 16 || s.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
  v = std::stoull(s, nullptr, 16);
  return true;
}

std::string TypesKey() {
  static const std::string key = Hex(Registry::Get().Fingerprint());
  return key;
}

bool InsideAssets(const std::string& rel) {
  return !rel.empty() && rel[0] != '/' && rel.find("..") == std::string::npos;
}

// One template of the cache file, or false if it is not of the cache's form.
bool ReadCachedFile(const json& j, std::string& file, CachedFile& out) {
  if (!j.is_object()) return false;
  auto str = [&](const char* key) -> const std::string* {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
  };
  auto integer = [&](const char* key, int& v) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return false;
    v = it->get<int>();
    return true;
  };
  const std::string *f = str("file"), *name = str("name");
  auto hiden = j.find("hiden"), includes = j.find("includes"), hash = j.find("bytes");
  if (!f || !name || hiden == j.end() || !hiden->is_boolean() || includes == j.end() || !includes->is_array() ||
      hash == j.end() || !FromHex(*hash, out.hash) || !integer("category_index", out.entry.category_index) ||
      !integer("name_index", out.entry.name_index))
    return false;
  // Only a template that kept the catalogue's rules is remembered.
  if (out.entry.category_index < kFirstBlockList || out.entry.category_index > kLastBlockList) return false;
  for (const json& inc : *includes) {
    uint64_t h = 0;
    if (!inc.is_array() || inc.size() != 2 || !inc[0].is_string() || !FromHex(inc[1], h)) return false;
    const std::string& rel = inc[0].get_ref<const std::string&>();
    if (!InsideAssets(rel)) return false;
    out.includes.emplace_back(rel, h);
  }
  file = *f;
  out.entry.name = *name;
  out.entry.hiden = hiden->get<bool>();
  return true;
}

// What the cache file says, or nothing (with one line saying why) if it cannot be trusted.
CachedFiles ReadCache() {
  const fs::path path = BlockCatalogue::CacheFile();
  std::optional<std::string> text = io::ReadFile(path, kMaxCacheBytes);
  if (!text) return {};
  auto refuse = [&](const std::string& why) {
    Log(path.string() + ": " + why + "; the catalogue is read from its files and the cache made again");
    return CachedFiles{};
  };
  json j = json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return refuse("not a catalogue cache");
  auto format = j.find("format"), types = j.find("types"), templates = j.find("templates");
  if (format == j.end() || *format != kCacheFormat || types == j.end() || *types != TypesKey())
    return refuse("written by another version of the game");
  if (templates == j.end() || !templates->is_array()) return refuse("not a catalogue cache");
  CachedFiles out;
  for (const json& t : *templates) {
    std::string file;
    CachedFile cached;
    if (!ReadCachedFile(t, file, cached) || !out.emplace(file, std::move(cached)).second) return refuse("damaged");
  }
  return out;
}

void WriteCache(const std::vector<std::unique_ptr<CatalogueTemplate::Slot>>& slots) {
  json templates = json::array();
  for (const auto& s : slots) {
    json includes = json::array();
    for (const auto& [rel, hash] : s->includes) includes.push_back(json::array({rel, Hex(hash)}));
    templates.push_back({{"file", s->file.filename().string()},
                         {"bytes", Hex(s->hash)},
                         {"includes", std::move(includes)},
                         {"name", s->entry.name},
                         {"category_index", s->entry.category_index},
                         {"name_index", s->entry.name_index},
                         {"hiden", s->entry.hiden}});
  }
  json cache = {{"format", kCacheFormat}, {"types", TypesKey()}, {"templates", std::move(templates)}};
  std::string text;
  try {
    text = cache.dump();
  } catch (const json::exception& e) {  // a name that is not UTF-8 text: the cache stays as it was
    Log(BlockCatalogue::CacheFile().string() + " is not written: " + e.what());
    return;
  }
  io::WriteFileAtomic(BlockCatalogue::CacheFile(), text);
}

// True if `cached` speaks for a file of these bytes: its hash and those of all it includes match.
// The included files read for this are kept for the template's parse.
bool Vouches(const CachedFile& cached, uint64_t hash, IncludedFiles& included) {
  if (cached.hash != hash) return false;
  for (const auto& [rel, h] : cached.includes) {
    auto it = included.find(rel);
    if (it == included.end()) {
      std::optional<std::string> text = io::ReadFile(io::AssetsFolder() / rel);
      if (!text) return false;
      it = included.emplace(rel, std::move(*text)).first;
    }
    if (HashBytes(it->second) != h) return false;
  }
  return true;
}

CatalogueEntry EntryOf(const Object& t) {
  CatalogueEntry e{t.name()};
  if (const auto* info = t.GetComponent<obj_info>()) {
    e.category_index = info->category_index;
    e.name_index = info->name_index;
    e.hiden = info->hiden;
  }
  return e;
}

}  // namespace

void CatalogueTemplate::Slot::Parse() {
  std::string error;
  object = ParseTemplate(text, file.string(), error, *included);
  if (!object) {
    // The bytes are those that parsed when the cache was written; only a game that reads templates
    // otherwise than the one that wrote it gets here. The block is left empty rather than the game stopped.
    Log("the block template " + file.string() + " cannot be parsed now: " + error + "; its block is left empty");
    object = Object::CreateDetached(entry.name);
    auto* info = object->AddComponent<obj_info>();
    info->category_index = entry.category_index;
    info->name_index = entry.name_index;
    info->hiden = entry.hiden;
  }
  std::string().swap(text);
  GiveIcon();
}

const std::string& CatalogueTemplate::name() const { return slot_->entry.name; }
const CatalogueEntry& CatalogueTemplate::entry() const { return slot_->entry; }
bool CatalogueTemplate::parsed() const { return slot_->object != nullptr; }

Object* CatalogueTemplate::get() const {
  if (!slot_->object) slot_->Parse();
  return slot_->object.get();
}

fs::path BlockCatalogue::CacheFile() { return io::DataFolder() / "catalogue.json"; }

BlockCatalogue::BlockCatalogue() = default;
BlockCatalogue::~BlockCatalogue() = default;
BlockCatalogue::BlockCatalogue(BlockCatalogue&&) noexcept = default;
BlockCatalogue& BlockCatalogue::operator=(BlockCatalogue&&) noexcept = default;

bool BlockCatalogue::Load(const fs::path& folder, std::string& error) {
  std::vector<fs::path> files;
  if (!TemplateStore::FilesOf(folder, files, error)) return false;
  const CachedFiles cache = ReadCache();
  auto included = std::make_unique<IncludedFiles>();
  std::vector<std::unique_ptr<CatalogueTemplate::Slot>> slots;
  std::vector<CheckedTemplate> checked;
  bool changed = cache.size() != files.size();
  for (const fs::path& f : files) {
    std::optional<std::string> text = ReadTemplateFile(f, error);
    if (!text) return false;
    auto slot = std::make_unique<CatalogueTemplate::Slot>();
    slot->file = f;
    slot->hash = HashBytes(*text);
    slot->included = included.get();
    auto hit = cache.find(f.filename().string());
    if (hit != cache.end() && Vouches(hit->second, slot->hash, *included)) {
      slot->includes = hit->second.includes;
      slot->entry = hit->second.entry;
      slot->text = std::move(*text);
      checked.push_back({f.string(), slot->entry.name});
    } else {
      changed = true;
      IncludedFiles mine;
      bool named = false;
      slot->object = ParseTemplate(*text, f.string(), error, mine, &named);
      if (!slot->object) return false;
      for (const auto& [rel, bytes] : mine) slot->includes.emplace_back(rel, HashBytes(bytes));
      slot->entry = EntryOf(*slot->object);
      checked.push_back({f.string(), slot->entry.name, named, slot->object.get()});
    }
    slots.push_back(std::move(slot));
  }
  if (!CheckCatalogue(checked, error)) return false;
  slots_ = std::move(slots);
  includes_ = std::move(included);
  if (changed) WriteCache(slots_);
  return true;
}

uint64_t BlockCatalogue::source_hash(size_t i) const { return slots_[i]->hash; }

void BlockCatalogue::SetIcon(size_t i, std::shared_ptr<Texture> icon) {
  CatalogueTemplate::Slot& s = *slots_[i];
  s.icon = std::move(icon);
  if (s.object) s.GiveIcon();
}

}  // namespace bm
