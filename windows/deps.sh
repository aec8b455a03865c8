#!/bin/sh
# Installs the Debian packages the Windows edition is built, tested and packaged with, only when one
# is missing: the program's own build packages (the host Qt 6.4.2 lends its tools to the cross
# build), MinGW-w64 with posix threads, Wine's 64-bit loader, NSIS, Ninja and the tools that build
# ICU, OpenSSL and libpq from source.
set -e
"$(dirname "$0")/../deps.sh"
PACKAGES="g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 nsis ninja-build perl python3 bison flex \
binutils-mingw-w64-x86-64 zip unzip xz-utils bzip2 tcl fonts-wqy-microhei"
missing=""
for p in $PACKAGES; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    echo "installing:$missing"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi
