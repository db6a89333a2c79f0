/*
 * Builds a JSON tree from a record and prints it as indented text. A record becomes an object by
 * visiting its fields, and each field picks a ToJson overload by its type, which leads back here
 * for nested records and lists. The ordered JSON type keeps the fields in the order they were
 * visited.
 */
#include "storage/record_json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "storage/internal/record_fields.h"

namespace bm {
namespace {

using Json = nlohmann::ordered_json;

Json ToJson(bool b) { return b; }
Json ToJson(std::int32_t v) { return v; }
Json ToJson(KeyCode key) { return static_cast<std::int32_t>(key); }
// Null and empty stay distinct: null for an absent string, "" for an empty one.
Json ToJson(const NString& s) { return s.is_null() ? Json(nullptr) : Json(s.str()); }

/// The shortest text that reads back to the float's bits, as a number (infinities and NaN, which JSON
/// has no numbers for, as the strings "Infinity", "-Infinity" and "NaN").
Json ToJson(float f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  // Whole numbers print without a fraction, 3.0f as 3. The bound keeps the cast within 64 bits,
  // and negative zero is left out because an integer would lose its sign.
  if (f == std::floor(f) && std::fabs(f) < 1e15f && !(f == 0 && std::signbit(f))) return static_cast<std::int64_t>(f);
  char text[32];
  // The shortest float text is parsed again as a double, so 0.1f prints as 0.1; widening it
  // directly would print 0.10000000149011612. The buffer has room left for the terminator that
  // strtod needs.
  char* end = std::to_chars(text, text + sizeof text, f).ptr;
  *end = '\0';
  return std::strtod(text, nullptr);
}

template <class T>
Json ToJson(const std::shared_ptr<T>& record);
template <class T>
Json ToJson(const List<T>& list);

template <class T>
Json RecordToJson(const T& record) {
  Json out = Json::object();
  nrbf::Fields(record, [&](const char* name, const auto& field) { out[name] = ToJson(field); });
  return out;
}

template <class T>
Json ToJson(const std::shared_ptr<T>& record) {
  return record ? RecordToJson(*record) : Json(nullptr);
}

template <class T>
Json ToJson(const List<T>& list) {
  Json out = Json::array();
  for (const auto& item : list) out.push_back(ToJson(item));
  return out;
}

template <class T>
std::string Dump(const T& root) {
  // Bytes that are not UTF-8 show as the replacement character.
  return RecordToJson(root).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string RecordJson(const ConstructionSave& root) { return Dump(root); }
std::string RecordJson(const World& root) { return Dump(root); }
std::string RecordJson(const GameDataSave& root) { return Dump(root); }
std::string RecordJson(const AnyRecord& root) {
  return std::visit([](const auto& r) { return r ? RecordJson(*r) : std::string("null\n"); }, root);
}

const char* RootClassName(const AnyRecord& root) {
  // The name comes from the pointer's type, not its target, so a null root has one too.
  return std::visit([](const auto& r) { return nrbf::kRecordName<typename std::decay_t<decltype(r)>::element_type>; },
                    root);
}

}  // namespace bm
