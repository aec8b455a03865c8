#!/bin/sh
# The team edition over simulated links, beside psql: bench/link_bench.sh [--records N] [--runs N]
# [--profiles lan,vpn,poor] [--before] [--screens DIR]. Needs root, vde2 (vde_switch, wirefilter) and PostgreSQL;
# run from the source folder after building link_bench in build/. Not part of the test suite.
#
# It makes three network namespaces of its own: the server's, the client's, and the wire's between
# them, where a vde_switch and a wirefilter carry every packet with the profile's delay (each way
# half the round trip, with its jitter), bandwidth (each way) and loss. Addresses are 10.77.0.1
# (server) and 10.77.0.2 (client), inside those namespaces only. A throw-away server in the
# server's namespace holds a generated log uploaded over its own socket; the client's side times
# each line (bench/LinkBench.cpp) and psql's COPY of the same rows, with the bytes received.
# Everything it made is removed at the end, also when it fails.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
records=200000
runs=5
profiles=lan,vpn,poor
before=
screens=
while [ $# -gt 0 ]; do
    case $1 in
    --records) records=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --profiles) profiles=$2; shift 2 ;;
    --before) before=--before; shift ;;
    --screens) screens=$(cd "$2" && pwd); shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
[ "$(id -u)" = 0 ] || { echo "link_bench.sh needs root (network namespaces)" >&2; exit 2; }
pgbin=${PG_BINDIR:-$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)}
tag=lb$$
srv=${tag}s
cli=${tag}c
wire=${tag}w
work=$(mktemp -d -t link-bench.XXXXXX)
chmod 755 "$work"

cleanup() {
    set +e
    [ -f "$work/wirefilter.pid" ] && kill "$(cat "$work/wirefilter.pid")" 2>/dev/null
    [ -f "$work/pg/postmaster.pid" ] && runuser -u postgres -- "$pgbin/pg_ctl" -D "$work/pg" -m immediate stop >/dev/null 2>&1
    # The switch and the wire's processes go with their namespace.
    for pid in $(ip netns pids "$wire" 2>/dev/null); do kill "$pid" 2>/dev/null; done
    sleep 0.2
    for ns in "$srv" "$cli" "$wire"; do ip netns del "$ns" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

for ns in "$srv" "$cli" "$wire"; do ip netns add "$ns"; done
at() { ns=$1; shift; ip netns exec "$ns" "$@"; }
ip link add "${tag}a" netns "$srv" type veth peer name "${tag}b" netns "$wire"
ip link add "${tag}c" netns "$cli" type veth peer name "${tag}d" netns "$wire"
at "$srv" ip addr add 10.77.0.1/24 dev "${tag}a"
at "$cli" ip addr add 10.77.0.2/24 dev "${tag}c"
for ns in "$srv" "$cli" "$wire"; do at "$ns" ip link set lo up; done
at "$wire" ip tuntap add dev tapA mode tap
at "$wire" ip tuntap add dev tapB mode tap
at "$wire" ip link add brA type bridge
at "$wire" ip link add brB type bridge
at "$wire" ip link set "${tag}b" master brA
at "$wire" ip link set tapA master brA
at "$wire" ip link set "${tag}d" master brB
at "$wire" ip link set tapB master brB
for dev in "${tag}b" "${tag}d" tapA tapB brA brB; do at "$wire" ip link set "$dev" up; done
at "$srv" ip link set "${tag}a" up
at "$cli" ip link set "${tag}c" up
# Static neighbours: no ARP across the delayed wire.
macA=$(at "$srv" cat "/sys/class/net/${tag}a/address")
macC=$(at "$cli" cat "/sys/class/net/${tag}c/address")
at "$srv" ip neigh replace 10.77.0.2 lladdr "$macC" dev "${tag}a" nud permanent
at "$cli" ip neigh replace 10.77.0.1 lladdr "$macA" dev "${tag}c" nud permanent
at "$wire" vde_switch --daemon --hub --tap tapA --sock "$work/switch" </dev/null >"$work/switch.log" 2>&1

wire() { # delay(one way, ms) jitter bandwidth(bytes/s) loss(%)
    if [ -f "$work/wirefilter.pid" ]; then
        kill "$(cat "$work/wirefilter.pid")" 2>/dev/null || true
        rm -f "$work/wirefilter.pid"
        sleep 0.5
    fi
    at "$wire" setsid -f sh -c "sleep infinity | wirefilter --pidfile '$work/wirefilter.pid' -v '$work/switch:tap://tapB' -d $1+$2 -b $3 -l $4" \
        </dev/null >"$work/wirefilter.log" 2>&1
    sleep 1
}

# The server, in its namespace: on the link's address and a socket of its own.
mkdir "$work/pg" "$work/sock"
chown postgres "$work/pg" "$work/sock"
runuser -u postgres -- "$pgbin/initdb" -D "$work/pg" -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
echo "host all all 10.77.0.0/24 trust" >>"$work/pg/pg_hba.conf"
at "$srv" runuser -u postgres -- "$pgbin/pg_ctl" -D "$work/pg" -l "$work/sock/pg.log" -w \
    -o "-c listen_addresses=10.77.0.1 -c unix_socket_directories=$work/sock -c shared_buffers=256MB" start >/dev/null
at "$srv" runuser -u postgres -- "$pgbin/createdb" -h "$work/sock" log
echo "filling the log with $records records" >&2
at "$srv" "$build/bench/link_bench" fill "host=$work/sock dbname=log user=postgres" "$records"

for profile in $(echo "$profiles" | tr ',' ' '); do
    case $profile in
    lan) wire 1 0 12500000 0; what="LAN (1 ms, 100 Mbit/s)" ;;
    vpn) wire 15 2.5 2500000 0; what="VPN (30 ms ± 5 ms, 20 Mbit/s)" ;;
    poor) wire 40 0 500000 0.5; what="poor (80 ms, 4 Mbit/s, 1 % loss)" ;;
    *) echo "unknown profile $profile" >&2; exit 2 ;;
    esac
    echo
    echo "### $what, $records records${before:+, before (every change a whole reading)}"
    echo
    at "$cli" env PGCONNECT_TIMEOUT=30 "$build/bench/link_bench" measure "host=10.77.0.1 dbname=log user=postgres" \
        --runs "$runs" --psql "$pgbin/psql" $before
    # Pictures of the window over the VPN: while a sort reads, its first screen, every row.
    if [ -n "$screens" ] && [ "$profile" = vpn ]; then
        at "$cli" "$build/bench/link_bench" screens "host=10.77.0.1 dbname=log user=postgres" "$screens"
    fi
done
