#!/bin/sh
# Times the upload of a single-user log to a server against psql's \copy of the same rows, on a
# throw-away server started for the run and removed after it: bench/upload_bench.sh [RECORDS] [RUNS]
# (1,000,000 records and 3 runs unless told). Run from the source folder after building upload_bench
# in build/.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
state=$(mktemp -t upload-bench.XXXXXX)
trap 'sh "$here/tools/pgcluster.sh" stop "$state"' EXIT
sh "$here/tools/pgcluster.sh" start "$state" >/dev/null
conninfo=$(grep -v '^#' "$state" | tail -n 1)
"$build/bench/upload_bench" "$conninfo" "${1:-1000000}" "${2:-3}"
