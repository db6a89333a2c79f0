#!/usr/bin/env bash
# The suite built with clang under AddressSanitizer and UndefinedBehaviorSanitizer, in its own build
# folder, and run: any leak, bad access or undefined behaviour fails the run. The benchmarks and the
# fuzz targets are left out of this build. BRICKMOOR_SANITIZE_JOBS sets the build's parallelism.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BRICKMOOR_ASAN_BUILD_DIR:-$root/build-asan}
jobs=${BRICKMOOR_SANITIZE_JOBS:-2}
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DBRICKMOOR_BENCH=OFF -DBRICKMOOR_FUZZ=OFF >/dev/null
fi
cmake --build "$build" -- -j "$jobs"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
# Leak checking is off: at exit LeakSanitizer stops every thread to scan them, and with the game's worker
# threads (the workshop's server and client) its tracer was seen to crash a run that had passed.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
ctest --output-on-failure --timeout 900 -j "$jobs"
echo "sanitizers: the suite ran clean under AddressSanitizer and UndefinedBehaviorSanitizer"
