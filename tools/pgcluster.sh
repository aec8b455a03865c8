#!/bin/sh
# A throw-away PostgreSQL cluster for the tests of the server edition.
#
#   tools/pgcluster.sh start STATE   starts a new cluster and writes its connection string to STATE
#   tools/pgcluster.sh stop STATE    stops the cluster named in STATE and removes it and STATE
#   tools/pgcluster.sh halt STATE    stops the server of the cluster and keeps its data
#   tools/pgcluster.sh resume STATE  starts it again, on the same socket or port, as it was
#   tools/pgcluster.sh restart STATE both, to see what a restarted server does to its clients
#
# The cluster lives in a temporary folder of its own and listens on a unix socket in that folder
# only, never on a TCP port, so that it neither meets nor disturbs another server of the machine.
# Any role may log in without a password (trust): the folder, made by mktemp, is open to its owner
# and root alone, so nothing but the tests ever reaches the socket. As root, initdb and the server
# run as the "postgres" user, as PostgreSQL refuses to run as root; any other user runs them as
# itself.
#
# PGCLUSTER_TCP=1 makes it listen on a free TCP port of 127.0.0.1 instead (never 5432), for the
# Windows edition's tests under Wine, whose libpq reaches no unix socket. Its logins are trusted
# there too: the port is on the loopback only and lives as long as one test run. It offers TLS there,
# with a certificate signed by a certificate authority made for the run (openssl; FOLDER/ca.crt), so
# that sslmode=require and verify-full are tried.
#
# STATE is a file in the build folder: the tests read their connection string from it. The
# server's folder is a new one in the system's temporary folder (mktemp -t: TMPDIR), whose path is
# short, as a socket's path may not be longer than about a hundred bytes. A start first stops and
# removes a cluster that STATE still names, left behind by a run that was killed before its stop.
#
# PG_BINDIR chooses the PostgreSQL programs; otherwise those of the newest PostgreSQL installed
# under /usr/lib/postgresql (Debian's place for them), then those on the PATH.
set -e

usage() {
    echo "usage: $0 start|stop|halt|resume|restart STATEFILE" >&2
    exit 2
}
[ $# -eq 2 ] || usage
command=$1
state=$2

find_bindir() {
    if [ -n "$PG_BINDIR" ]; then
        echo "$PG_BINDIR"
        return
    fi
    newest=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -t/ -k5 -n | tail -n 1)
    if [ -n "$newest" ] && [ -x "$newest/initdb" ]; then
        echo "$newest"
        return
    fi
    initdb=$(command -v initdb 2>/dev/null || true)
    if [ -n "$initdb" ]; then
        dirname "$initdb"
        return
    fi
    echo "no PostgreSQL server programs (initdb, pg_ctl) found: run ./deps.sh or set PG_BINDIR" >&2
    exit 1
}

# Runs a command as the cluster's owner: the postgres user when we are root, ourselves otherwise.
as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

# The folder of the cluster named in the state file, or nothing.
folder_of() {
    [ -f "$1" ] && sed -n 's/^# folder //p' "$1"
}

stop_folder() {
    folder=$1
    [ -n "$folder" ] && [ -d "$folder" ] || return 0
    bindir=$(find_bindir)
    if [ -f "$folder/data/postmaster.pid" ]; then
        # Fast shutdown: open sessions are ended, not waited for.
        as_owner "$bindir/pg_ctl" -D "$folder/data" -m fast -w stop >/dev/null 2>&1 \
            || as_owner "$bindir/pg_ctl" -D "$folder/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$folder"
}

# Starts the server of the cluster in folder with the options it was made with; its log goes to
# the folder's server.log, never to the terminal.
start_server() {
    as_owner "$(find_bindir)/pg_ctl" -D "$1/data" -l "$1/server.log" -w -t 30 -o "$(cat "$1/options")" start >/dev/null
}

