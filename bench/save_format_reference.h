#pragma once
// The save format's reference writer and reader (BinaryFormatter under Mono), measured on one of our
// streams from inside the bench: the C# program in bench/reference/ is built into a temporary folder
// with mcs and run with mono, both found on PATH. Nothing of it is built with the project.

#include <string>

namespace bm::bench {

/// What the reference measured: the median and the best of `repeats` reads of the stream and of as many
/// writes of the record read. `error` is empty when the times are good: the reference runtime was
/// found, the program built and ran, and the stream it wrote back equals ours byte for byte.
struct ReferenceTimes {
  std::string error;
  double read_seconds = 0, read_best_seconds = 0;
  double write_seconds = 0, write_best_seconds = 0;
  int repeats = 0;
};

/// Builds the reference program, runs it once on `stream` and removes what it made.
ReferenceTimes MeasureReference(const std::string& stream, int repeats);

}  // namespace bm::bench
