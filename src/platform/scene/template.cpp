#include "platform/scene/template.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/scene/layers.h"
#include "platform/scene/registry.h"

namespace bm {

using nlohmann::json;

namespace {

struct LoadError {
  std::string message;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw LoadError{where + ": " + what}; }

// Far deeper than any scene or block goes; deeper text is refused before it can exhaust the stack.
constexpr int kMaxJsonDepth = 256;
constexpr int kMaxObjectDepth = 64;

json ParseJson(std::string_view text, const std::string& file) {
  // The last object name and key met, to say where text that cannot be read stands.
  std::string last_name, last_key;
  try {
    // The parser itself keeps no recursion; the depth is checked as it goes, so that nothing later
    // walks a tree deeper than the limit.
    return json::parse(text.begin(), text.end(), [&](int depth, json::parse_event_t event, json& parsed) {
      if (depth > kMaxJsonDepth)
        throw LoadError{file + ": nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"};
      if (event == json::parse_event_t::key && parsed.is_string()) last_key = parsed.get<std::string>();
      if (event == json::parse_event_t::value && last_key == "name" && parsed.is_string())
        last_name = parsed.get<std::string>();
      return true;
    });
  } catch (const json::exception& e) {
    // Syntax errors and numbers out of range (1e999) alike.
    std::string place;
    if (!last_name.empty()) place += "object \"" + last_name + "\"";
    if (!last_key.empty()) place += (place.empty() ? "" : ", ") + std::string("field \"") + last_key + "\"";
    throw LoadError{file + ": not valid JSON: " + e.what() + (place.empty() ? "" : " (after " + place + ")")};
  }
}

void ApplyTransform(const json& j, Object& o, const std::string& where) {
  RefContext none;
  std::string e;
  if (j.contains("position")) {
    Vec3 p;
    if (!codec::Vec3().parse(j["position"], &p, none, e)) Fail(where + ": position", e);
    o.SetLocalPosition(p);
  }
  if (j.contains("rotation")) {
    Quat q;
    if (!codec::Quat().parse(j["rotation"], &q, none, e)) Fail(where + ": rotation", e);
    o.SetLocalRotation(q);
  }
  if (j.contains("scale")) {
    Vec3 s;
    if (!codec::Vec3().parse(j["scale"], &s, none, e)) Fail(where + ": scale", e);
    o.SetLocalScale(s);
  }
}

void ReadComponent(const json& j, Object& o, const std::string& where, RefContext& ctx) {
  if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) Fail(where, "a component needs a \"type\"");
  std::string type = j["type"].get<std::string>();
  const TypeInfo* info = Registry::Get().Find(type);
  if (!info || !info->factory) Fail(where, "unknown component type \"" + type + "\"");
  Component* c = o.AddComponent(info->factory());
  void* self = info->self(c);
  for (auto& [key, value] : j.items()) {
    if (key == "type") continue;
    if (key == "enabled") {
      if (!value.is_boolean()) Fail(where + ": " + type + ".enabled", "expected a boolean");
      c->set_enabled(value.get<bool>());
      continue;
    }
    const FieldInfo* f = info->FindField(key);
    if (!f) Fail(where + ": " + type + "." + key, "unknown field of " + type);
    ctx.self = &o;
    ctx.where = where + ": " + type + "." + key;
    std::string e;
    bool parsed = false;
    try {
      parsed = f->codec->parse(value, f->access(self), ctx, e);
    } catch (const json::exception& ex) {
      e = std::string("not of the form the field takes (") + ex.what() + ")";
    }
    if (!parsed) Fail(ctx.where, e);
  }
}

// {"include": "screens/building.json", ...}: the object of that file (under the assets folder), with
// the other keys given here laid over it. Returns `j` itself when it includes nothing, else the merged
// object, kept in `storage`; `file_note` gets " [screens/building.json]" for the object's path in
// messages, so that an error inside an included file names it beside the including one.
const json& ExpandInclude(const json& j, const std::string& where, int depth, json& storage, std::string& file_note) {
  if (!j.is_object() || !j.contains("include")) return j;
  if (depth > 16) Fail(where, "includes nest too deep");
  if (!j["include"].is_string()) Fail(where + ": include", "expected a file name");
  std::string rel = j["include"].get<std::string>();
  if (rel.find("..") != std::string::npos || (!rel.empty() && rel[0] == '/'))
    Fail(where + ": include", "\"" + rel + "\" must be a path inside the assets folder");
  std::optional<std::string> text = io::ReadFile(io::AssetsFolder() / rel);
  if (!text) Fail(where + ": include", "cannot read " + rel);
  json inc = ParseJson(*text, where + ": include " + rel);
  json nested_storage;
  std::string nested_note;
  const json& expanded = ExpandInclude(inc, where + " [" + rel + "]", depth + 1, nested_storage, nested_note);
  if (!expanded.is_object()) Fail(where + ": include", rel + " does not hold an object");
  storage = &expanded == &inc ? std::move(inc) : std::move(nested_storage);
  for (auto& [key, value] : j.items())
    if (key != "include") storage[key] = value;
  file_note = " [" + rel + nested_note + "]";
  return storage;
}

std::unique_ptr<Object> ReadObject(const json& j_in, const std::string& parent_where, RefContext& ctx, int depth = 0) {
  if (depth > kMaxObjectDepth) Fail(parent_where, "objects nest deeper than " + std::to_string(kMaxObjectDepth));
  json storage;
  std::string file_note;
  const json& j = ExpandInclude(j_in, parent_where.empty() ? "(root)" : parent_where, 0, storage, file_note);
  if (!j.is_object()) Fail(parent_where, "expected an object");
  std::string name = "Object";
  if (j.contains("name")) {
    if (!j["name"].is_string()) {
      Fail((parent_where.empty() ? "" : parent_where + "/") + "?" + file_note + ": name",
           "expected a string, found " + j["name"].dump());
    }
    name = j["name"].get<std::string>();
  }
  std::string where = (parent_where.empty() ? name : parent_where + "/" + name) + file_note;
  auto o = Object::CreateDetached(name);
  static const char* known[] = {"name",     "tag",      "layer", "active",     "dont_destroy_on_load",
                                "position", "rotation", "scale", "components", "children"};
  for (auto& [key, value] : j.items()) {
    if (std::find(std::begin(known), std::end(known), key) == std::end(known))
      Fail(where, "unknown key \"" + key + "\"");
  }
  if (j.contains("tag")) {
    if (!j["tag"].is_string()) Fail(where + ": tag", "expected a string");
    o->set_tag(j["tag"].get<std::string>());
  }
  if (j.contains("layer")) {
    const json& l = j["layer"];
    int layer = -1;
    if (l.is_number_integer()) layer = l.get<int>();
    else if (l.is_string()) layer = LayerFromName(l.get<std::string>());
    if (layer < 0 || layer >= kLayerCount) Fail(where + ": layer", "unknown layer " + l.dump());
    o->set_layer(layer);
  }
  if (j.contains("active")) {
    if (!j["active"].is_boolean()) Fail(where + ": active", "expected a boolean");
    o->SetActive(j["active"].get<bool>());
  }
  if (j.contains("dont_destroy_on_load")) {
    if (!j["dont_destroy_on_load"].is_boolean()) Fail(where + ": dont_destroy_on_load", "expected a boolean");
    o->set_dont_destroy_on_load(j["dont_destroy_on_load"].get<bool>());
  }
  ApplyTransform(j, *o, where);
  if (j.contains("components")) {
    if (!j["components"].is_array()) Fail(where + ": components", "expected a list");
    for (auto& c : j["components"]) ReadComponent(c, *o, where, ctx);
  }
  if (j.contains("children")) {
    if (!j["children"].is_array()) Fail(where + ": children", "expected a list");
    for (auto& c : j["children"]) {
      o->AddChild(ReadObject(c, where, ctx, depth + 1));
    }
  }
  return o;
}

Object* ResolvePath(Object* from, const std::string& path, const std::vector<Object*>& roots) {
  if (!path.empty() && path[0] == '/') {
    std::string_view rest(path);
    rest.remove_prefix(1);
    size_t slash = rest.find('/');
    std::string_view first = rest.substr(0, slash);
    for (Object* r : roots) {
      if (r->name() != first) continue;
      if (slash == std::string_view::npos) return r;
      if (Object* o = r->Find(rest.substr(slash + 1))) return o;
    }
    return nullptr;
  }
  return from->Find(path);
}

void ResolveAll(RefContext& ctx, const std::vector<Object*>& roots) {
  for (auto& p : ctx.pending) {
    Object* target = ResolvePath(p.from, p.path, roots);
    if (!target) Fail(p.where, "no object at path \"" + p.path + "\"");
    p.set(target);
  }
}

}  // namespace

