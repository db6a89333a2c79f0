// The benchmark runner: Google Benchmark's console report, then the ratio of every benchmark declared
// with BM_RATIO to its baseline from the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

#include "platform/io/log.h"
#include "ratio.h"

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        // Named without the run's settings ("/iterations:3/manual_time"), as BM_RATIO names them.
        times_[r.benchmark_name().substr(0, r.benchmark_name().find('/'))] =
            r.GetAdjustedRealTime() * ToSeconds(r.time_unit);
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
