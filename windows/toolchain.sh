#!/bin/bash
# Builds the libraries the Windows edition links, for x86_64-w64-mingw32, once, into a cache folder
# outside the checkout: ICU (Qt's codecs, GB18030 among them, come from it), Qt base, Qt SVG and Qt
# Charts 6.4.2, SQLite, OpenSSL, libpq, and zlib, minizip and libxlsxwriter for workbooks. Each part
# is built only when its stamp is missing or names other sources, so a second run costs seconds.
#
#   windows/toolchain.sh            build what is missing
#   windows/toolchain.sh --check    exit 0 when everything is built, 1 otherwise (builds nothing)
#
# Sources: Debian's source packages of this release (fetched with a private apt configuration that
# leaves the machine's own sources alone), and the Qt Charts and Qt SVG tarballs from the folder that
# QT_MODULE_SOURCES names. Every tarball is checked against windows/SHA256SUMS before it is used.
#
# Environment:
#   RECRUITMENT_WINDOWS_CACHE  the cache folder (default: ~/.cache/recruitment-windows)
#   QT_MODULE_SOURCES          folder with qtcharts- and qtsvg-everywhere-src-6.4.2.tar.xz
#   JOBS                       parallel compile jobs (default: the number of cores)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cache="${RECRUITMENT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/recruitment-windows}"
prefix="$cache/prefix"
work="$cache/work"
sources="$cache/src"
jobs="${JOBS:-$(nproc)}"
host=x86_64-w64-mingw32
stamps="$prefix/.stamps"

# name of each part with the tarballs it is built from; the stamp holds this line
declare -A parts=(
    [icu]="icu_72.1.orig.tar.gz"
    [qtbase]="qt6-base_6.4.2+dfsg.orig.tar.xz"
    [qtsvg]="qtsvg-everywhere-src-6.4.2.tar.xz"
    [qtcharts]="qtcharts-everywhere-src-6.4.2.tar.xz"
    [sqlite]="sqlite3_3.40.1.orig.tar.xz"
    [openssl]="openssl_3.0.22.orig.tar.gz"
    [libpq]="postgresql-15_15.18.orig.tar.bz2"
    [zlib]="zlib_1.2.13.dfsg.orig.tar.bz2"
    [minizip]="minizip_1.1.orig.tar.xz"
    [xlsxwriter]="libxlsxwriter_1.1.4.orig.tar.gz"
)
order="icu qtbase qtsvg qtcharts sqlite openssl libpq zlib minizip xlsxwriter"
# Debian source packages and the versions whose tarballs SHA256SUMS pins
debian_sources="icu=72.1-3+deb12u1 qt6-base=6.4.2+dfsg-10 sqlite3=3.40.1-2+deb12u2 postgresql-15=15.18-0+deb12u1 openssl=3.0.22-1~deb12u2 zlib=1:1.2.13.dfsg-1+deb12u1 minizip=1.1-8+deb12u1 libxlsxwriter=1.1.4-2"

# ICU's data, cut to what the program uses of it: Qt's GB18030 converter, the Chinese collation,
# and the few bundles these open on the way (the root and Chinese locales, likely subtags, time
# zones). Its prebuilt archive is all the source tarball holds, so the cut is made on it. A change
# of this list is a new ICU (the stamp holds it).
icu_data='^(cnvalias\.icu|gb18030\.cnv|icustd\.res|icuver\.res|pool\.res|res_index\.res|root\.res|zh(_Hans(_CN)?|_CN)?\.res|likelySubtags\.res|keyTypeData\.res|metadata\.res|supplementalData\.res|zoneinfo64\.res|timezoneTypes\.res|metaZones\.res|windowsZones\.res|uts46\.nrm|nfkc\.nrm|coll/(root|res_index|ucadata|zh(_Hans(_CN)?|_CN)?)\.(res|icu))$'
stamp_of() { if [ "$1" = icu ]; then echo "${parts[$1]} $icu_data"; else echo "${parts[$1]}"; fi; }
built() { [ -f "$stamps/$1" ] && [ "$(cat "$stamps/$1")" = "$(stamp_of "$1")" ]; }

