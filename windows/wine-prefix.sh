#!/bin/sh
# Makes a fresh Wine prefix for the Windows edition's tests, or removes it.
#   windows/wine-prefix.sh create PREFIX [HOME]
#   windows/wine-prefix.sh remove PREFIX [HOME]
# A Chinese Windows draws its captions in Microsoft YaHei or SimSun; Wine has neither, so the
# prefix maps both (and Wine's default UI font) to the Chinese fonts Debian installs (Noto CJK,
# WenQuanYi), as a Chinese Windows would show them.
#
# Nothing of a test reaches the home folder of whoever runs it: Wine's menu builder, which would
# write a .desktop file, menu entries and icons there for every shortcut an installer makes, is off
# (winemenubuilder.exe=d) in every Wine run of the tests; and the user folders of the prefix
# (Desktop, Documents, Downloads …), which Wine links to the home folder, are folders of the
# prefix. With HOME given, Wine runs with that folder (made empty here) as its home, and remove
# fails when anything was written into it.
set -e
[ $# -eq 2 ] || [ $# -eq 3 ] || { echo "usage: $0 create|remove PREFIX [HOME]" >&2; exit 2; }
export WINEPREFIX="$2"
home="${3:-}"
[ -n "$home" ] && export HOME="$home"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine64=/usr/lib/wine/wine64
case "$1" in
create)
    [ -x "$wine64" ] || { echo "no Wine: run windows/deps.sh" >&2; exit 1; }
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    if [ -n "$home" ]; then
        rm -rf "$home"
        mkdir -p "$home"
    fi
    "$wine64" wineboot --init >/dev/null 2>&1
    key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
    for font in "Microsoft YaHei" "微软雅黑" "SimSun" "宋体" "NSimSun" "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "Segoe UI"; do
        "$wine64" reg add "$key" /v "$font" /t REG_SZ /d "Noto Sans CJK SC" /f >/dev/null 2>&1
    done
    wineserver -w
    for link in "$WINEPREFIX"/drive_c/users/*/*; do
        if [ -L "$link" ]; then
            rm "$link"
            mkdir "$link"
        fi
    done
    ;;
remove)
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    if [ -n "$home" ] && [ -d "$home" ]; then
        written=$(find "$home" -mindepth 1 | head -n 20)
        rm -rf "$home"
        if [ -n "$written" ]; then
            echo "the Windows edition's tests wrote into the home folder:" >&2
            echo "$written" >&2
            exit 1
        fi
    fi
    ;;
*)
    echo "usage: $0 create|remove PREFIX [HOME]" >&2
    exit 2
    ;;
esac
