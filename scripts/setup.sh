# Shared by ./run, ./test and bench/run: installs what the project needs from
# Debian's packages and builds it. Source it; do not run it.

PROJECT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$PROJECT_ROOT/build}

PACKAGES=(g++ cmake make qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql qt6-qpa-plugins
          libgl-dev postgresql xvfb x11vnc poppler-utils fonts-dejavu-core clang-format
          libpq-dev pkg-config)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build_project() {
    mkdir -p "$BUILD_DIR"
    echo "Building in $BUILD_DIR (Release)"
    if ! { cmake -S "$PROJECT_ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release &&
           cmake --build "$BUILD_DIR" -j"$(nproc)"; } >"$BUILD_DIR/build.log" 2>&1; then
        tail -n 60 "$BUILD_DIR/build.log"
        echo "The build failed; the whole log is $BUILD_DIR/build.log" >&2
        return 1
    fi
}

# A throw-away PostgreSQL server on loopback; sets PG_URL. Stopped by stop_postgres.
PG_DIR=""
start_postgres() {
    local bin
    bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
    [ -x "$bin/initdb" ] || { echo "PostgreSQL server binaries not found" >&2; return 1; }
    PG_DIR=$(mktemp -d /tmp/k2vs5017-pg.XXXXXX)
    local port
    local run=()
    if [ "$(id -u)" -eq 0 ]; then
        # The server refuses to run as root.
        chown postgres:postgres "$PG_DIR"
        run=(runuser -u postgres --)
    fi
    "${run[@]}" "$bin/initdb" -D "$PG_DIR/data" -U k2test -A trust --no-sync -E UTF8 >"$PG_DIR/initdb.log" 2>&1 \
        || { cat "$PG_DIR/initdb.log" >&2; return 1; }
    # Ports 20000-25799: apart from the VNC servers' (5900 and 25900-27899) and
    # below the ports the system hands out to outgoing connections. A port
    # another server holds, or takes first, means another try on another.
    local tries=0
    while :; do
        port=$(( 20000 + RANDOM % 5800 ))
        if ! (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null &&
            "${run[@]}" "$bin/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w \
                -o "-p $port -k $PG_DIR -c listen_addresses=127.0.0.1 -c fsync=off" start >/dev/null; then
            break
        fi
        tries=$(( tries + 1 ))
        [ "$tries" -lt 10 ] || { cat "$PG_DIR/server.log" >&2; return 1; }
    done
    PG_BIN=$bin
    PG_RUN=("${run[@]}")
    "${run[@]}" "$bin/createdb" -h 127.0.0.1 -p "$port" -U k2test k2test
    PG_URL="postgresql://k2test@127.0.0.1:$port/k2test"
}

stop_postgres() {
    [ -n "$PG_DIR" ] || return 0
    "${PG_RUN[@]}" "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m fast stop >/dev/null 2>&1 || true
    rm -rf "$PG_DIR"
    PG_DIR=""
}

# libpq's own ways into the throw-away server, for the tests of addresses:
# a role with a SCRAM password (made here, never written in the source) that
# must give it, and the server's Unix socket in its temporary folder. Sets
# PG_SOCKET_DIR, PG_PORT, PG_SCRAM_USER and PG_SCRAM_PASSWORD.
add_password_role() {
    PG_PORT=$(sed -E 's|.*:([0-9]+)/.*|\1|' <<<"$PG_URL")
    PG_SOCKET_DIR=$PG_DIR
    PG_SCRAM_USER=k2scram
    PG_SCRAM_PASSWORD=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    local hba="$PG_DIR/data/pg_hba.conf"
    { printf 'local all %s scram-sha-256\nhost all %s 127.0.0.1/32 scram-sha-256\n' \
        "$PG_SCRAM_USER" "$PG_SCRAM_USER"; cat "$hba"; } >"$hba.new"
    mv "$hba.new" "$hba"
    [ "$(id -u)" -ne 0 ] || chown postgres:postgres "$hba"
    "${PG_RUN[@]}" "$PG_BIN/psql" -q -h 127.0.0.1 -p "$PG_PORT" -U k2test -d k2test -v ON_ERROR_STOP=1 \
        -v pw="$PG_SCRAM_PASSWORD" >/dev/null <<'SQL'
set password_encryption = 'scram-sha-256';
create role k2scram login password :'pw';
grant k2test to k2scram;
select pg_reload_conf();
SQL
}

# A PgBouncer in transaction pooling mode in front of the throw-away server,
# as sites with many desks run it: a few server connections shared by every
# client. Sets PGBOUNCER_URL. Stopped by stop_pgbouncer.
PGBOUNCER_DIR=""
start_pgbouncer() {
    local bouncer=/usr/sbin/pgbouncer
    [ -x "$bouncer" ] || { echo "pgbouncer not found (Debian package pgbouncer)" >&2; return 1; }
    local server_port port
    server_port=$(sed -E 's|.*:([0-9]+)/.*|\1|' <<<"$PG_URL")
    PGBOUNCER_DIR=$(mktemp -d /tmp/k2vs5017-pgbouncer.XXXXXX)
    while :; do
        port=$(( 20000 + RANDOM % 20000 ))
        [ "$port" != "$server_port" ] && ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    done
    cat >"$PGBOUNCER_DIR/pgbouncer.ini" <<INI
[databases]
* = host=127.0.0.1 port=$server_port user=k2test
[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $port
unix_socket_dir =
auth_type = any
pool_mode = transaction
default_pool_size = 4
max_client_conn = 400
logfile = $PGBOUNCER_DIR/pgbouncer.log
pidfile = $PGBOUNCER_DIR/pgbouncer.pid
INI
    # PgBouncer refuses to run as root.
    [ "$(id -u)" -ne 0 ] || chown -R postgres:postgres "$PGBOUNCER_DIR"
    "${PG_RUN[@]}" "$bouncer" -q -d "$PGBOUNCER_DIR/pgbouncer.ini" \
        || { cat "$PGBOUNCER_DIR/pgbouncer.log" >&2; return 1; }
    local i
    for i in $(seq 50); do
        "$PG_BIN/pg_isready" -q -h 127.0.0.1 -p "$port" && break
        sleep 0.1
    done
    PGBOUNCER_URL="postgresql://k2test@127.0.0.1:$port/k2test"
}

stop_pgbouncer() {
    [ -n "$PGBOUNCER_DIR" ] || return 0
    [ -f "$PGBOUNCER_DIR/pgbouncer.pid" ] && kill "$(cat "$PGBOUNCER_DIR/pgbouncer.pid")" 2>/dev/null || true
    rm -rf "$PGBOUNCER_DIR"
    PGBOUNCER_DIR=""
}
