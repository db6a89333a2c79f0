#!/usr/bin/env bash
# The browser build and its tests (scripts/test-web), after the native build that its smoke test compares
# with. Two jobs, as the rest of the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/scripts/test-web" -j2
