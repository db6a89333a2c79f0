// The record reader against streams shaped by a hostile file: ids chosen to collide in a naive hash
// table and a class record per block, each timed against an ordinary stream of the same size read in
// the same run; and the memory a read takes at its peak, per byte of the stream.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "../tests/storage/crafted_streams.h"
#include "ratio.h"
#include "storage/stream.h"

namespace bm {
namespace {

using test::CraftedConstruction;
using test::CraftedShape;

constexpr std::size_t kMegabyte = std::size_t(1) << 20;

void ReadEach(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    ReadResult<ConstructionSave> read = ReadConstructionSave(bytes);
    if (!read) state.SkipWithError(read.error.c_str());
    benchmark::DoNotOptimize(read.record.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.counters["stream_bytes"] = static_cast<double>(bytes.size());
}

// ---- ids colliding in a table with the identity hash sized from the stream ----

const std::string& CollidingIds1MB() {
  static const std::string bytes = [] {
    CraftedShape shape = test::CollidingIds(kMegabyte);
    return CraftedConstruction(test::CraftedBlocksFor(kMegabyte, shape), shape);
  }();
  return bytes;
}

const std::string& OrdinaryIds1MB() {
  static const std::string bytes = CraftedConstruction(test::CraftedBlocksFor(CollidingIds1MB().size()));
  return bytes;
}

void BM_Baseline_ReadOrdinaryIds1MB(benchmark::State& state) { ReadEach(state, OrdinaryIds1MB()); }
BENCHMARK(BM_Baseline_ReadOrdinaryIds1MB)->Unit(benchmark::kMillisecond);

void BM_ReadCollidingIds1MB(benchmark::State& state) { ReadEach(state, CollidingIds1MB()); }
BENCHMARK(BM_ReadCollidingIds1MB)->Unit(benchmark::kMillisecond);
BM_RATIO(BM_ReadCollidingIds1MB, BM_Baseline_ReadOrdinaryIds1MB);

// ---- a class record of its own for each of 100,000 blocks ----

const std::string& ClassPerBlock100k() {
  static const std::string bytes = CraftedConstruction(100000, {{}, true});
  return bytes;
}

const std::string& SharedClassSameSize() {
  static const std::string bytes = CraftedConstruction(test::CraftedBlocksFor(ClassPerBlock100k().size()));
  return bytes;
}

void BM_Baseline_ReadSharedClassSameSize(benchmark::State& state) { ReadEach(state, SharedClassSameSize()); }
BENCHMARK(BM_Baseline_ReadSharedClassSameSize)->Unit(benchmark::kMillisecond);

void BM_ReadClassPerBlock100k(benchmark::State& state) { ReadEach(state, ClassPerBlock100k()); }
BENCHMARK(BM_ReadClassPerBlock100k)->Unit(benchmark::kMillisecond);
BM_RATIO(BM_ReadClassPerBlock100k, BM_Baseline_ReadSharedClassSameSize);

// ---- peak memory ----

/// A construction of our own writer of `count` full blocks of one owner, with colours and poses.
std::string WrittenConstruction(int count) {
  ConstructionSave s;
  s.name = "big machine";
  NString owner = "u7Kq2mZp9XcR4tLw8NbV";
  for (int i = 0; i < count; ++i) {
    float f = static_cast<float>(i);
    s.blocks.Add(std::make_shared<ConstructionBlock>(
        "cube", owner, "b" + std::to_string(1000000000 + i).substr(1),
        std::make_shared<ObjectColor>(0.2f, 0.4f, f / 2000, 1.0f),
        std::make_shared<TRS>(Vec3{f, f * 0.5f, -f}, Quat{0, 0.7071f, 0, 0.7071f}, Vec3::One())));
  }
  return WriteStream(s);
}

/// The growth of the resident set while `bytes` is read, measured in a child process so that nothing
/// else of the run counts.
long PeakReadBytes(const std::string& bytes, bool any_root) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    // Free memory of the heap goes back first, so that what the read takes shows as new pages.
    malloc_trim(0);
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
      std::fclose(statm);
    }
    long before = resident * sysconf(_SC_PAGESIZE);
    bool ok = any_root ? static_cast<bool>(ReadAnyRecord(bytes)) : static_cast<bool>(ReadConstructionSave(bytes));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    long grown = ok ? usage.ru_maxrss * 1024 - before : -1;
    if (write(pipe_ends[1], &grown, sizeof grown) != sizeof grown) _exit(1);
    _exit(0);
  }
  long grown = -1;
  close(pipe_ends[1]);
  if (read(pipe_ends[0], &grown, sizeof grown) != sizeof grown) grown = -1;
  close(pipe_ends[0]);
  waitpid(child, nullptr, 0);
  return grown;
}

void ReportPeak(benchmark::State& state, const std::string& bytes, bool any_root) {
  long grown = 0;
  for (auto _ : state) grown = PeakReadBytes(bytes, any_root);
  if (grown < 0) state.SkipWithError("the read failed");
  state.counters["stream_MB"] = static_cast<double>(bytes.size()) / kMegabyte;
  state.counters["peak_per_byte"] = static_cast<double>(grown) / static_cast<double>(bytes.size());
  state.counters["with_input_per_byte"] = static_cast<double>(grown + bytes.size()) / static_cast<double>(bytes.size());
}

void BM_PeakMemoryReadingA10MBConstruction(benchmark::State& state) {
  static const std::string bytes =
      WrittenConstruction(static_cast<int>(10 * kMegabyte * 1000 / WrittenConstruction(1000).size()));
  ReportPeak(state, bytes, false);
}
BENCHMARK(BM_PeakMemoryReadingA10MBConstruction)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PeakMemoryReading10MBOfTinyStrings(benchmark::State& state) {
  static const std::string bytes = test::TinyStringRecords(static_cast<std::int32_t>(10 * kMegabyte / 6));
  ReportPeak(state, bytes, true);
}
BENCHMARK(BM_PeakMemoryReading10MBOfTinyStrings)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bm
