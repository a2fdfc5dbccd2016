# Sourced by the test scripts: starts a private PostgreSQL 15 server on a
# free local port in a temporary directory, as the unprivileged user
# "nobody" when run as root (PostgreSQL refuses to run as root), and stops
# it again when the shell exits. No user is made: the run leaves the user
# database as it found it. Exports EOC_TEST_PG_URL.
#
# Beside it, as deployments have it: the server takes TLS with a
# certificate for 127.0.0.1 and localhost from a CA made here
# (EOC_TEST_PG_CA; EOC_TEST_PG_OTHER_CA is a CA that signed nothing), a
# streaming replica of it (EOC_TEST_PG_REPLICA_URL) and two pgbouncers with
# their default settings but the pool: transaction pooling with two server
# connections (EOC_TEST_PGBOUNCER_URL) and session pooling, where every
# client connection holds a server connection, with room for a hundred
# (EOC_TEST_PGBOUNCER_SESSION_URL). Each URL names the database "postgres";
# any other database of the server is reached by its name.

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

# The server alone, with its certificate (what a test's own private server
# needs: PrivatePostgres in faults/).
pg_start_server() {
  PG_DIR=$(mktemp -d /tmp/eoc-pg.XXXXXX)
  chmod 755 "$PG_DIR"
  if [ "$(id -u)" = 0 ]; then chown "$pg_user" "$PG_DIR"; fi
  PG_PORT=$(pg_free_port)
  pg_as_user "$pg_bin/initdb -D $PG_DIR/data -A trust -U postgres >$PG_DIR/initdb.log 2>&1" || {
    cat "$PG_DIR/initdb.log"; return 1; }
  pg_make_certificates || return 1
  local tls="-c ssl=on -c ssl_cert_file=$PG_DIR/tls/server.crt -c ssl_key_file=$PG_DIR/tls/server.key"
  pg_as_user "$pg_bin/pg_ctl -D $PG_DIR/data -l $PG_DIR/server.log -w -o \"-p $PG_PORT -k $PG_DIR -c listen_addresses=127.0.0.1 -c max_connections=400 -c fsync=off $tls\" start >/dev/null" || {
    cat "$PG_DIR/server.log"; return 1; }
  export EOC_TEST_PG_URL="postgresql://postgres@127.0.0.1:$PG_PORT/postgres"
  export EOC_TEST_PG_DIR="$PG_DIR"
  export EOC_TEST_PG_CA="$PG_DIR/tls/ca.crt"
  export EOC_TEST_PG_OTHER_CA="$PG_DIR/tls/other-ca.crt"
  trap pg_stop EXIT
  echo "PostgreSQL test server on port $PG_PORT"
}

# The server above, its streaming replica and the two pgbouncers in front of
# it: what the suite's deployment tests use.
pg_start() {
  pg_start_server || return 1
  pg_start_replica || return 1
  PG_BOUNCER_PORT=$(pg_start_bouncer transaction "default_pool_size = 2") || return 1
  PG_BOUNCER_SESSION_PORT=$(pg_start_bouncer session "default_pool_size = 100") || return 1
  export EOC_TEST_PGBOUNCER_URL="postgresql://postgres@127.0.0.1:$PG_BOUNCER_PORT/postgres"
  export EOC_TEST_PGBOUNCER_SESSION_URL="postgresql://postgres@127.0.0.1:$PG_BOUNCER_SESSION_PORT/postgres"
  echo "pgbouncer (transaction pooling) on port $PG_BOUNCER_PORT, (session pooling) on port $PG_BOUNCER_SESSION_PORT"
}

