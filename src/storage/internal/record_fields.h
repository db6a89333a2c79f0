#pragma once
// Each record's fields in the order the files hold them, said once. The class table, the writer, the
// reader and the JSON dump all walk a record through these: `Fields(record, visit)` calls
// `visit(name, field)` for every field, on a const or a mutable record alike. A field is a bool, a
// float, an int32, an NString, a KeyCode, a shared record or a List of records.

#include <concepts>
#include <type_traits>

#include "storage/records.h"

namespace bm::nrbf {

/// R is T or const T.
template <class R, class T>
concept RecordOf = std::same_as<std::remove_const_t<R>, T>;

/// The class name a record type has in the files.
template <class T>
inline constexpr const char* kRecordName = nullptr;
template <>
inline constexpr const char* kRecordName<ConstructionSave> = "ConstructionSave";
template <>
inline constexpr const char* kRecordName<ConstructionBlock> = "ConstructionBlock";
template <>
inline constexpr const char* kRecordName<ObjectColor> = "ObjectColor";
template <>
inline constexpr const char* kRecordName<TRS> = "TRS";
template <>
inline constexpr const char* kRecordName<CustomButtonData> = "CustomButtonData";
template <>
inline constexpr const char* kRecordName<CustomButtonTarget> = "CustomButtonTarget";
template <>
inline constexpr const char* kRecordName<World> = "World";
template <>
inline constexpr const char* kRecordName<WorldCreation> = "WorldCreation";
template <>
inline constexpr const char* kRecordName<GameDataSave> = "GameDataSave";
template <>
inline constexpr const char* kRecordName<Vote> = "Vote";

template <RecordOf<ConstructionSave> R, class V>
void Fields(R& r, V&& visit) {
  visit("is_static", r.is_static);
  visit("name", r.name);
  visit("blocks", r.blocks);
  visit("custom_buttons", r.custom_buttons);
}

template <RecordOf<ConstructionBlock> R, class V>
void Fields(R& r, V&& visit) {
  visit("name", r.name);
  visit("user_id", r.user_id);
  visit("id", r.id);
  visit("color", r.color);
  visit("trs", r.trs);
}

template <RecordOf<ObjectColor> R, class V>
void Fields(R& r, V&& visit) {
  visit("r", r.r);
  visit("g", r.g);
  visit("b", r.b);
  visit("a", r.a);
}

template <RecordOf<TRS> R, class V>
void Fields(R& r, V&& visit) {
  visit("xp", r.xp);
  visit("yp", r.yp);
  visit("zp", r.zp);
  visit("xa", r.xa);
  visit("ya", r.ya);
  visit("za", r.za);
  visit("wa", r.wa);
  visit("xs", r.xs);
  visit("ys", r.ys);
  visit("zs", r.zs);
}

template <RecordOf<CustomButtonData> R, class V>
void Fields(R& r, V&& visit) {
  visit("targets", r.targets);
  visit("pos_x", r.pos_x);
  visit("pos_y", r.pos_y);
  visit("ico_index", r.ico_index);
  visit("is_swith", r.is_swith);
  visit("is_on", r.is_on);
  visit("keyboard_button", r.keyboard_button);
  visit("is_sensor", r.is_sensor);
  visit("sensor_obj_id", r.sensor_obj_id);
  visit("is_slider", r.is_slider);
  visit("slider_vertical", r.slider_vertical);
}

// The live block a target also holds is not a saved field.
template <RecordOf<CustomButtonTarget> R, class V>
void Fields(R& r, V&& visit) {
  visit("obj_id", r.obj_id);
  visit("direction", r.direction);
}

template <RecordOf<World> R, class V>
void Fields(R& r, V&& visit) {
  visit("w_creation", r.w_creation);
}

template <RecordOf<WorldCreation> R, class V>
void Fields(R& r, V&& visit) {
  visit("x_pos", r.x_pos);
  visit("y_pos", r.y_pos);
  visit("z_pos", r.z_pos);
  visit("construction", r.construction);
}

template <RecordOf<GameDataSave> R, class V>
void Fields(R& r, V&& visit) {
  visit("user_id", r.user_id);
  visit("votes", r.votes);
}

template <RecordOf<Vote> R, class V>
void Fields(R& r, V&& visit) {
  visit("id", r.id);
  visit("vote", r.vote);
}

}  // namespace bm::nrbf
