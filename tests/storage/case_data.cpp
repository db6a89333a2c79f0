/*
 * Loads reference cases from disk, builds records from their JSON and describes records in a form
 * that tests can compare. Beyond plain values it covers which paths hold the same object and what
 * capacity and version the lists have. The Walk overloads and the visitors call each other: Walk
 * names the children of a record by path, starting at "$", and a visitor's Obj handles one child
 * and walks on into it. BuildFromJson first creates a tree with separate objects and then joins
 * the shared ones with ShareVisitor. The builder and Walk must spell paths alike, because the
 * lists and shared groups of a case are looked up by them.
 */
#include "case_data.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace bm::test {
namespace {

// Binary mode keeps the bytes exactly as stored. A file that cannot be opened gives an empty
// string, not an error.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// ---- walking a tree by path ----

template <class V>
void Walk(ConstructionSave& r, const std::string& p, V& v);

// These two records have no strings, child records or lists to report, but Obj calls Walk for
// whatever type it meets, so they need an overload that does nothing.
template <class V>
void Walk(ObjectColor&, const std::string&, V&) {}
template <class V>
void Walk(TRS&, const std::string&, V&) {}
template <class V>
void Walk(Vote& r, const std::string& p, V& v) {
  v.Str(p + ".id", r.id);
}
template <class V>
void Walk(CustomButtonTarget& r, const std::string& p, V& v) {
  v.Str(p + ".obj_id", r.obj_id);
}
template <class V>
void Walk(ConstructionBlock& r, const std::string& p, V& v) {
  v.Str(p + ".name", r.name);
  v.Str(p + ".user_id", r.user_id);
  v.Str(p + ".id", r.id);
  v.Obj(p + ".color", r.color);
  v.Obj(p + ".trs", r.trs);
}
// The list's array and its elements get separate paths: for "$.blocks" they are "$.blocks._items",
// "$.blocks[0]", "$.blocks[1]" and so on. Null elements are passed on as well, and the visitors'
// Obj has to cope with them.
template <class T, class V>
void WalkList(List<T>& list, const std::string& p, V& v) {
  v.ListArray(p + "._items", list);
  for (std::size_t i = 0; i < list.items.size(); ++i) v.Obj(p + "[" + std::to_string(i) + "]", list.items[i]);
}
template <class V>
void Walk(CustomButtonData& r, const std::string& p, V& v) {
  WalkList(r.targets, p + ".targets", v);
  v.Str(p + ".sensor_obj_id", r.sensor_obj_id);
}
template <class V>
void Walk(ConstructionSave& r, const std::string& p, V& v) {
  v.Str(p + ".name", r.name);
  WalkList(r.blocks, p + ".blocks", v);
  WalkList(r.custom_buttons, p + ".custom_buttons", v);
}
template <class V>
void Walk(WorldCreation& r, const std::string& p, V& v) {
  v.Obj(p + ".construction", r.construction);
}
template <class V>
void Walk(World& r, const std::string& p, V& v) {
  WalkList(r.w_creation, p + ".w_creation", v);
}
template <class V>
void Walk(GameDataSave& r, const std::string& p, V& v) {
  v.Str(p + ".user_id", r.user_id);
  WalkList(r.votes, p + ".votes", v);
}

// Gives one fixed address per element type, so that all lists of that type with capacity 0 count
// as sharing a single empty array.
template <class T>
const void* EmptyArrayTag() {
  static const char tag = 0;
  return &tag;
}

// Maps paths to addresses; two paths with equal addresses hold the same object. Null strings and
// null objects get no entry, nor does the array of a list whose capacity is above 0.
struct IdentityVisitor {
  std::map<std::string, const void*> out;
  void Str(const std::string& p, NString& s) {
    if (!s.is_null()) out[p] = s.object().get();
  }
  template <class T>
  void Obj(const std::string& p, std::shared_ptr<T>& o) {
    if (!o) return;
    out[p] = o.get();
    // An object reachable by two paths is walked at both, so its children are listed under each of
    // them.
    Walk(*o, p, *this);
  }
  template <class T>
  void ListArray(const std::string& p, List<T>& list) {
    if (list.capacity == 0) out[p] = EmptyArrayTag<T>();
  }
};

struct CapacityVisitor {
  Capacities out;
  void Str(const std::string&, NString&) {}
  template <class T>
  void Obj(const std::string& p, std::shared_ptr<T>& o) {
    if (o) Walk(*o, p, *this);
  }
  template <class T>
  void ListArray(const std::string& p, List<T>& list) {
    // Cuts the suffix that WalkList added, so "$.blocks._items" is stored as "$.blocks", the form
    // in which JsonBuilder looks up its lists.
    out[p.substr(0, p.size() - std::string("._items").size())] = {list.capacity, list.version};
  }
};

/// Makes every path of a group hold the object first met at any of them.
struct ShareVisitor {
  // Paths with the same group number must end up with one object. A path that is missing here
  // keeps what it has.
  std::map<std::string, int> group_of;
  std::map<int, std::shared_ptr<void>> objects;
  std::map<int, NString> strings;
  // Selects what a walk joins: objects while false, strings while true. The walk goes through the
  // whole tree in both cases.
  bool strings_pass = false;

