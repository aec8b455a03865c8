#!/bin/sh
# Installs the Debian packages the program and its tests need, only when one is missing,
# so that a machine that has them all needs no network. The team edition talks to PostgreSQL through
# libpq (libpq-dev); its tests start a throw-away server of their own (postgresql-15 brings initdb,
# pg_ctl and the postgres user they run as).
set -e
PACKAGES="g++ cmake make pkg-config qt6-base-dev qt6-charts-dev libqt6svg6 libgl-dev libsqlite3-dev sqlite3 \
fonts-noto-cjk libbenchmark-dev xvfb xauth imagemagick dpkg-dev desktop-file-utils libpq-dev postgresql-15"
missing=""
for p in $PACKAGES; do
    if ! dpkg -s "$p" >/dev/null 2>&1; then
        missing="$missing $p"
    fi
done
if [ -n "$missing" ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then
        SUDO="sudo"
    fi
    echo "installing:$missing"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi
