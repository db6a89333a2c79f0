#!/usr/bin/env bash
# The workshop server's API tests on PostgreSQL: a throw-away cluster on a loopback port, made in a
# temporary folder, started, used and removed by this script. initdb refuses to run as root, so as root
# the cluster belongs to the unprivileged user "nobody".
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BRICKMOOR_BUILD_DIR:-$root/build}
tests="$build/tests/server/test_server"
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$pgbin" ] || [ ! -x "$pgbin/initdb" ]; then
  echo "workshop_postgres: SKIPPED: no PostgreSQL server installed (scripts/setup installs it)"
  exit 0
fi
[ -x "$tests" ] || { echo "workshop_postgres: $tests is not built" >&2; exit 1; }

dir=$(mktemp -d /tmp/bm_pg.XXXXXX)
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$dir"
  chmod 700 "$dir"
  as_owner=(runuser -u nobody --)
fi
cleanup() {
  "${as_owner[@]}" "$pgbin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT

# A free loopback port.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"${as_owner[@]}" "$pgbin/initdb" -D "$dir/data" -U workshop --auth=trust -E UTF8 >"$dir/initdb.log" 2>&1 ||
  { cat "$dir/initdb.log" >&2; exit 1; }
"${as_owner[@]}" "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
  -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c max_connections=200" start >/dev/null ||
  { cat "$dir/server.log" >&2; exit 1; }

export BRICKMOOR_TEST_POSTGRES="postgresql://workshop@127.0.0.1:$port/postgres"
"$tests" --gtest_filter='*PostgreSQL*:*Postgres*' --gtest_brief=1
echo "workshop_postgres: API tests ran on PostgreSQL $("$pgbin/postgres" --version | awk '{print $3}')"