  void Str(const std::string& p, NString& s) {
    auto g = group_of.find(p);
    if (!strings_pass || g == group_of.end()) return;
    // The first path of a group to be met stores its string, and later ones take that string over.
    // Obj does the same for objects.
    auto [it, first] = strings.try_emplace(g->second, s);
    if (!first) s = it->second;
  }
  template <class T>
  void Obj(const std::string& p, std::shared_ptr<T>& o) {
    auto g = group_of.find(p);
    if (!strings_pass && g != group_of.end()) {
      auto [it, first] = objects.try_emplace(g->second, o);
      // The stored pointer has lost its type, so the cast is valid only if all paths of a group
      // hold records of the same type.
      if (!first) o = std::static_pointer_cast<T>(it->second);
    }
    // Walking after the replacement means that the children visited are those of the shared
    // object, not of the one just dropped.
    if (o) Walk(*o, p, *this);
  }
  template <class T>
  void ListArray(const std::string&, List<T>&) {}
};

// ---- building from json ----

struct JsonBuilder {
  std::map<std::string, nlohmann::json> lists;  // by path

  static NString Str(const nlohmann::json& j) { return j.is_null() ? NString() : NString(j.get<std::string>()); }
  static float F(const nlohmann::json& j) { return static_cast<float>(j.get<double>()); }

  // Builds the elements through make, which gets each item's JSON and its path, and gives the list
  // the capacity and version recorded for p. Without a record for p, the list is left as the adds
  // make it.
  template <class T, class Make>
  List<T> MakeList(const nlohmann::json& items, const std::string& p, Make make) {
    List<T> list;
    auto info = lists.find(p);
    if (info != lists.end()) {
      std::int32_t capacity = info->second["capacity"];
      // Works out the capacity reached by doubling from 4 as items are added: 0 items give 0, 3
      // give 4, and 5 give 8. If the recorded capacity is that number, the list is left to grow by
      // itself; 5 items with a recorded capacity of 5 need it set beforehand.
      std::int32_t grown = 0;
      while (grown < static_cast<std::int32_t>(items.size())) grown = grown == 0 ? 4 : grown * 2;
      if (capacity != grown) list = List<T>::WithCapacity(capacity);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      // A null in the JSON stays a null element, so the positions and the count of the list are
      // kept.
      list.Add(items[i].is_null() ? nullptr : make(items[i], p + "[" + std::to_string(i) + "]"));
    }
    // Set after the adds, so that the recorded version is the one that remains whatever they did
    // to it.
    if (info != lists.end()) list.version = info->second["version"];
    return list;
  }

