#!/bin/sh
# Installs the Debian packages the program and its tests need, only when one is missing,
# so that a machine that has them all needs no network. The team edition talks to PostgreSQL through
# libpq (libpq-dev); its tests start a throw-away server of their own (postgresql-15 brings initdb,
# pg_ctl and the postgres user they run as; openssl makes the certificate of the one that offers TLS).
# Workbooks are written with libxlsxwriter and read with minizip; the tests let LibreOffice Calc read
# and write them as a spreadsheet user's would; poppler-utils reads the report's PDF back in its tests.
#   ./deps.sh             what run.sh and test.sh need
#   ./deps.sh --lintian   also lintian, with which the package test checks the .deb as Debian would
#                         (a large download, so only on request)
set -e
PACKAGES="g++ cmake make pkg-config qt6-base-dev qt6-charts-dev libqt6svg6 qt6-translations-l10n libgl-dev \
libsqlite3-dev sqlite3 fonts-noto-cjk libbenchmark-dev xvfb xauth imagemagick dpkg-dev desktop-file-utils \
libpq-dev postgresql-15 openssl libxlsxwriter-dev libminizip-dev libreoffice-calc-nogui poppler-utils"
if [ "$1" = "--lintian" ]; then
    PACKAGES="$PACKAGES lintian"
fi
missing=""
for p in $PACKAGES; do
    if ! dpkg -s "$p" >/dev/null 2>&1; then
        missing="$missing $p"
    fi
done
if [ -n "$missing" ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "missing:$missing" >&2
            echo "run this script as root (su -c ./deps.sh), or install sudo" >&2
            exit 1
        fi
        SUDO="sudo"
    fi
    echo "installing:$missing"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi
