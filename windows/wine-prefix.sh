#!/bin/sh
# Makes a fresh Wine prefix for the Windows edition's tests, or removes it.
#   windows/wine-prefix.sh create PREFIX
#   windows/wine-prefix.sh remove PREFIX
# A Chinese Windows draws its captions in Microsoft YaHei or SimSun; Wine has neither, so the
# prefix maps both (and Wine's default UI font) to the Chinese fonts Debian installs (Noto CJK,
# WenQuanYi), as a Chinese Windows would show them.
set -e
[ $# -eq 2 ] || { echo "usage: $0 create|remove PREFIX" >&2; exit 2; }
export WINEPREFIX="$2"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine64=/usr/lib/wine/wine64
case "$1" in
create)
    [ -x "$wine64" ] || { echo "no Wine: run windows/deps.sh" >&2; exit 1; }
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    "$wine64" wineboot --init >/dev/null 2>&1
    key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
    for font in "Microsoft YaHei" "微软雅黑" "SimSun" "宋体" "NSimSun" "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "Segoe UI"; do
        "$wine64" reg add "$key" /v "$font" /t REG_SZ /d "Noto Sans CJK SC" /f >/dev/null 2>&1
    done
    wineserver -w
    ;;
remove)
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    ;;
*)
    echo "usage: $0 create|remove PREFIX" >&2
    exit 2
    ;;
esac
