#!/bin/sh
# Builds the program with the probe field (来源渠道, the CMake option RECRUITMENT_PROBE_FIELD) in
# build-probe/ and runs the tests whose names match the regular expression there, so that a field
# added to RecordFields is seen to be stored, read, listed, exported, imported and edited:
#
#   tools/probe-field.sh '^store_'
#   tools/probe-field.sh --all      # every test but those excluded below
#
# Only the tests' own targets are built, through ccache where there is one. JOBS sets the build's jobs
# (the machine's cores unless set).
set -eu
cd "$(dirname "$0")/.."
# The tests --all leaves out, each for its reason:
# - package_*: they package and start the program itself (recruitment, its Debian package, its data
#   folders), which this script does not build, and nothing in them follows the record's fields.
excluded='^package_'
if [ "${1:-}" = --all ]; then
    pattern=.
    exclude=$excluded
else
    pattern=${1:?usage: tools/probe-field.sh TEST_REGEX | --all}
    exclude=
fi
jobs=${JOBS:-$(nproc)}
launcher=
if command -v ccache >/dev/null 2>&1; then launcher=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache; fi
cmake -S . -B build-probe -DRECRUITMENT_PROBE_FIELD=ON -DCMAKE_BUILD_TYPE=Release $launcher >/dev/null
# ctest's options for the tests run: those matching the pattern, less those excluded.
set -- -R "$pattern"
if [ -n "$exclude" ]; then set -- "$@" -E "$exclude"; fi
# The test programs of the tests that match (a test named NAME_server runs the program NAME; NAME_x11
# and the screens of WindowFitTest run NAME as well).
targets=$(cd build-probe && ctest -N "$@" 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: //p' \
    | sed 's/_server$//; s/_tls$//; s/_x11$//; s/^\(app_WindowFitTest\)_.*/\1/' | grep -v '^pg_' | sort -u \
    | while read -r test; do
        if [ -d "tests/CMakeFiles/$test.dir" ]; then
            echo "$test"
        fi
    done)
[ -n "$targets" ] || { echo "no test matches $pattern"; exit 1; }
# shellcheck disable=SC2086
cmake --build build-probe -j"$jobs" --target $targets
cd build-probe && QT_QPA_PLATFORM=offscreen ctest -j"$jobs" "$@" --output-on-failure
