// Writing and reading the file of a large construction: 2,000 blocks and 50 controls of 4 targets.
// Baselines in the same run: a flat dump of the same fields (the bytes any writer must produce, without
// ids, sharing or type records) for writing, and a deep copy of the same tree (the objects any reader
// must make) for reading. Beside them, when Mono is installed, the format's reference writer and
// reader (BinaryFormatter) on the same stream: their ratio lines give how many times faster ours is.

#include <benchmark/benchmark.h>

#include <cstring>

#include "ratio.h"
#include "save_format_reference.h"
#include "storage/stream.h"

namespace bm {
namespace {

const ConstructionSave& LargeConstruction() {
  static const ConstructionSave save = [] {
    ConstructionSave s;
    s.name = "big machine";
    NString owner = "u7Kq2mZp9XcR4tLw8NbV";  // every block of the player shares the one id string
    const char* names[] = {"cube", "wheel", "hinge", "motor", "rocket"};
    for (int i = 0; i < 2000; ++i) {
      float f = static_cast<float>(i);
      s.blocks.Add(std::make_shared<ConstructionBlock>(
          names[i % 5], owner, "b" + std::to_string(1000000000 + i).substr(1),
          std::make_shared<ObjectColor>(0.2f, 0.4f, f / 2000, 1.0f),
          std::make_shared<TRS>(Vec3{f, f * 0.5f, -f}, Quat{0, 0.7071f, 0, 0.7071f}, Vec3::One())));
    }
    for (int c = 0; c < 50; ++c) {
      auto control = std::make_shared<CustomButtonData>();
      control->pos_x = 10.0f * c;
      control->keyboard_button = static_cast<KeyCode>(97 + c % 26);
      for (int t = 0; t < 4; ++t) {
        auto target = std::make_shared<CustomButtonTarget>();
        target->obj_id = s.blocks[(c * 40 + t) % 2000]->id;
        target->direction = t % 2 ? -1 : 1;
        control->targets.Add(target);
      }
      s.custom_buttons.Add(control);
    }
    return s;
  }();
  return save;
}

const std::string& LargeStream() {
  static const std::string bytes = WriteStream(LargeConstruction());
  return bytes;
}

void Flat(std::string& out, const NString& s) {
  std::uint32_t n = static_cast<std::uint32_t>(s.str().size());
  out.append(reinterpret_cast<const char*>(&n), 4).append(s.str());
}
void Flat(std::string& out, float f) { out.append(reinterpret_cast<const char*>(&f), 4); }

void BM_Baseline_FlatDumpOfTheFields(benchmark::State& state) {
  const ConstructionSave& s = LargeConstruction();
  for (auto _ : state) {
    std::string out;
    Flat(out, s.name);
    for (const auto& b : s.blocks) {
      Flat(out, b->name), Flat(out, b->user_id), Flat(out, b->id);
      for (float f : {b->color->r, b->color->g, b->color->b, b->color->a}) Flat(out, f);
      const TRS& t = *b->trs;
      for (float f : {t.xp, t.yp, t.zp, t.xa, t.ya, t.za, t.wa, t.xs, t.ys, t.zs}) Flat(out, f);
    }
    for (const auto& c : s.custom_buttons) {
      Flat(out, c->pos_x), Flat(out, c->pos_y);
      for (const auto& t : c->targets) Flat(out, t->obj_id);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(LargeStream().size()));
}
BENCHMARK(BM_Baseline_FlatDumpOfTheFields);

void BM_WriteConstruction2000Blocks(benchmark::State& state) {
  for (auto _ : state) {
    std::string bytes = WriteStream(LargeConstruction());
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(LargeStream().size()));
  state.counters["stream_bytes"] = static_cast<double>(LargeStream().size());
}
BENCHMARK(BM_WriteConstruction2000Blocks);
BM_RATIO(BM_WriteConstruction2000Blocks, BM_Baseline_FlatDumpOfTheFields);

// Reads and writes of the reference, each timed on its own after warm-up runs; the median is reported.
constexpr int kReferenceRepeats = 30;

// One run of the reference program measures both ways; it is made when either is first asked for.
const bench::ReferenceTimes& Reference() {
  static const bench::ReferenceTimes times = bench::MeasureReference(LargeStream(), kReferenceRepeats);
  return times;
}

void ReportReference(benchmark::State& state, double seconds, double best_seconds) {
  const bench::ReferenceTimes& reference = Reference();
  if (!reference.error.empty()) return state.SkipWithError(reference.error.c_str());
  for (auto _ : state) state.SetIterationTime(seconds);
  state.counters["best_ms"] = best_seconds * 1e3;
  state.counters["repeats"] = reference.repeats;
  state.counters["stream_bytes"] = static_cast<double>(LargeStream().size());
}

void BM_ReferenceWriteConstruction2000Blocks(benchmark::State& state) {
  ReportReference(state, Reference().write_seconds, Reference().write_best_seconds);
}
BENCHMARK(BM_ReferenceWriteConstruction2000Blocks)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
// The reference's time over ours: how many times faster our writer is.
BM_RATIO(BM_ReferenceWriteConstruction2000Blocks, BM_WriteConstruction2000Blocks);

void BM_Baseline_DeepCopyOfTheTree(benchmark::State& state) {
  const ConstructionSave& s = LargeConstruction();
  for (auto _ : state) {
    ConstructionSave copy;
    copy.name = NString(s.name.str());
    for (const auto& b : s.blocks) {
      copy.blocks.Add(std::make_shared<ConstructionBlock>(
          NString(b->name.str()), NString(b->user_id.str()), NString(b->id.str()),
          std::make_shared<ObjectColor>(*b->color), std::make_shared<TRS>(*b->trs)));
    }
    for (const auto& c : s.custom_buttons) {
      auto control = std::make_shared<CustomButtonData>(*c);
      control->targets = {};
      for (const auto& t : c->targets) control->targets.Add(std::make_shared<CustomButtonTarget>(*t));
      copy.custom_buttons.Add(control);
    }
    benchmark::DoNotOptimize(copy.blocks.items.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(LargeStream().size()));
}
BENCHMARK(BM_Baseline_DeepCopyOfTheTree);

void BM_ReadConstruction2000Blocks(benchmark::State& state) {
  const std::string& bytes = LargeStream();
  for (auto _ : state) {
    ReadResult<ConstructionSave> read = ReadConstructionSave(bytes);
    if (!read) state.SkipWithError(read.error.c_str());
    benchmark::DoNotOptimize(read.record.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadConstruction2000Blocks);
BM_RATIO(BM_ReadConstruction2000Blocks, BM_Baseline_DeepCopyOfTheTree);

void BM_ReferenceReadConstruction2000Blocks(benchmark::State& state) {
  ReportReference(state, Reference().read_seconds, Reference().read_best_seconds);
}
BENCHMARK(BM_ReferenceReadConstruction2000Blocks)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
// How many times faster our reader is.
BM_RATIO(BM_ReferenceReadConstruction2000Blocks, BM_ReadConstruction2000Blocks);

}  // namespace
}  // namespace bm