if [ "${1:-}" = "--check" ]; then
    for p in $order; do built "$p" || exit 1; done
    exit 0
fi

log() { echo "toolchain: $*"; }

"$here/deps.sh"
mkdir -p "$prefix" "$work" "$sources" "$stamps"
export RECRUITMENT_WINDOWS_PREFIX="$prefix"

# Fetches Debian's source tarballs into the cache when one is missing. Only the upstream tarballs are
# used; Debian's own patches are for Debian's build of Linux libraries.
fetch_debian() {
    local missing=0
    for p in $order; do
        case "${parts[$p]}" in qtsvg-*|qtcharts-*) continue;; esac
        [ -f "$sources/${parts[$p]}" ] || missing=1
    done
    [ "$missing" = 1 ] || return 0
    local apt="$cache/apt"
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
    cat > "$apt/sources.list" <<'EOF'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
EOF
    local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root)
    log "fetching Debian's source packages"
    apt-get "${opts[@]}" update -qq
    # A source package whose Debian part has left the archive still brings its upstream tarball,
    # which is all this build uses: the checksums below decide.
    (cd "$sources" && apt-get "${opts[@]}" source --download-only $debian_sources) || true
}

fetch_modules() {
    local dir="${QT_MODULE_SOURCES:-}"
    for p in qtsvg qtcharts; do
        local f="${parts[$p]}"
        [ -f "$sources/$f" ] && continue
        if [ -z "$dir" ] || [ ! -f "$dir/$f" ]; then
            echo "toolchain: $f is missing: set QT_MODULE_SOURCES to the folder that holds it" >&2
            exit 1
        fi
        cp "$dir/$f" "$sources/$f"
    done
}

verify() {
    (cd "$sources" && grep -F -f <(for p in $order; do echo " ${parts[$p]}"; done) "$here/SHA256SUMS" | sha256sum -c --quiet -) || {
        echo "toolchain: a source tarball does not match windows/SHA256SUMS" >&2
        exit 1
    }
}

unpack() { # tarball, folder
    rm -rf "$work/$2"
    mkdir -p "$work/$2"
    tar xf "$sources/$1" -C "$work/$2" --strip-components=1
}

stamp() { stamp_of "$1" > "$stamps/$1"; log "$1 built"; }

