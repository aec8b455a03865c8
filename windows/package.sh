#!/bin/bash
# Makes the Windows edition's packages from a cross-built program:
#   windows/package.sh BUILD_DIR QT_PREFIX PREFIX VERSION
# BUILD_DIR/deploy/recruitment-VERSION   the program with every DLL and plug-in it needs beside it
# BUILD_DIR/dist/recruitment-VERSION-portable.zip   that folder, zipped
# BUILD_DIR/dist/recruitment-setup-VERSION.exe      the installer (NSIS)
#
# Debian has no windeployqt: the DLLs are found by following the imports of every program file and
# DLL in the folder (objdump -p) through the folders of Qt, of the other libraries and of MinGW's
# runtime, until nothing new is needed. DLLs of Windows itself are found in none of them and stay
# out. Plug-ins are named, as nothing imports them: the windows platform (and the offscreen one, for
# a run without a display), the native style, SVG for the icons, and Qt's Chinese texts.
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 BUILD_DIR QT_PREFIX PREFIX VERSION" >&2; exit 2; }
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
qt="$2"
prefix="$3"
version="$4"
host=x86_64-w64-mingw32
name="recruitment-$version"
deploy="$build/deploy/$name"
dist="$build/dist"
runtime=$(ls -d /usr/lib/gcc/$host/*-posix | sort -V | tail -n 1)
search=("$qt/bin" "$prefix/bin" "$runtime" "/usr/$host/lib")

rm -rf "$build/deploy" "$dist"
mkdir -p "$deploy" "$dist"
cp "$build/recruitment.exe" "$deploy/"
# The deploy folder and the zip are a portable copy, which the marker beside the program says; the
# installer's lists leave it out, so an installed copy keeps its data in the user's data folder.
marker=portable.txt
cp "$here/../resources/$marker" "$deploy/"
for plugin in platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll \
    imageformats/qsvg.dll imageformats/qico.dll iconengines/qsvgicon.dll; do
    mkdir -p "$deploy/$(dirname "$plugin")"
    cp "$qt/plugins/$plugin" "$deploy/$plugin"
done
mkdir -p "$deploy/translations"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$deploy/translations/"

# Follows the imports until every DLL that one of ours names is beside the program.
while :; do
    added=0
    while read -r dll; do
        # Windows matches names without regard to case; the copy keeps the file's own name.
        [ -n "$(find "$deploy" -maxdepth 1 -iname "$dll" -print -quit)" ] && continue
        for folder in "${search[@]}"; do
            found=$(find "$folder" -maxdepth 1 -iname "$dll" -print -quit 2>/dev/null)
            if [ -n "$found" ]; then
                cp "$found" "$deploy/"
                added=1
                break
            fi
        done
    done < <(find "$deploy" -iname '*.dll' -o -iname '*.exe' | xargs $host-objdump -p \
        | sed -n 's/^\s*DLL Name: //p' | sort -u)
    [ "$added" = 1 ] || break
done
find "$deploy" \( -iname '*.dll' -o -iname '*.exe' \) -exec $host-strip --strip-unneeded {} +

(cd "$build/deploy" && rm -f "$dist/$name-portable.zip" && zip -qr9 "$dist/$name-portable.zip" "$name")

# The installer's lists of files, one File and one Delete per file, folders made and removed in order.
lists="$build/deploy/nsis"
mkdir -p "$lists"
{
    (cd "$deploy" && find . -type d | sort) | while read -r d; do
        d="${d#./}"; [ "$d" = "." ] && d=""
        win="${d//\//\\}"
        echo "SetOutPath \"\$INSTDIR${win:+\\$win}\""
        (cd "$deploy/${d:-.}" && find . -maxdepth 1 -type f ! -path "./$marker" | sort) | while read -r f; do
            echo "File \"$deploy/${d:+$d/}${f#./}\""
        done
    done
    echo 'SetOutPath "$INSTDIR"'
} > "$lists/files-install.nsh"
{
    (cd "$deploy" && find . -type f ! -path "./$marker" | sort) | while read -r f; do
        f="${f#./}"
        echo "Delete \"\$INSTDIR\\${f//\//\\}\""
    done
    (cd "$deploy" && find . -mindepth 1 -type d | sort -r) | while read -r d; do
        d="${d#./}"
        echo "RMDir \"\$INSTDIR\\${d//\//\\}\""
    done
} > "$lists/files-uninstall.nsh"
makensis -V2 -DVERSION="$version" -DLISTS="$lists" -DICON="$build/recruitment.ico" \
    -DOUTFILE="$dist/recruitment-setup-$version.exe" "$here/installer.nsi"
ls -l "$dist"
