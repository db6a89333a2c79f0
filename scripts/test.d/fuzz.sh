#!/usr/bin/env bash
# The record reader's fuzz target run once over its seed corpus: a regression check of every input
# that ever mattered, no new fuzzing. Builds only that target, with clang, in its own build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BRICKMOOR_FUZZ_BUILD_DIR:-$root/build-fuzz}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBRICKMOOR_FUZZ=ON -DBRICKMOOR_TESTS=OFF -DBRICKMOOR_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_records -- -j 2
# Files given one by one are each run once; a crash, a leak or a timeout fails the run.
find "$root/fuzz/corpus" -type f -print0 | sort -z |
  xargs -0 "$build/fuzz/fuzz_records" -timeout=10 -rss_limit_mb=2048 2>&1 | grep -v '^Running: ' || exit 1
echo "fuzz: corpus of $(find "$root/fuzz/corpus" -type f | wc -l) inputs ran clean"