  std::shared_ptr<ConstructionBlock> Block(const nlohmann::json& j, const std::string&) {
    auto b = std::make_shared<ConstructionBlock>();
    b->name = Str(j["name"]);
    b->user_id = Str(j["user_id"]);
    b->id = Str(j["id"]);
    if (!j["color"].is_null()) {
      const auto& c = j["color"];
      b->color = std::make_shared<ObjectColor>();
      *b->color = ObjectColor();
      b->color->r = F(c["r"]), b->color->g = F(c["g"]), b->color->b = F(c["b"]), b->color->a = F(c["a"]);
    }
    if (!j["trs"].is_null()) {
      const auto& t = j["trs"];
      b->trs = std::make_shared<TRS>();
      float* f[] = {&b->trs->xp, &b->trs->yp, &b->trs->zp, &b->trs->xa, &b->trs->ya,
                    &b->trs->za, &b->trs->wa, &b->trs->xs, &b->trs->ys, &b->trs->zs};
      // The names must stay in the same order as the pointers above, because the loop pairs them
      // by index.
      const char* n[] = {"xp", "yp", "zp", "xa", "ya", "za", "wa", "xs", "ys", "zs"};
      for (int i = 0; i < 10; ++i) *f[i] = F(t[n[i]]);
    }
    return b;
  }
  std::shared_ptr<CustomButtonTarget> Target(const nlohmann::json& j, const std::string&) {
    auto t = std::make_shared<CustomButtonTarget>();
    t->obj_id = Str(j["obj_id"]);
    t->direction = j["direction"];
    return t;
  }
  // The path is needed for the targets list, whose recorded capacity is found under names such as
  // "$.custom_buttons[0].targets".
  std::shared_ptr<CustomButtonData> Control(const nlohmann::json& j, const std::string& p) {
    auto c = std::make_shared<CustomButtonData>();
    c->targets = MakeList<CustomButtonTarget>(j["targets"], p + ".targets",
                                              [&](const auto& e, const auto& q) { return Target(e, q); });
    c->pos_x = F(j["pos_x"]);
    c->pos_y = F(j["pos_y"]);
    c->ico_index = j["ico_index"];
    c->is_swith = j["is_swith"];
    c->is_on = j["is_on"];
    c->keyboard_button = static_cast<KeyCode>(j["keyboard_button"].get<int>());
    c->is_sensor = j["is_sensor"];
    c->sensor_obj_id = Str(j["sensor_obj_id"]);
    c->is_slider = j["is_slider"];
    c->slider_vertical = j["slider_vertical"];
    return c;
  }
  std::shared_ptr<ConstructionSave> Construction(const nlohmann::json& j, const std::string& p) {
    auto s = std::make_shared<ConstructionSave>();
    s->is_static = j["is_static"];
    s->name = Str(j["name"]);
    s->blocks = MakeList<ConstructionBlock>(j["blocks"], p + ".blocks",
                                            [&](const auto& e, const auto& q) { return Block(e, q); });
    s->custom_buttons = MakeList<CustomButtonData>(j["custom_buttons"], p + ".custom_buttons",
                                                   [&](const auto& e, const auto& q) { return Control(e, q); });
    return s;
  }
  std::shared_ptr<World> MakeWorld(const nlohmann::json& j) {
    auto w = std::make_shared<World>();
    // A world is built only as the root, so its list path is fixed. The constructions inside
    // extend it, for example to "$.w_creation[0].construction.blocks", just as Walk does.
    w->w_creation = MakeList<WorldCreation>(j["w_creation"], "$.w_creation", [&](const auto& e, const auto& q) {
      auto c = std::make_shared<WorldCreation>();
      c->x_pos = F(e["x_pos"]);
      c->y_pos = F(e["y_pos"]);
      c->z_pos = F(e["z_pos"]);
      if (!e["construction"].is_null()) c->construction = Construction(e["construction"], q + ".construction");
      return c;
    });
    return w;
  }
  std::shared_ptr<GameDataSave> MakeGameData(const nlohmann::json& j) {
    auto g = std::make_shared<GameDataSave>();
    g->user_id = Str(j["user_id"]);
    g->votes = MakeList<Vote>(j["votes"], "$.votes", [&](const auto& e, const auto&) {
      // The word template is required because e has a deduced type in this generic lambda, and the
      // compiler would otherwise read the < as a comparison.
      return std::make_shared<Vote>(Str(e["id"]), e["vote"].template get<int>());
    });
    return g;
  }
};

// Narrows both numbers to float and compares their bits. 0.1 and 0.10000000149011612 are therefore
// the same, while 0.0 and -0.0 differ.
bool SameFloat(const nlohmann::json& a, const nlohmann::json& b) {
  float x = static_cast<float>(a.get<double>()), y = static_cast<float>(b.get<double>());
  return std::memcmp(&x, &y, sizeof x) == 0;
}

}  // namespace

// The environment variable, when set, takes precedence over the folder compiled into the test.
std::filesystem::path ReferenceCaseFolder() {
  if (const char* env = std::getenv("BRICKMOOR_NRBF_CASES")) return env;
  return BRICKMOOR_NRBF_CASES;
}