# A CA, the server's certificate and key signed by it, and a second CA
# that signed nothing; the key readable by the server's user alone.
pg_make_certificates() {
  local d=$PG_DIR/tls
  mkdir -p "$d"
  {
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=eoc test CA" \
      -keyout "$d/ca.key" -out "$d/ca.crt" &&
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=eoc other CA" \
      -keyout "$d/other-ca.key" -out "$d/other-ca.crt" &&
    openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
      -keyout "$d/server.key" -out "$d/server.csr" &&
    printf 'subjectAltName = DNS:localhost, IP:127.0.0.1\n' >"$d/san.ext" &&
    openssl x509 -req -in "$d/server.csr" -CA "$d/ca.crt" -CAkey "$d/ca.key" -CAcreateserial \
      -days 2 -extfile "$d/san.ext" -out "$d/server.crt"
  } >"$d/openssl.log" 2>&1 || { cat "$d/openssl.log"; return 1; }
  chmod 600 "$d/server.key"
  if [ "$(id -u)" = 0 ]; then chown "$pg_user" "$d/server.key"; fi
  chmod 644 "$d/ca.crt" "$d/other-ca.crt" "$d/server.crt"
}

# A hot standby streaming from the server, on a port of its own.
pg_start_replica() {
  PG_REPLICA_PORT=$(pg_free_port)
  pg_as_user "$pg_bin/pg_basebackup -h 127.0.0.1 -p $PG_PORT -U postgres -D $PG_DIR/replica -R -X stream >$PG_DIR/basebackup.log 2>&1" || {
    cat "$PG_DIR/basebackup.log"; return 1; }
  pg_as_user "$pg_bin/pg_ctl -D $PG_DIR/replica -l $PG_DIR/replica.log -w -o \"-p $PG_REPLICA_PORT -k $PG_DIR -c listen_addresses=127.0.0.1 -c max_connections=400 -c fsync=off -c ssl=off\" start >/dev/null" || {
    cat "$PG_DIR/replica.log"; return 1; }
  export EOC_TEST_PG_REPLICA_URL="postgresql://postgres@127.0.0.1:$PG_REPLICA_PORT/postgres"
  echo "PostgreSQL replica on port $PG_REPLICA_PORT"
}

# A pgbouncer in front of the server with pool mode $1 and the settings
# $2; prints its port.
pg_start_bouncer() {
  local mode=$1 extra=$2 port d
  port=$(pg_free_port)
  d=$PG_DIR/pgbouncer-$mode
  mkdir -p "$d"
  printf '"postgres" ""\n' >"$d/userlist.txt"
  cat >"$d/pgbouncer.ini" <<INI
[databases]
* = host=127.0.0.1 port=$PG_PORT

[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $port
unix_socket_dir = $d
auth_type = trust
auth_file = $d/userlist.txt
pool_mode = $mode
$extra
logfile = $d/pgbouncer.log
pidfile = $d/pgbouncer.pid
INI
  if [ "$(id -u)" = 0 ]; then chown -R "$pg_user" "$d"; fi
  pg_as_user "/usr/sbin/pgbouncer -d -q $d/pgbouncer.ini" || {
    cat "$d/pgbouncer.log" >&2; return 1; }
  # Up once it answers on its port.
  for _ in $(seq 50); do
    if python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null; then
      echo "$port"; return 0
    fi
    sleep 0.1
  done
  cat "$d/pgbouncer.log" >&2
  return 1
}

pg_stop() {
  [ -n "${PG_DIR:-}" ] || return 0
  local pidfile
  for pidfile in "$PG_DIR"/pgbouncer-*/pgbouncer.pid; do
    [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true
  done
  if [ -d "$PG_DIR/replica" ]; then
    pg_as_user "$pg_bin/pg_ctl -D $PG_DIR/replica -m fast stop >/dev/null 2>&1" || true
  fi
  pg_as_user "$pg_bin/pg_ctl -D $PG_DIR/data -m fast stop >/dev/null 2>&1" || true
  # pgbouncer leaves on its signal; its folder goes once it has.
  for pidfile in "$PG_DIR"/pgbouncer-*/pgbouncer.pid; do
    for _ in $(seq 50); do [ -f "$pidfile" ] || break; sleep 0.1; done
  done
  rm -rf "$PG_DIR"
  PG_DIR=
}
