// The benchmark runner: Google Benchmark's console report, then the ratio of every benchmark declared
// with BM_RATIO to its baseline from the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/io/log.h"
#include "ratio.h"

namespace {

// A run's name without the settings the runner adds ("/iterations:3/manual_time"), so that a ratio can
// name a benchmark as it is declared; arguments ("/1000") stay.
std::string WithoutSettings(std::string name) {
  for (size_t cut; (cut = name.rfind('/')) != std::string::npos;) {
    std::string last = name.substr(cut + 1);
    if (last.find(':') == std::string::npos && last != "manual_time" && last != "real_time") break;
    name.resize(cut);
  }
  return name;
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        for (const std::string& name : {r.benchmark_name(), WithoutSettings(r.benchmark_name())})
          times_[name] = r.GetAdjustedRealTime() * ToSeconds(r.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    bool header = false;
    for (auto& [subject, baseline] : bm::bench::Ratios()) {
      auto s = times_.find(subject), b = times_.find(baseline);
      if (s == times_.end() || b == times_.end() || b->second <= 0) continue;
      if (!header) std::printf("\n%-40s %-40s %8s\n", "benchmark", "baseline (same run)", "ratio"), header = true;
      std::printf("%-40s %-40s %8.2f\n", subject.c_str(), baseline.c_str(), s->second / b->second);
    }
  }

 private:
  static double ToSeconds(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kNanosecond: return 1e-9;
      case benchmark::kMicrosecond: return 1e-6;
      case benchmark::kMillisecond: return 1e-3;
      default: return 1;
    }
  }
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  bm::SetLogQuiet(true);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