namespace {

std::unique_ptr<Object> ParseTemplateNamed(std::string_view json_text, const std::string& file, std::string& error,
                                           bool* named) {
  try {
    json j = ParseJson(json_text, file);
    if (named) *named = j.is_object() && (j.contains("name") || j.contains("include"));
    RefContext ctx;
    std::unique_ptr<Object> root = ReadObject(j, "", ctx);
    ResolveAll(ctx, {root.get()});
    return root;
  } catch (const LoadError& e) {
    error = e.message.rfind(file, 0) == 0 ? e.message : file + ": " + e.message;
  } catch (const json::exception& e) {
    error = file + ": " + e.what();
  }
  return nullptr;
}

std::string ReadTemplateText(const std::filesystem::path& path, std::string& error, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  if (!ok) {
    error = path.string() + ": cannot be opened";
    return {};
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

std::unique_ptr<Object> ParseTemplate(std::string_view json_text, const std::string& file, std::string& error) {
  return ParseTemplateNamed(json_text, file, error, nullptr);
}

std::unique_ptr<Object> LoadTemplateFile(const std::filesystem::path& path, std::string& error) {
  bool ok = false;
  std::string text = ReadTemplateText(path, error, ok);
  return ok ? ParseTemplate(text, path.string(), error) : nullptr;
}

bool ParseSceneObjects(std::string_view json_text, const std::string& file, std::vector<std::unique_ptr<Object>>& roots,
                       std::string& error) {
  try {
    json j = ParseJson(json_text, file);
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
      throw LoadError{file + ": a scene file is {\"objects\": [...]}"};
    RefContext ctx;
    std::vector<std::unique_ptr<Object>> out;
    for (auto& o : j["objects"]) out.push_back(ReadObject(o, "", ctx));
    std::vector<Object*> raw;
    for (auto& o : out) raw.push_back(o.get());
    ResolveAll(ctx, raw);
    roots = std::move(out);
    return true;
  } catch (const LoadError& e) {
    error = e.message.rfind(file, 0) == 0 ? e.message : file + ": " + e.message;
  } catch (const json::exception& e) {
    error = file + ": " + e.what();
  }
  return false;
}

bool TemplateStore::LoadFolder(const std::filesystem::path& folder, std::string& error) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  if (ec) {
    error = folder.string() + ": cannot be read: " + ec.message();
    return false;
  }
  std::sort(files.begin(), files.end(), [](auto& a, auto& b) { return a.filename().string() < b.filename().string(); });
  TemplateStore loaded;
  std::vector<uint64_t> hashes;
  for (auto& f : files) {
    bool ok = false, named = false;
    std::string text = ReadTemplateText(f, error, ok);
    std::unique_ptr<Object> t = ok ? ParseTemplateNamed(text, f.string(), error, &named) : nullptr;
    if (!t) return false;
    uint64_t h = 1469598103934665603ull;  // FNV-1a of the bytes read
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    hashes.push_back(h);
    loaded.Add(std::move(t), f, named);
  }
  for (size_t i = 0; i < loaded.size(); ++i)
    Add(std::move(loaded.templates_[i]), loaded.files_[i], loaded.named_[i], hashes[i]);
  return true;
}

uint64_t TemplateStore::source_hash(const Object& t) const {
  auto it = source_hashes_.find(&t);
  return it == source_hashes_.end() ? 0 : it->second;
}

Object* Prefab(std::string_view name) {
  static std::unordered_map<std::string, std::unique_ptr<Object>> cache;
  std::string key(name);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  if (key.empty() || key.find('/') != std::string::npos || key.find("..") != std::string::npos) return nullptr;
  std::string error;
  std::unique_ptr<Object> t = LoadTemplateFile(io::AssetsFolder() / "prefabs" / (key + ".json"), error);
  if (!t) {
    Log("prefab " + key + " cannot be loaded: " + error);
    return nullptr;
  }
  return (cache[key] = std::move(t)).get();
}

Object* TemplateStore::Find(std::string_view name) const {
  for (auto& t : templates_)
    if (t->name() == name) return t.get();
  return nullptr;
}

}  // namespace bm
