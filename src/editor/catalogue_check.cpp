#include "editor/catalogue_check.h"

#include <unordered_map>

#include "model/obj_info.h"
#include "platform/physics/collider.h"

namespace bm {
namespace {

constexpr int kFirstBlockList = 1;
constexpr int kLastBlockList = 7;

/// The first collider below `root` (itself included) whose size is negative in some direction, with
/// the field that says so.
const Object* NegativeCollider(const Object& o, std::string& field) {
  for (const auto& owned : o.components()) {
    Component* c = owned.get();
    if (auto* box = dynamic_cast<BoxCollider*>(c); box && (box->size.x < 0 || box->size.y < 0 || box->size.z < 0))
      field = "BoxCollider.size";
    if (auto* sphere = dynamic_cast<SphereCollider*>(c); sphere && sphere->radius < 0) field = "SphereCollider.radius";
    if (auto* capsule = dynamic_cast<CapsuleCollider*>(c); capsule && (capsule->radius < 0 || capsule->height < 0))
      field = "CapsuleCollider.radius/height";
    if (!field.empty()) return &o;
  }
  for (size_t i = 0; i < o.child_count(); ++i)
    if (const Object* found = NegativeCollider(*o.child(i), field)) return found;
  return nullptr;
}

std::string PathOf(const Object& o) { return o.parent() ? PathOf(*o.parent()) + "/" + o.name() : o.name(); }

}  // namespace

bool CheckCatalogue(const TemplateStore& store, std::string& error) {
  std::string problems;
  auto say = [&](const std::string& line) { problems += (problems.empty() ? "" : "\n") + line; };
  if (store.size() == 0) say("the catalogue holds no block templates");
  std::unordered_map<std::string, size_t> first_of_name;
  for (size_t i = 0; i < store.size(); ++i) {
    const Object& t = *store.all()[i];
    std::string file = store.FileOf(i).empty() ? "(template " + std::to_string(i) + ")" : store.FileOf(i).string();
    if (!store.Named(i)) say(file + ": " + t.name() + ": name: a block template needs a name");
    auto [it, fresh] = first_of_name.emplace(t.name(), i);
    if (!fresh) say(file + ": " + t.name() + ": name: also the name of " + store.FileOf(it->second).string());
    const auto* info = t.GetComponent<obj_info>();
    if (!info) {
      say(file + ": " + t.name() + ": a block template needs obj_info");
    } else if (info->category_index < kFirstBlockList || info->category_index > kLastBlockList) {
      say(file + ": " + t.name() + ": obj_info.category_index: " + std::to_string(info->category_index) +
          " is not a block list (" + std::to_string(kFirstBlockList) + " to " + std::to_string(kLastBlockList) + ")");
    }
    std::string field;
    if (const Object* o = NegativeCollider(t, field)) say(file + ": " + PathOf(*o) + ": " + field + ": negative size");
  }
  if (problems.empty()) return true;
  error = problems;
  return false;
}

}  // namespace bm
