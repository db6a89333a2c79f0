#!/usr/bin/env bash
# The workshop server's API tests on PostgreSQL, against a throw-away cluster on a loopback port that
# this script makes, starts and removes.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BRICKMOOR_BUILD_DIR:-$root/build}
tests="$build/tests/server/test_server"
[ -x "$tests" ] || { echo "workshop_postgres: $tests is not built" >&2; exit 1; }
source "$root/scripts/workshop_pg.sh"
trap bm_pg_stop EXIT
BM_PG_EXTRA="-c fsync=off"
rc=0
bm_pg_start || rc=$?
if [ $rc -eq 1 ]; then
  echo "workshop_postgres: SKIPPED: no PostgreSQL server installed (scripts/setup installs it)"
  exit 0
elif [ $rc -ne 0 ]; then
  exit 1
fi
BRICKMOOR_TEST_POSTGRES="$BM_PG_URL" "$tests" --gtest_filter='*PostgreSQL*' --gtest_brief=1
echo "workshop_postgres: API tests ran on PostgreSQL $("$BM_PG_BIN/postgres" --version | awk '{print $3}')"
