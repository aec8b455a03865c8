#!/bin/sh
# Times the program's operations on a server's log against psql on the same server, on a throw-away
# server started for the run and removed after it: bench/compare_server.sh [OPTIONS] (those of
# compare_server: --records, --runs, --import-lines, --only ...). Run from the source folder after
# building compare_server in build/.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
state=$(mktemp -t compare-server.XXXXXX)
trap 'sh "$here/tools/pgcluster.sh" stop "$state"' EXIT
sh "$here/tools/pgcluster.sh" start "$state" >/dev/null
conninfo=$(grep -v '^#' "$state" | tail -n 1)
"$build/bench/compare_server" "$conninfo" "$@"
