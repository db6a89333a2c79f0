#!/usr/bin/env bash
# The browser build and its smoke test in Debian's headless Chromium (tests/web/smoke.mjs). The libraries'
# prefix is cached under ~/.cache between runs; a cold run builds it from Debian's sources first.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
t0=$SECONDS
bash "$root/scripts/build-web"
out=${BRICKMOOR_WEB_BUILD_DIR:-$root/build-web}
native=${BRICKMOOR_BUILD_DIR:-$root/build}/brickmoor
BRICKMOOR_NATIVE=$native node "$root/tests/web/smoke.mjs" "$out"
echo "web: built and smoke-tested in $((SECONDS - t0)) s"
