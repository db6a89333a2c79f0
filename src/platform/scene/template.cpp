/*
 * Turns JSON text into detached object trees, for single templates and for whole scenes, and keeps
 * loaded templates in a store and prefabs in a cache. Text goes through ParseJson, then
 * ReadObject, which lays in included files, checks the keys and builds the object with its
 * components and children. References between objects are noted in a RefContext on the way and set
 * by ResolveAll once the trees stand, so that step has to come last. Problems are thrown as
 * LoadError inside and become an error string in the parse functions that callers use.
 */
#include "platform/scene/template.h"

#include <algorithm>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/scene/layers.h"
#include "platform/scene/registry.h"

namespace bm {

using nlohmann::json;

namespace {

// Not derived from json::exception, so the handler in ParseJson lets it pass and the depth message
// arrives unchanged.
struct LoadError {
  std::string message;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw LoadError{where + ": " + what}; }

// Far deeper than any scene or block goes; deeper text is refused before it can exhaust the stack.
constexpr int kMaxJsonDepth = 256;
// The root is depth 0, so an object at depth 64 is still read and one at 65 is refused. This also
// ends a file that includes itself through its children, since each child starts the include depth
// at 0 again.
constexpr int kMaxObjectDepth = 64;

// Builds the document as nlohmann's own DOM reader does, checking the depth as it goes and keeping the
// last object name and key met, to say where text that cannot be read stands. A plain reader, not a
// callback one: no call through a std::function and no copy of every key.
class CheckedDomReader : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  // The base functions are not virtual: the parser is a template over the reader's type and so
  // calls the ones below, which check and then hand on. One that did not hand on would leave its
  // value out of the tree. The file name is held by reference and must outlive the reader.
  CheckedDomReader(json& root, const std::string& file) : json_sax_dom_parser(root), file_(file) {}

  bool null() { return Scalar() && json_sax_dom_parser::null(); }
  bool boolean(bool v) { return Scalar() && json_sax_dom_parser::boolean(v); }
  bool number_integer(json::number_integer_t v) { return Scalar() && json_sax_dom_parser::number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return Scalar() && json_sax_dom_parser::number_unsigned(v); }
  bool number_float(json::number_float_t v, const json::string_t& s) {
    return Scalar() && json_sax_dom_parser::number_float(v, s);
  }
  bool string(json::string_t& v) {
    if (!Scalar()) return false;
    // Copied before the base class gets the string by non-const reference. An error further on can
    // then name the object it follows.
    if (last_key_ == "name") last_name_ = v;
    return json_sax_dom_parser::string(v);
  }
  bool start_object(std::size_t n) { return Open() && json_sax_dom_parser::start_object(n); }
  bool start_array(std::size_t n) { return Open() && json_sax_dom_parser::start_array(n); }
  bool end_object() {
    // Going back up on close keeps siblings at the same depth, so a long list costs nothing and
    // nesting alone is limited.
    --depth_;
    return json_sax_dom_parser::end_object();
  }
  bool end_array() {
    --depth_;
    return json_sax_dom_parser::end_array();
  }
  bool key(json::string_t& k) {
    if (depth_ > kMaxJsonDepth) TooDeep();
    // A key arrives before its value, so when the value cannot be read this already names the
    // field at fault.
    last_key_ = k;
    return json_sax_dom_parser::key(k);
  }

  const std::string& last_name() const { return last_name_; }
  const std::string& last_key() const { return last_key_; }

 private:
  [[noreturn]] void TooDeep() const {
    throw LoadError{file_ + ": nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"};
  }
  // A value sits inside depth_ containers; a container opens at the depth of its parent.
  bool Scalar() const {
    // A value inside 256 containers passes, one inside 257 is refused. Open makes the same test
    // before it counts itself, so a 257th container may open but can hold nothing.
    if (depth_ > kMaxJsonDepth) TooDeep();
    return true;
  }
  bool Open() {
    Scalar();
    ++depth_;
    return true;
  }

