#include "storage/internal/classes.h"

#include <map>
#include <memory>
#include <mutex>

namespace bm::nrbf {
namespace {

MemberDef Prim(std::string name, PrimitiveType type) {
  return {std::move(name), kPrimitive, type, {}, {}};
}
MemberDef Str(std::string name) {
  return {std::move(name), kString, kInt32, {}, {}};
}
MemberDef Obj(std::string name, std::string cls) {
  return {std::move(name), kClass, kInt32, std::move(cls), Library::kRecords};
}
MemberDef ListOf(std::string name, std::string element) {
  return {std::move(name), kSystemClass, kInt32, ListTypeName(element), {}};
}

}  // namespace

const ClassDef& ConstructionSaveClass() {
  static const ClassDef def{"ConstructionSave",
                            false,
                            {Prim("is_static", kBoolean), Str("name"), ListOf("blocks", "ConstructionBlock"),
                             ListOf("custom_buttons", "CustomButtonData")}};
  return def;
}

const ClassDef& ConstructionBlockClass() {
  static const ClassDef def{
      "ConstructionBlock",
      false,
      {Str("name"), Str("user_id"), Str("id"), Obj("color", "ObjectColor"), Obj("trs", "TRS")}};
  return def;
}

const ClassDef& ObjectColorClass() {
  static const ClassDef def{
      "ObjectColor", false, {Prim("r", kSingle), Prim("g", kSingle), Prim("b", kSingle), Prim("a", kSingle)}};
  return def;
}

const ClassDef& TRSClass() {
  static const ClassDef def = [] {
    ClassDef d{"TRS", false, {}};
    for (const char* n : {"xp", "yp", "zp", "xa", "ya", "za", "wa", "xs", "ys", "zs"})
      d.members.push_back(Prim(n, kSingle));
    return d;
  }();
  return def;
}

const ClassDef& CustomButtonDataClass() {
  static const ClassDef def{
      "CustomButtonData",
      false,
      {ListOf("targets", "CustomButtonTarget"),
       Prim("pos_x", kSingle),
       Prim("pos_y", kSingle),
       Prim("ico_index", kInt32),
       Prim("is_swith", kBoolean),
       Prim("is_on", kBoolean),
       {"keyboard_button", kClass, kInt32, std::string(kKeyCodeClass), Library::kKeyCode},
       Prim("is_sensor", kBoolean),
       Str("sensor_obj_id"),
       Prim("is_slider", kBoolean),
       Prim("slider_vertical", kBoolean)}};
  return def;
}

const ClassDef& CustomButtonTargetClass() {
  static const ClassDef def{"CustomButtonTarget", false, {Str("obj_id"), Prim("direction", kInt32)}};
  return def;
}

const ClassDef& WorldClass() {
  static const ClassDef def{"World", false, {ListOf("w_creation", "WorldCreation")}};
  return def;
}

const ClassDef& WorldCreationClass() {
  static const ClassDef def{"WorldCreation",
                            false,
                            {Prim("x_pos", kSingle), Prim("y_pos", kSingle), Prim("z_pos", kSingle),
                             Obj("construction", "ConstructionSave")}};
  return def;
}

const ClassDef& GameDataSaveClass() {
  static const ClassDef def{"GameDataSave", false, {Str("user_id"), ListOf("votes", "Vote")}};
  return def;
}

const ClassDef& VoteClass() {
  static const ClassDef def{"Vote", false, {Str("id"), Prim("vote", kInt32)}};
  return def;
}

const ClassDef& KeyCodeClass() {
  static const ClassDef def{std::string(kKeyCodeClass), false, {Prim(std::string(kKeyCodeValue), kInt32)}};
  return def;
}

const ClassDef& ListClass(const ClassDef& element) {
  static std::mutex mutex;
  static std::map<const ClassDef*, std::unique_ptr<ClassDef>> lists;
  std::lock_guard lock(mutex);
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
