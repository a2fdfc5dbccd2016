# Sourced by the test scripts: starts a private PostgreSQL 15 server on a
# free local port in a temporary directory, as the unprivileged user
# "nobody" when run as root (PostgreSQL refuses to run as root), and stops
# it again when the shell exits. No user is made: the run leaves the user
# database as it found it. Exports EOC_TEST_PG_URL.

pg_bin=/usr/lib/postgresql/15/bin

pg_free_port() {
  python3 - <<'PY'
import socket
s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()
PY
}

pg_user=nobody

# Runs from / : the server's user may not be able to enter the caller's
# folder (a checkout under a folder only its owner can enter).
pg_as_user() {
  if [ "$(id -u)" = 0 ]; then
    (cd / && su -s /bin/sh "$pg_user" -c "$*")
  else
    sh -c "$*"
  fi
}

pg_start() {
  PG_DIR=$(mktemp -d /tmp/eoc-pg.XXXXXX)
  chmod 755 "$PG_DIR"
  if [ "$(id -u)" = 0 ]; then chown "$pg_user" "$PG_DIR"; fi
  PG_PORT=$(pg_free_port)
  pg_as_user "$pg_bin/initdb -D $PG_DIR/data -A trust -U postgres >$PG_DIR/initdb.log 2>&1" || {
    cat "$PG_DIR/initdb.log"; return 1; }
  pg_as_user "$pg_bin/pg_ctl -D $PG_DIR/data -l $PG_DIR/server.log -w -o \"-p $PG_PORT -k $PG_DIR -c listen_addresses=127.0.0.1 -c max_connections=400 -c fsync=off\" start >/dev/null" || {
    cat "$PG_DIR/server.log"; return 1; }
  export EOC_TEST_PG_URL="postgresql://postgres@127.0.0.1:$PG_PORT/postgres"
  export EOC_TEST_PG_DIR="$PG_DIR"
  trap pg_stop EXIT
  echo "PostgreSQL test server on port $PG_PORT"
}

pg_stop() {
  [ -n "${PG_DIR:-}" ] || return 0
  pg_as_user "$pg_bin/pg_ctl -D $PG_DIR/data -m fast stop >/dev/null 2>&1" || true
  rm -rf "$PG_DIR"
  PG_DIR=
}