build_icu() {
    unpack "${parts[icu]}" icu
    # ICU cross-compiles with the tools of a build of the same version for the host.
    mkdir -p "$work/icu-host" "$work/icu-win"
    (cd "$work/icu-host" && "$work/icu/source/configure" --disable-tests --disable-samples --disable-extras \
        --disable-icuio --disable-layoutex > configure.log 2>&1 && make -j"$jobs" > make.log 2>&1) \
        || { tail -40 "$work/icu-host"/*.log >&2; exit 1; }
    # The Windows build packs its data DLL from this archive: only the items named above stay
    # (31 MB of data become 3 MB).
    local archive="$work/icu/source/data/in/icudt72l.dat"
    LD_LIBRARY_PATH="$work/icu-host/lib" "$work/icu-host/bin/icupkg" -l "$archive" | grep -Ev "$icu_data" \
        > "$work/icu-host/data-removed.lst"
    LD_LIBRARY_PATH="$work/icu-host/lib" "$work/icu-host/bin/icupkg" -r "$work/icu-host/data-removed.lst" "$archive" \
        "$work/icu-host/icudt72l.dat"
    mv -f "$work/icu-host/icudt72l.dat" "$archive"
    (cd "$work/icu-win" && "$work/icu/source/configure" --host=$host --with-cross-build="$work/icu-host" \
        --prefix="$prefix" --enable-shared --disable-static --disable-tests --disable-samples --disable-extras \
        --disable-icuio --disable-layoutex --disable-tools CC=$host-gcc-posix CXX=$host-g++-posix > configure.log 2>&1 \
        && make -j"$jobs" > make.log 2>&1 && make install > install.log 2>&1) \
        || { tail -40 "$work/icu-win"/*.log >&2; exit 1; }
    # ICU installs its DLLs under lib/ for MinGW; programs find them beside themselves or under bin/.
    mkdir -p "$prefix/bin"
    mv -f "$prefix"/lib/icu*.dll "$prefix/bin/" 2>/dev/null || true
    rm -rf "$work/icu" "$work/icu-host" "$work/icu-win"
    stamp icu
}

build_qtbase() {
    unpack "${parts[qtbase]}" qtbase
    mkdir -p "$work/qtbase-build"
    # Debian's host Qt (the same 6.4.2) lends its tools (moc, rcc, uic …). Debian's tarball drops the
    # WinTab headers and Qt's bundled SQLite; the program has its own SQLite and needs neither OpenGL
    # nor D-Bus. pkg-config stays off, or the host's .pc files reach the Windows link.
    (cd "$work/qtbase-build" && "$work/qtbase/configure" -prefix "$prefix/qt" -release -shared -opensource \
        -confirm-license -xplatform win32-g++ -qt-host-path /usr -nomake examples -nomake tests \
        -no-opengl -no-dbus -no-pkg-config -no-feature-tabletevent -no-sql-sqlite -no-sql-odbc -no-sql-psql \
        -no-sql-mysql -no-feature-androiddeployqt -icu -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz \
        -qt-pcre -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DICU_ROOT="$prefix" > configure.log 2>&1 \
        || { tail -40 configure.log >&2; exit 1; })
    (cd "$work/qtbase-build" && cmake --build . --parallel "$jobs" > build.log 2>&1 \
        || { tail -40 build.log >&2; exit 1; })
    (cd "$work/qtbase-build" && cmake --install . > install.log)
    rm -rf "$work/qtbase" "$work/qtbase-build"
    stamp qtbase
}

build_qt_module() { # part
    local p="$1"
    unpack "${parts[$p]}" "$p"
    mkdir -p "$work/$p-build"
    (cd "$work/$p-build" && "$prefix/qt/bin/qt-configure-module" "$work/$p" -- \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake > configure.log 2>&1 \
        && cmake --build . --parallel "$jobs" > build.log 2>&1 && cmake --install . > install.log) \
        || { tail -40 "$work/$p-build"/*.log >&2; exit 1; }
    rm -rf "$work/$p" "$work/$p-build"
    stamp "$p"
}

build_sqlite() {
    unpack "${parts[sqlite]}" sqlite
    # The amalgamation is made on the host from the full source, then compiled for Windows with the
    # options the program's Linux build relies on.
    (cd "$work/sqlite" && ./configure > configure.log 2>&1 && make sqlite3.c > make.log 2>&1) \
        || { tail -40 "$work/sqlite"/*.log >&2; exit 1; }
    mkdir -p "$prefix/include" "$prefix/lib"
    (cd "$work/sqlite" && $host-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA \
        -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_ENABLE_UNLOCK_NOTIFY \
        -DSQLITE_SECURE_DELETE -DSQLITE_DEFAULT_FOREIGN_KEYS=0 -c sqlite3.c -o sqlite3.o \
        && $host-ar rcs "$prefix/lib/libsqlite3.a" sqlite3.o && cp sqlite3.h sqlite3ext.h "$prefix/include/")
    rm -rf "$work/sqlite"
    stamp sqlite
}

build_openssl() {
    unpack "${parts[openssl]}" openssl
    (cd "$work/openssl" && ./Configure mingw64 --cross-compile-prefix=$host- --prefix="$prefix" \
        --libdir=lib shared no-tests CC=gcc-posix CXX=g++-posix > configure.log \
        && make -j"$jobs" > make.log 2>&1 && make install_sw > install.log) \
        || { tail -40 "$work/openssl"/*.log >&2; exit 1; }
    rm -rf "$work/openssl"
    stamp openssl
}

build_libpq() {
    unpack "${parts[libpq]}" postgresql
    (cd "$work/postgresql" && ./configure --host=$host --prefix="$prefix" --without-readline --without-icu \
        --without-zlib --with-ssl=openssl CC=$host-gcc-posix CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" \
        > configure.log 2>&1 \
        && make -C src/include -j"$jobs" > make.log 2>&1 \
        && make -C src/common -j"$jobs" >> make.log 2>&1 \
        && make -C src/port -j"$jobs" >> make.log 2>&1 \
        && make -C src/interfaces/libpq -j"$jobs" >> make.log 2>&1 \
        && make -C src/interfaces/libpq install > install.log) \
        || { tail -40 "$work/postgresql"/*.log >&2; exit 1; }
    # The headers libpq-fe.h needs and libpq's install leaves out.
    cp "$work/postgresql/src/include/postgres_ext.h" "$work/postgresql/src/include/pg_config_ext.h" "$prefix/include/"
    rm -rf "$work/postgresql"
    stamp libpq
}

# zlib and minizip as static libraries: the workbook code reads zips with minizip, and libxlsxwriter
# writes them with the same minizip (its own copy would clash with it in one program).
build_zlib() {
    unpack "${parts[zlib]}" zlib
    mkdir -p "$prefix/include" "$prefix/lib"
    (cd "$work/zlib" && for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
        inftrees trees uncompr zutil; do $host-gcc-posix -O2 -c "$f.c" -o "$f.o" || exit 1; done \
        && $host-ar rcs "$prefix/lib/libz.a" ./*.o && cp zlib.h zconf.h "$prefix/include/") \
        || { echo "toolchain: zlib did not build" >&2; exit 1; }
    rm -rf "$work/zlib"
    stamp zlib
}

build_minizip() {
    unpack "${parts[minizip]}" minizip
    mkdir -p "$prefix/include/minizip" "$prefix/lib"
    (cd "$work/minizip" && for f in ioapi unzip zip mztools iowin32; do
        $host-gcc-posix -O2 -I"$prefix/include" -c "$f.c" -o "$f.o" || exit 1; done \
        && $host-ar rcs "$prefix/lib/libminizip.a" ./*.o \
        && cp ioapi.h unzip.h zip.h mztools.h iowin32.h crypt.h "$prefix/include/minizip/") \
        || { echo "toolchain: minizip did not build" >&2; exit 1; }
    rm -rf "$work/minizip"
    stamp minizip
}

build_xlsxwriter() {
    unpack "${parts[xlsxwriter]}" xlsxwriter
    mkdir -p "$work/xlsxwriter-build"
    (cd "$work/xlsxwriter-build" && cmake "$work/xlsxwriter" -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DUSE_SYSTEM_MINIZIP=ON \
        -DZLIB_ROOT="$prefix" -DMINIZIP_ROOT="$prefix" > configure.log 2>&1 \
        && cmake --build . --parallel "$jobs" > build.log 2>&1 && cmake --install . > install.log) \
        || { tail -40 "$work/xlsxwriter-build"/*.log >&2; exit 1; }
    rm -rf "$work/xlsxwriter" "$work/xlsxwriter-build"
    stamp xlsxwriter
}

fetch_debian
fetch_modules
verify
start=$SECONDS
for p in $order; do
    if built "$p"; then continue; fi
    log "building $p"
    t=$SECONDS
    case $p in
        qtsvg|qtcharts) build_qt_module "$p" ;;
        *) "build_$p" ;;
    esac
    log "$p took $((SECONDS - t)) s"
done
log "ready in $prefix ($((SECONDS - start)) s)"
