#!/bin/bash
# Makes the Windows edition on a Debian 12 machine: installs what is missing, builds the Windows
# libraries once into a cache outside the checkout (windows/toolchain.sh; the first run takes one to
# two hours on two cores, later runs reuse it), cross-compiles the program and its tests into
# build-windows/, and makes the portable zip and the installer in build-windows/dist/.
#
#   QT_MODULE_SOURCES=../shared/third-party windows/build.sh          build and package
#   QT_MODULE_SOURCES=../shared/third-party windows/build.sh --test   and run the tests under Wine
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
"$root/windows/toolchain.sh"
cache="${RECRUITMENT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/recruitment-windows}"
prefix="$cache/prefix"
jobs="${JOBS:-$(nproc)}"
export RECRUITMENT_WINDOWS_PREFIX="$prefix"

cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/windows/mingw-w64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build build-windows --parallel "$jobs"
cmake --build build-windows --target windows_package
if [ "${1:-}" = "--test" ]; then
    cd build-windows
    ctest --output-on-failure --timeout 1500
fi
