/*
 * Tests block templates against the catalogue's rules on names, obj_info and collider sizes, and
 * goes on after a breach so that one run can report several, each on its own line. The overload
 * taking a TemplateStore turns its templates into CheckedTemplate entries and hands them to the
 * other, which does the testing.
 */
#include "editor/catalogue_check.h"

#include <unordered_map>

#include "model/obj_info.h"
#include "platform/physics/collider.h"

namespace bm {
namespace {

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
    // The field text doubles as the found flag, so the caller must pass it in empty; otherwise the
    // first object with a component would be reported.
    if (!field.empty()) return &o;
  }
  for (size_t i = 0; i < o.child_count(); ++i)
    if (const Object* found = NegativeCollider(*o.child(i), field)) return found;
  return nullptr;
}

// Climbs to the root first, so a collider object "b" under "a" gives "a/b".
std::string PathOf(const Object& o) { return o.parent() ? PathOf(*o.parent()) + "/" + o.name() : o.name(); }

}  // namespace

bool CheckCatalogue(const std::vector<CheckedTemplate>& templates, std::string& error) {
  std::string problems;
  auto say = [&](const std::string& line) { problems += (problems.empty() ? "" : "\n") + line; };
  if (templates.empty()) say("the catalogue holds no block templates");
  // The keys are views into the names held by templates, which outlives this map.
  std::unordered_map<std::string_view, size_t> first_of_name;
  for (size_t i = 0; i < templates.size(); ++i) {
    const CheckedTemplate& c = templates[i];
    const std::string& file = c.file;
    if (!c.named) say(file + ": " + c.name + ": name: a block template needs a name");
    // emplace keeps the earlier entry on a duplicate, so a third template of the same name is also
    // reported against the first.
    auto [it, fresh] = first_of_name.emplace(c.name, i);
    if (!fresh) say(file + ": " + c.name + ": name: also the name of " + templates[it->second].file);
    // An entry without an object still takes part in the name checks above; only the checks that
    // look inside are passed over.
    if (!c.object) continue;
    const Object& t = *c.object;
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
  // error is written only on failure, so a caller's text survives a successful check.
  error = problems;
  return false;
}

bool CheckCatalogue(const TemplateStore& store, std::string& error) {
  std::vector<CheckedTemplate> templates;
  for (size_t i = 0; i < store.size(); ++i) {
    const Object& t = *store.all()[i];
    // A template with no file is named by its position, such as "(template 3)", so its problems
    // can still be told apart.
    std::string file = store.FileOf(i).empty() ? "(template " + std::to_string(i) + ")" : store.FileOf(i).string();
    templates.push_back({std::move(file), t.name(), store.Named(i), &t});
  }
  return CheckCatalogue(templates, error);
}

}  // namespace bm
