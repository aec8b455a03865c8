#!/bin/sh
# Twenty recruiters on one log for ten minutes, on a throw-away server started for the run and
# removed after it: bench/office_load.sh [OPTIONS] (those of office_load: --recruiters, --seconds,
# --seed, --import, --pause). Run from the source folder after building office_load in build/.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
state=$(mktemp -t office-load.XXXXXX)
trap 'sh "$here/tools/pgcluster.sh" stop "$state"' EXIT
sh "$here/tools/pgcluster.sh" start "$state" >/dev/null
conninfo=$(grep -v '^#' "$state" | tail -n 1)
"$build/bench/office_load" "$conninfo" "$@"
