#!/bin/bash
# Pictures of the Windows edition as a user sees it: the program from the deploy folder under Wine,
# with Wine's own window manager (the "windows" platform) on a virtual display, and the installer's
# pages. For looking at, not for the repository.
#   windows/screenshots.sh OUT_DIR
# Needs the Windows build (windows/build.sh) and the Linux build's record generator
# (cmake --build build --target generate).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "$1" && cd "$1" && pwd)"
version=$(sed -n 's/^project(recruitment VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
deploy="$root/build-windows/deploy/recruitment-$version"
setup="$root/build-windows/dist/recruitment-setup-$version.exe"
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$root/windows/wine-prefix.sh" create "$WINEPREFIX"
cp -r "$deploy" "$work/run"
"$root/build/bench/generate" 1000 "$work/run"

shoot() { # name
    sleep "${2:-4}"
    import -window root "$out/$1.png"
    echo "$out/$1.png"
}

export -f shoot
export out work setup
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    set -e
    /usr/lib/wine/wine64 "$work/run/recruitment.exe" &
    program=$!
    sleep 12
    shoot main-window 1
    xdotool key ctrl+n
    shoot record-editor 4
    xdotool key Escape
    sleep 2
    window=$(xdotool search --name "远帆招聘系统" | head -n 1)
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    # The chart window: its toolbar button, found in the picture of the main window by its caption.
    xdotool mousemove ${CHART_X:-0} ${CHART_Y:-0} click 1
    shoot chart-window 5
    kill $program 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    /usr/lib/wine/wine64 "$setup" &
    sleep 8
    shoot installer-1-welcome 1
    xdotool key Return
    shoot installer-2-mode 3
    xdotool key Return
    shoot installer-3-folder 3
    xdotool key Return
    shoot installer-4-components 3
    wineserver -k 2>/dev/null || true
'
