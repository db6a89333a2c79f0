/*
 * Helpers over loaded records: null-aware strings, sharing of equal id strings, and a report of
 * blocks whose names are not known. Sharing changes which string object a field holds, never its
 * text. The report only reads the record.
 */
#include "storage/records.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bm {

const std::string& NString::str() const {
  // Static because the caller gets a reference, which must stay valid for a null string too.
  static const std::string kEmpty;
  return text_ ? *text_ : kEmpty;
}

bool NString::operator==(const NString& other) const {
  // Null equals only null, so a null string differs from an empty one.
  if (!text_ || !other.text_) return !text_ && !other.text_;
  return text_ == other.text_ || *text_ == *other.text_;
}

void ShareIds(ConstructionSave& record) {
  // Keys view the texts of the string objects kept as values, which live as long as the map.
  std::unordered_map<std::string_view, NString> owners, ids;
  // Replaces the string with the first one met of equal text. With add false, a text not in the
  // map is left as it is and not recorded.
  auto share = [](std::unordered_map<std::string_view, NString>& by_text, NString& s, bool add) {
    if (s.is_null()) return;
    auto it = by_text.find(s.str());
    if (it != by_text.end()) {
      s = it->second;
    } else if (add) {
      by_text.emplace(s.str(), s);
    }
  };
  for (const auto& block : record.blocks) {
    if (!block) continue;
    share(owners, block->user_id, true);
    if (!block->id.is_null()) ids.emplace(block->id.str(), block->id);  // the first block of an id wins
  }
  // Runs after all blocks are in the map, so a control finds its block wherever that stands in the
  // list.
  for (const auto& control : record.custom_buttons) {
    if (!control) continue;
    share(ids, control->sensor_obj_id, false);
    for (const auto& target : control->targets)
      if (target) share(ids, target->obj_id, false);
  }
}

UnknownBlocks FindUnknownBlocks(const ConstructionSave& record,
                                const std::function<bool(std::string_view name)>& is_known) {
  UnknownBlocks unknown;
  std::vector<std::pair<std::string, std::size_t>> by_name;  // in the order first met
  for (const auto& block : record.blocks) {
    // Null blocks are not counted as unknown, though the total in the summary includes them.
    if (!block || is_known(block->name.str())) continue;
    ++unknown.count;
    auto it = std::find_if(by_name.begin(), by_name.end(), [&](const auto& e) { return e.first == block->name.str(); });
    if (it == by_name.end()) {
      by_name.emplace_back(block->name.str(), 1);
    } else {
      ++it->second;
    }
  }
  if (unknown.count == 0) return unknown;
  // With ten blocks, of which A, B and A are unknown, this gives "3 of 10 blocks: A ×2, B ×1".
  unknown.summary = std::to_string(unknown.count) + " of " + std::to_string(record.blocks.size()) + " blocks:";
  for (std::size_t i = 0; i < by_name.size(); ++i) {
    unknown.summary += (i ? ", " : " ") + (by_name[i].first.empty() ? std::string("(no name)") : by_name[i].first) +
                       " \u00d7" + std::to_string(by_name[i].second);
  }
  return unknown;
}

}  // namespace bm
