#!/bin/sh
# Builds the program with the probe field (来源渠道, the CMake option RECRUITMENT_PROBE_FIELD) in
# build-probe/ and runs the tests whose names match the regular expression there, so that a field
# added to RecordFields is seen to be stored and read back:
#
#   tools/probe-field.sh '^store_'
#
# Only the tests' own targets are built, through ccache where there is one. JOBS sets the build's jobs
# (the machine's cores unless set).
set -eu
cd "$(dirname "$0")/.."
pattern=${1:?usage: tools/probe-field.sh TEST_REGEX}
jobs=${JOBS:-$(nproc)}
launcher=
if command -v ccache >/dev/null 2>&1; then launcher=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache; fi
cmake -S . -B build-probe -DRECRUITMENT_PROBE_FIELD=ON -DCMAKE_BUILD_TYPE=Release $launcher >/dev/null
# The test programs of the tests that match (a test named NAME_server runs the program NAME).
targets=$(cd build-probe && ctest -N -R "$pattern" 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: //p' \
    | sed 's/_server$//; s/_tls$//' | grep -v '^pg_' | sort -u | while read -r test; do
        if [ -d "tests/CMakeFiles/$test.dir" ]; then
            echo "$test"
        fi
    done)
[ -n "$targets" ] || { echo "no test matches $pattern"; exit 1; }
# shellcheck disable=SC2086
cmake --build build-probe -j"$jobs" --target $targets
cd build-probe && QT_QPA_PLATFORM=offscreen ctest -j"$jobs" -R "$pattern" --output-on-failure