existing_folder() {
    folder=$(folder_of "$state")
    if [ -z "$folder" ] || [ ! -f "$folder/options" ]; then
        echo "no cluster named in $state: start one first" >&2
        exit 1
    fi
    echo "$folder"
}

case "$command" in
halt | resume | restart)
    folder=$(existing_folder)
    if [ "$command" != resume ]; then
        as_owner "$(find_bindir)/pg_ctl" -D "$folder/data" -m fast -w stop >/dev/null
    fi
    if [ "$command" != halt ]; then
        start_server "$folder" || { cat "$folder/server.log" >&2; exit 1; }
    fi
    ;;
start)
    stop_folder "$(folder_of "$state")"
    rm -f "$state"
    bindir=$(find_bindir)
    if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then
        echo "as root the cluster runs as the postgres user, which does not exist: run ./deps.sh" >&2
        exit 1
    fi
    folder=$(mktemp -d -t pgtest.XXXXXX)
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres "$folder"
        if ! runuser -u postgres -- test -w "$folder"; then
            echo "the postgres user cannot write $folder: choose another TMPDIR" >&2
            rm -rf "$folder"
            exit 1
        fi
    fi
    if [ "$PGCLUSTER_TCP" = 1 ]; then
        port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
        host=127.0.0.1
        listen="-c listen_addresses='127.0.0.1' -c unix_socket_directories='$folder' -c port=$port"
        # Over TCP the server offers TLS too, with a certificate for 127.0.0.1 and localhost signed by
        # a certificate authority made for this run (ca.crt in the folder), so that a client can
        # check the server as an office's would (sslmode=verify-full sslrootcert=FOLDER/ca.crt).
        if openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=recruitment test authority" \
            -keyout "$folder/ca.key" -out "$folder/ca.crt" >/dev/null 2>&1 \
            && openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout "$folder/server.key" \
                -out "$folder/server.csr" >/dev/null 2>&1 \
            && printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >"$folder/server.ext" \
            && openssl x509 -req -in "$folder/server.csr" -CA "$folder/ca.crt" -CAkey "$folder/ca.key" \
                -CAcreateserial -days 2 -extfile "$folder/server.ext" -out "$folder/server.crt" >/dev/null 2>&1; then
            [ "$(id -u)" -eq 0 ] && chown postgres "$folder/server.key" "$folder/server.crt"
            chmod 600 "$folder/server.key"
            listen="$listen -c ssl=on -c ssl_cert_file='$folder/server.crt' -c ssl_key_file='$folder/server.key'"
        fi
    else
        port=5432
        host=$folder
        listen="-c listen_addresses='' -c unix_socket_directories='$folder' -c port=5432"
    fi
    # Written before the start, so that a stop removes the folder even when the start fails.
    printf '# folder %s\nhost=%s port=%s dbname=postgres user=postgres\n' "$folder" "$host" "$port" >"$state.new"
    mv "$state.new" "$state"
    log="$folder/server.log"
    if ! as_owner "$bindir/initdb" -D "$folder/data" -U postgres -E UTF8 --no-locale -A trust --wal-segsize=1 --no-sync >"$folder/initdb.log" 2>&1; then
        cat "$folder/initdb.log" >&2
        stop_folder "$folder"
        rm -f "$state"
        exit 1
    fi
    # No fsync, neither here nor in initdb (--no-sync): the cluster is thrown away anyway, and
    # without waiting for the disk it starts and stops in a fraction of the time. The options are
    # kept in the folder, so that resume starts the server just as it was.
    printf '%s' "$listen -c fsync=off -c synchronous_commit=off -c full_page_writes=off" >"$folder/options"
    if ! start_server "$folder"; then
        cat "$log" >&2 || true
        stop_folder "$folder"
        rm -f "$state"
        exit 1
    fi
    echo "PostgreSQL cluster on $folder"
    ;;
stop)
    stop_folder "$(folder_of "$state")"
    rm -f "$state"
    ;;
*)
    usage
    ;;
esac
