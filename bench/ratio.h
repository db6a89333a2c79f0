#pragma once
// Declares that one benchmark is measured against a baseline; the runner prints their time ratio.
//   BM_RATIO(BM_Instantiate1000Copies, BM_Baseline_Allocate1000x20);

#include <string>
#include <utility>
#include <vector>

namespace bm::bench {

inline std::vector<std::pair<std::string, std::string>>& Ratios() {
  static std::vector<std::pair<std::string, std::string>> ratios;
  return ratios;
}
struct RatioEntry {
  RatioEntry(const char* subject, const char* baseline) { Ratios().emplace_back(subject, baseline); }
};

}  // namespace bm::bench

#define BM_RATIO_CAT2(a, b) a##b
#define BM_RATIO_CAT(a, b) BM_RATIO_CAT2(a, b)
#define BM_RATIO(subject, baseline) \
  static const ::bm::bench::RatioEntry BM_RATIO_CAT(bm_ratio_, __LINE__)(#subject, #baseline)
