#!/usr/bin/env bash
# The browser build and its smoke test in Debian's headless Chromium (tests/web/smoke.mjs), then the suites
# that need no graphics compiled to wasm and run under node. The libraries' prefix is cached under
# ~/.cache between runs; a cold run builds it from Debian's sources first.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
t0=$SECONDS
bash "$root/scripts/build-web" --tests
out=${BRICKMOOR_WEB_BUILD_DIR:-$root/build-web}
native=${BRICKMOOR_BUILD_DIR:-$root/build}/brickmoor
BRICKMOOR_NATIVE=$native node "$root/tests/web/smoke.mjs" "$out"
export NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch
for suite in platform/io/test_io platform/scene/test_scene storage/test_storage platform/physics/test_physics; do
  echo "== wasm $(basename "$suite")"
  # Each suite runs in its own folder, as ctest runs the native ones.
  (cd "$out/tests/$(dirname "$suite")" && node "$(basename "$suite").js" --gtest_brief=1)
done
echo "web: built and tested in $((SECONDS - t0)) s"