// The set sorts the names, so their order does not depend on how the system lists the folder. With
// the error code, a folder that cannot be opened gives an empty list instead of an exception.
std::vector<std::string> ReferenceCaseNames() {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(ReferenceCaseFolder(), ec)) {
    if (entry.path().extension() == ".bin") names.insert(entry.path().stem().string());
  }
  return {names.begin(), names.end()};
}

// Both files of the case are needed: a missing .json is read as empty text, on which the parser
// throws, while a missing .bin just leaves the bytes empty.
ReferenceCase LoadReferenceCase(const std::string& name) {
  ReferenceCase c;
  c.name = name;
  c.bin = Slurp(ReferenceCaseFolder() / (name + ".bin"));
  c.json = nlohmann::json::parse(Slurp(ReferenceCaseFolder() / (name + ".json")));
  return c;
}

// Returns the first difference found, with its path, or an empty string if there is none. Two
// integers are compared exactly; as soon as one side has a fraction type, both are compared as
// floats, so 1 equals 1.0.
std::string JsonDifference(const nlohmann::json& actual, const nlohmann::json& expected, const std::string& path) {
  if (actual.is_number() && expected.is_number()) {
    if (actual.is_number_integer() && expected.is_number_integer()) {
      return actual == expected ? "" : path + ": " + actual.dump() + " != " + expected.dump();
    }
    return SameFloat(actual, expected) ? "" : path + ": " + actual.dump() + " != " + expected.dump();
  }
  // Numbers have been dealt with above, because the library gives signed, unsigned and floating
  // values different types and would report a mismatch here.
  if (actual.type() != expected.type()) return path + ": " + actual.dump() + " != " + expected.dump();
  if (actual.is_object()) {
    // With equal sizes, finding every expected key in actual also proves that actual has no extra
    // ones.
    if (actual.size() != expected.size()) return path + ": different fields";
    for (auto it = expected.begin(); it != expected.end(); ++it) {
      if (!actual.contains(it.key())) return path + "." + it.key() + ": missing";
      std::string d = JsonDifference(actual[it.key()], it.value(), path + "." + it.key());
      if (!d.empty()) return d;
    }
    return "";
  }
  if (actual.is_array()) {
    if (actual.size() != expected.size()) return path + ": " + std::to_string(actual.size()) + " elements";
    for (std::size_t i = 0; i < actual.size(); ++i) {
      std::string d = JsonDifference(actual[i], expected[i], path + "[" + std::to_string(i) + "]");
      if (!d.empty()) return d;
    }
    return "";
  }
  return actual == expected ? "" : path + ": " + actual.dump() + " != " + expected.dump();
}

// The addresses are plain pointers that keep nothing alive, so they mean something only while root
// exists. The root itself gets no entry, since the walk starts with its children.
std::map<std::string, const void*> Identities(const AnyRecord& root) {
  IdentityVisitor v;
  std::visit([&](const auto& r) { Walk(*r, "$", v); }, root);
  return v.out;
}

Capacities ListCapacities(const AnyRecord& root) {
  CapacityVisitor v;
  std::visit([&](const auto& r) { Walk(*r, "$", v); }, root);
  return v.out;
}

// The list records must be in the builder before any record is built, since MakeList consults them
// as it goes. A root type other than the two named is built as a GameDataSave.
AnyRecord BuildFromJson(const nlohmann::json& case_json) {
  JsonBuilder builder;
  for (const auto& list : case_json["lists"]) builder.lists[list["path"]] = list;
  const nlohmann::json& root = case_json["root"];
  std::string type = case_json["root_type"];
  AnyRecord record;
  if (type == "ConstructionSave") record = builder.Construction(root, "$");
  else if (type == "World") record = builder.MakeWorld(root);
  else record = builder.MakeGameData(root);

  ShareVisitor share;
  int group = 0;
  for (const auto& shared : case_json["shared"]) {
    // Each entry of "shared" is one group, and its paths all receive that group's number.
    for (const auto& p : shared["paths"]) share.group_of[p] = group;
    ++group;
  }
  // Objects are joined in the first walk and strings in the second, so the strings are joined in
  // the final tree and not in objects that are about to be replaced.
  for (bool strings : {false, true}) {
    share.strings_pass = strings;
    std::visit([&](const auto& r) { Walk(*r, "$", share); }, record);
  }
  return record;
}

}  // namespace bm::test
