/*
 * Builds the class descriptions that no record's field list provides: the key code's and those of
 * the lists. Each is made on first request and then kept, so callers can hold the returned
 * references.
 */
#include "storage/internal/classes.h"

#include <map>
#include <memory>
#include <mutex>

namespace bm::nrbf {
namespace {

MemberDef Prim(std::string name, PrimitiveType type) { return {std::move(name), kPrimitive, type, {}, {}}; }
MemberDef Obj(std::string name, std::string cls) {
  // The kInt32 only fills the primitive slot, which has no meaning for a class member.
  return {std::move(name), kClass, kInt32, std::move(cls), Library::kRecords};
}

}  // namespace

const ClassDef& KeyCodeClass() {
  static const ClassDef def{std::string(kKeyCodeClass), false, {Prim(std::string(kKeyCodeValue), kInt32)}};
  return def;
}

const ClassDef& ListClass(const ClassDef& element) {
  static std::mutex mutex;
  static std::map<const ClassDef*, std::unique_ptr<ClassDef>> lists;
  std::lock_guard lock(mutex);
  // The key is the element description's address, not its name, so callers must pass the one
  // lasting description of a class, as ClassFor returns it. The lock covers both look-up and
  // creation.
  auto& def = lists[&element];
  if (!def) {
    def = std::make_unique<ClassDef>(
        ClassDef{ListTypeName(element.name),
                 true,
                 {Obj("_items", element.name + "[]"), Prim("_size", kInt32), Prim("_version", kInt32)}});
  }
  return *def;
}

}  // namespace bm::nrbf
