# Sourced: a throw-away PostgreSQL cluster on a loopback port for the workshop's tests and load runs.
#   bm_pg_start   makes and starts it (sets BM_PG_URL, or returns 1 when PostgreSQL is not installed)
#   bm_pg_stop    stops and removes it
# initdb refuses to run as root, so as root the cluster belongs to the unprivileged user "nobody".

bm_pg_start() {
  BM_PG_BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
  if [ -z "$BM_PG_BIN" ] || [ ! -x "$BM_PG_BIN/initdb" ]; then
    return 1
  fi
  BM_PG_DIR=$(mktemp -d /tmp/bm_pg.XXXXXX)
  BM_PG_AS=()
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$BM_PG_DIR"
    chmod 700 "$BM_PG_DIR"
    BM_PG_AS=(runuser -u nobody --)
  fi
  local port
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "${BM_PG_AS[@]}" "$BM_PG_BIN/initdb" -D "$BM_PG_DIR/data" -U workshop --auth=trust -E UTF8 \
    >"$BM_PG_DIR/initdb.log" 2>&1 || { cat "$BM_PG_DIR/initdb.log" >&2; return 2; }
  "${BM_PG_AS[@]}" "$BM_PG_BIN/pg_ctl" -D "$BM_PG_DIR/data" -l "$BM_PG_DIR/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $BM_PG_DIR -c max_connections=200 ${BM_PG_EXTRA:-}" start \
    >/dev/null || { cat "$BM_PG_DIR/server.log" >&2; return 2; }
  BM_PG_URL="postgresql://workshop@127.0.0.1:$port/postgres"
}

bm_pg_stop() {
  [ -n "${BM_PG_DIR:-}" ] || return 0
  "${BM_PG_AS[@]}" "$BM_PG_BIN/pg_ctl" -D "$BM_PG_DIR/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$BM_PG_DIR"
  BM_PG_DIR=
}