  const std::string& file_;
  int depth_ = 0;
  std::string last_name_, last_key_;
};

// Throws LoadError for text that cannot be read, with the last name and key met as a hint. Text
// that breaks off after {"name": "door", "tag": ends its message with (after object "door", field
// "tag").
json ParseJson(std::string_view text, const std::string& file) {
  json root;
  // The reader keeps its own stack, not the call stack; the depth is checked as it goes, so that
  // nothing later walks a tree deeper than the limit.
  CheckedDomReader reader(root, file);
  try {
    json::sax_parse(text.begin(), text.end(), &reader);
  } catch (const json::exception& e) {
    // Syntax errors and numbers out of range (1e999) alike.
    std::string place;
    if (!reader.last_name().empty()) place += "object \"" + reader.last_name() + "\"";
    if (!reader.last_key().empty())
      place += (place.empty() ? "" : ", ") + std::string("field \"") + reader.last_key() + "\"";
    throw LoadError{file + ": not valid JSON: " + e.what() + (place.empty() ? "" : " (after " + place + ")")};
  }
  return root;
}

// Gives nullptr for a missing key and also when j is not an object, as find then returns end().
// The pointer goes into j and lasts as long as j is neither changed nor destroyed.
const json* FindKey(const json& j, const char* key) {
  auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

void ApplyTransform(const json& j, Object& o, const std::string& where) {
  // This context is dropped on return, so nothing a codec might note in it reaches ResolveAll. A
  // key that is absent leaves the object's own value as it is.
  RefContext none;
  std::string e;
  if (const json* p = FindKey(j, "position")) {
    Vec3 v;
    if (!codec::Vec3().parse(*p, &v, none, e)) Fail(where + ": position", e);
    o.SetLocalPosition(v);
  }
  if (const json* r = FindKey(j, "rotation")) {
    Quat q;
    if (!codec::Quat().parse(*r, &q, none, e)) Fail(where + ": rotation", e);
    o.SetLocalRotation(q);
  }
  if (const json* sc = FindKey(j, "scale")) {
    Vec3 v;
    if (!codec::Vec3().parse(*sc, &v, none, e)) Fail(where + ": scale", e);
    o.SetLocalScale(v);
  }
}

// The component is added to the object before its fields are read, so it keeps its defaults for
// fields the JSON leaves out. When a field fails, the exception unwinds and the unfinished tree is
// freed with its owner.
void ReadComponent(const json& j, Object& o, const std::string& where, RefContext& ctx) {
  const json* type_value = j.is_object() ? FindKey(j, "type") : nullptr;
  if (!type_value || !type_value->is_string()) Fail(where, "a component needs a \"type\"");
  const std::string& type = type_value->get_ref<const std::string&>();
  const TypeInfo* info = Registry::Get().Find(type);
  if (!info || !info->factory) Fail(where, "unknown component type \"" + type + "\"");
  Component* c = o.AddComponent(info->factory());
  void* self = info->self(c);
  // The json type keeps its keys sorted, so fields are set in alphabetical order, not in the order
  // of the text. No field may count on another one having been written before it in the file.
  for (auto& [key, value] : j.items()) {
    if (key == "type") continue;
    if (key == "enabled") {
      if (!value.is_boolean()) Fail(where + ": " + type + ".enabled", "expected a boolean");
      c->set_enabled(value.get<bool>());
      continue;
    }
    const FieldInfo* f = info->FindField(key);
    if (!f) Fail(where + ": " + type + "." + key, "unknown field of " + type);
    // Set anew for each field before its codec runs, because a reference is resolved long after
    // this call and its message must still name the object and field it came from.
    ctx.self = &o;
    // "object path: type.field", written into the buffer the last field left
    ctx.where.assign(where).append(": ").append(type).append(".").append(key);
    std::string e;
    bool parsed = false;
    try {
      // Codecs may read the value with nlohmann's own getters, which throw on a wrong type.
      // Catching that here lets the message carry the field's path, which the outer handlers no
      // longer know.
      parsed = f->codec->parse(value, f->access(self), ctx, e);
    } catch (const json::exception& ex) {
      e = std::string("not of the form the field takes (") + ex.what() + ")";
    }
    if (!parsed) Fail(ctx.where, e);
  }
}

// What one load has read of its included files, each read and parsed once however often it is
// included: the object of the file (its own includes laid in) and its note for messages.
struct Included {
  json object;
  std::string note;
};
struct IncludeCache {
  // References to the entries are held while nested objects add more files. An unordered_map keeps
  // its elements in place when it grows; a container that moves them would break ExpandInclude's
  // results.
  std::unordered_map<std::string, Included> parsed;
  IncludedFiles* files = nullptr;  // the texts of included files, read or to be read
};

// A text already in cache.files wins over the disk, which lets a later parse see the same bytes. A
// failed read is not kept, so the next request tries the disk again.
std::optional<std::string> ReadIncluded(const std::string& rel, IncludeCache& cache) {
  if (cache.files)
    if (auto it = cache.files->find(rel); it != cache.files->end()) return it->second;
  std::optional<std::string> text = io::ReadFile(io::AssetsFolder() / rel);
  if (text && cache.files) cache.files->emplace(rel, *text);
  return text;
}

// {"include": "screens/building.json", ...}: the object of that file (under the assets folder), with
// the other keys given here laid over it. Returns `j` itself when it includes nothing, else the merged
// object (kept in `storage`, or in the cache when nothing is laid over it); `file_note` gets
// " [screens/building.json]" for the object's path in messages, so that an error inside an included
// file names it beside the including one.
const json& ExpandInclude(const json& j, const std::string& where, int depth, json& storage, std::string& file_note,
                          IncludeCache& cache) {
  if (!j.is_object()) return j;
  const json* include = FindKey(j, "include");
  if (!include) return j;
  // A file enters the cache after its own include is expanded, so one that includes itself at the
  // top is not found there and goes round until this limit: depths 0 to 16 pass, 17 fails.
  if (depth > 16) Fail(where, "includes nest too deep");
  if (!include->is_string()) Fail(where + ": include", "expected a file name");
  const std::string& rel = include->get_ref<const std::string&>();
  // Two dots are looked for anywhere in the name, so a name like a..b.json is refused as well.
  if (rel.find("..") != std::string::npos || (!rel.empty() && rel[0] == '/'))
    Fail(where + ": include", "\"" + rel + "\" must be a path inside the assets folder");
  auto found = cache.parsed.find(rel);
  if (found == cache.parsed.end()) {
    std::optional<std::string> text = ReadIncluded(rel, cache);
    if (!text) Fail(where + ": include", "cannot read " + rel);
    json inc = ParseJson(*text, where + ": include " + rel);
    json nested_storage;
    std::string nested_note;
    const json& expanded = ExpandInclude(inc, where + " [" + rel + "]", depth + 1, nested_storage, nested_note, cache);
    if (!expanded.is_object()) Fail(where + ": include", rel + " does not hold an object");
    Included entry;
    // The address tells who owns the result. The two locals can be moved from, as nothing reads
    // them afterwards, while an object that belongs to the cache must be copied because other
    // includes still use it.
    if (&expanded == &inc) entry.object = std::move(inc);
    else if (&expanded == &nested_storage) entry.object = std::move(nested_storage);
    else entry.object = expanded;  // a cached file included as it stands
    // Notes nest as the files do: a.json including b.json gives " [a.json [b.json]]".
    entry.note = " [" + rel + nested_note + "]";
    found = cache.parsed.emplace(rel, std::move(entry)).first;
  }
  file_note = found->second.note;
  if (j.size() == 1) return found->second.object;
  // Work on a copy, since the cached object serves other includes of the same file.
  storage = found->second.object;
  for (auto& [key, value] : j.items())
    if (key != "include") storage[key] = value;
  return storage;
}

// Builds one object and calls itself for the children, passing its path down as the start of
// theirs. The context and the include cache are shared by the whole load, so references are
// gathered in one list and a file is parsed once.
std::unique_ptr<Object> ReadObject(const json& j_in, const std::string& parent_where, RefContext& ctx,
                                   IncludeCache& includes, int depth = 0) {
  if (depth > kMaxObjectDepth) Fail(parent_where, "objects nest deeper than " + std::to_string(kMaxObjectDepth));
  // Declared before j, which may refer to it, and needed until the children are read.
  json storage;
  std::string file_note;
  const json& j = ExpandInclude(j_in, parent_where.empty() ? "(root)" : parent_where, 0, storage, file_note, includes);
  if (!j.is_object()) Fail(parent_where, "expected an object");
  std::string name = "Object";
  if (const json* n = FindKey(j, "name")) {
    if (!n->is_string())
      Fail((parent_where.empty() ? "" : parent_where + "/") + "?" + file_note + ": name",
           "expected a string, found " + n->dump());
    name = n->get_ref<const std::string&>();
  }
  // The path names the included file beside the object, as in "hall/door [door.json]", and
  // children carry that on in their own paths.
  std::string where = (parent_where.empty() ? name : parent_where + "/" + name) + file_note;
  auto o = Object::CreateDetached(name);
  // A key read below must be listed here too, or objects that use it are refused. "include" is
  // absent because ExpandInclude has already taken it out.
  static const char* known[] = {"name",     "tag",      "layer", "active",     "dont_destroy_on_load",
                                "position", "rotation", "scale", "components", "children"};
  for (auto& [key, value] : j.items()) {
    if (std::find(std::begin(known), std::end(known), key) == std::end(known))
      Fail(where, "unknown key \"" + key + "\"");
  }
  if (const json* t = FindKey(j, "tag")) {
    if (!t->is_string()) Fail(where + ": tag", "expected a string");
    o->set_tag(t->get<std::string>());
  }
  if (const json* l = FindKey(j, "layer")) {
    // Stays -1 for a value that is neither an integer nor a string, such as 1.5 or true, so the
    // range test below refuses it with the same message.
    int layer = -1;
    if (l->is_number_integer()) layer = l->get<int>();
    else if (l->is_string()) layer = LayerFromName(l->get_ref<const std::string&>());
    if (layer < 0 || layer >= kLayerCount) Fail(where + ": layer", "unknown layer " + l->dump());
    o->set_layer(layer);
  }
  if (const json* a = FindKey(j, "active")) {
    if (!a->is_boolean()) Fail(where + ": active", "expected a boolean");
    o->SetActive(a->get<bool>());
  }
  if (const json* d = FindKey(j, "dont_destroy_on_load")) {
    if (!d->is_boolean()) Fail(where + ": dont_destroy_on_load", "expected a boolean");
    o->set_dont_destroy_on_load(d->get<bool>());
  }
  ApplyTransform(j, *o, where);
  if (const json* cs = FindKey(j, "components")) {
    if (!cs->is_array()) Fail(where + ": components", "expected a list");
    for (auto& c : *cs) ReadComponent(c, *o, where, ctx);
  }
  if (const json* children = FindKey(j, "children")) {
    if (!children->is_array()) Fail(where + ": children", "expected a list");
    for (auto& c : *children) o->AddChild(ReadObject(c, where, ctx, includes, depth + 1));
  }
  return o;
}

// A path with a leading slash starts at the roots: "/constructor/ui" looks for a root named
// "constructor" and then for "ui" under it. When several roots share the name, the search goes on
// to the next one if the rest is not found. Other paths start at the object that holds the
// reference.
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

// Needs the finished trees, because a reference may point to an object that stands later in the
// text. The objects live on the heap, so the pointers set here stay good when their unique_ptr is
// moved.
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
                                           bool* named, IncludedFiles* files = nullptr) {
  try {
    json j = ParseJson(json_text, file);
    // Decided from the root as written, before includes are laid in, so an include counts as
    // giving a name. Left untouched when the text does not parse.
    if (named) *named = j.is_object() && (j.contains("name") || j.contains("include"));
    RefContext ctx;
    IncludeCache includes;
    includes.files = files;
    std::unique_ptr<Object> root = ReadObject(j, "", ctx, includes);
    ResolveAll(ctx, {root.get()});
    return root;
  } catch (const LoadError& e) {
    // A message from ParseJson on the main text already starts with the file, while one from
    // ReadObject starts with an object path. The test for the prefix keeps the file from being
    // named twice.
    error = e.message.rfind(file, 0) == 0 ? e.message : file + ": " + e.message;
  } catch (const json::exception& e) {
    error = file + ": " + e.what();
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<Object> ParseTemplate(std::string_view json_text, const std::string& file, std::string& error) {
  return ParseTemplateNamed(json_text, file, error, nullptr);
}

std::unique_ptr<Object> ParseTemplate(std::string_view json_text, const std::string& file, std::string& error,
                                      IncludedFiles& includes, bool* named) {
  return ParseTemplateNamed(json_text, file, error, named, &includes);
}

std::optional<std::string> ReadTemplateFile(const std::filesystem::path& path, std::string& error) {
  std::optional<std::string> text = io::ReadFile(path);
  if (!text) error = path.string() + ": cannot be opened";
  return text;
}

std::unique_ptr<Object> LoadTemplateFile(const std::filesystem::path& path, std::string& error) {
  std::optional<std::string> text = ReadTemplateFile(path, error);
  return text ? ParseTemplate(*text, path.string(), error) : nullptr;
}

bool ParseSceneObjects(std::string_view json_text, const std::string& file, std::vector<std::unique_ptr<Object>>& roots,
                       std::string& error) {
  try {
    json j = ParseJson(json_text, file);
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
      throw LoadError{file + ": a scene file is {\"objects\": [...]}"};
    // One context and one cache serve all roots, so a reference may cross from one root to another
    // and a file included by several is read once.
    RefContext ctx;
    IncludeCache includes;
    std::vector<std::unique_ptr<Object>> out;
    for (auto& o : j["objects"]) out.push_back(ReadObject(o, "", ctx, includes));
    std::vector<Object*> raw;
    for (auto& o : out) raw.push_back(o.get());
    ResolveAll(ctx, raw);
    // Handed over after the references are resolved, so a failed parse leaves the caller's roots
    // as they were.
    roots = std::move(out);
    return true;
  } catch (const LoadError& e) {
    error = e.message.rfind(file, 0) == 0 ? e.message : file + ": " + e.message;
  } catch (const json::exception& e) {
    error = file + ": " + e.what();
  }
  return false;
}

bool TemplateStore::FilesOf(const std::filesystem::path& folder, std::vector<std::filesystem::path>& files,
                            std::string& error) {
  std::error_code ec;
  files.clear();
  // A folder that cannot be opened gives an end iterator and sets ec, so the loop is skipped and
  // the test below reports it. Subfolders are not entered.
  for (auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  if (ec) {
    error = folder.string() + ": cannot be read: " + ec.message();
    return false;
  }
  // Directory order is unspecified, and the order of loading decides which template Find returns
  // for a shared name. Names compare by character code, so "B.json" comes before "a.json".
  std::sort(files.begin(), files.end(), [](auto& a, auto& b) { return a.filename().string() < b.filename().string(); });
  return true;
}

// Adds to what the store already holds and does not replace it, so loading a folder twice keeps
// both sets.
bool TemplateStore::LoadFolder(const std::filesystem::path& folder, std::string& error) {
  std::vector<std::filesystem::path> files;
  if (!FilesOf(folder, files, error)) return false;
  // Everything is gathered in a store of its own first, so an error in a later file leaves this
  // store unchanged.
  TemplateStore loaded;
  std::vector<uint64_t> hashes;
  for (auto& f : files) {
    bool named = false;
    std::optional<std::string> text = ReadTemplateFile(f, error);
    std::unique_ptr<Object> t = text ? ParseTemplateNamed(*text, f.string(), error, &named) : nullptr;
    if (!t) return false;
    // Taken from the very text that was parsed, without a second read. It covers the file's own
    // bytes, not those of files it includes.
    hashes.push_back(HashBytes(*text));
    loaded.Add(std::move(t), f, named);
  }
  for (size_t i = 0; i < loaded.size(); ++i)
    Add(std::move(loaded.templates_[i]), loaded.files_[i], loaded.named_[i], hashes[i]);
  return true;
}

uint64_t HashBytes(std::string_view bytes, uint64_t hash) {
  // The unsigned char keeps bytes from 0x80 up from being sign-extended, and the product wraps at
  // 64 bits by design. Passing a result in as hash continues it: "a" and then "b" gives the hash
  // of "ab", and empty input returns hash unchanged.
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

uint64_t TemplateStore::source_hash(const Object& t) const {
  // Looked up by address, so a copy of a template, or one held by another store, gives 0.
  auto it = source_hashes_.find(&t);
  return it == source_hashes_.end() ? 0 : it->second;
}

// The cache owns the object and callers borrow it; nothing is erased, so the pointer stays good
// for the run. A failed load is not remembered, so the next call tries the file again.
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
  // With several templates of the same name the one added first wins.
  for (auto& t : templates_)
    if (t->name() == name) return t.get();
  return nullptr;
}

}  // namespace bm
