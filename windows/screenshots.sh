#!/bin/bash
# Pictures of the Windows edition as a user sees it, for looking at (not for the repository): the
# program from the deploy folder under Wine, in a Wine desktop of its own (which draws Windows'
# window frames) on a virtual display, and the installer's pages.
#   windows/screenshots.sh OUT_DIR
# Needs the Windows build (windows/build.sh), the Linux build's record generator
# (cmake --build build --target generate) and xdotool.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "$1" && cd "$1" && pwd)"
version=$(sed -n 's/^project(recruitment VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
deploy="$root/build-windows/deploy/recruitment-$version"
setup="$root/build-windows/dist/recruitment-setup-$version.exe"
command -v xdotool >/dev/null || apt-get install -y -qq xdotool
work=$(mktemp -d)
# Wine's menu builder off and a home of its own: nothing reaches the user's home folder.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" HOME="$work/home"
display=:$((90 + RANDOM % 9))
cleanup() {
    wineserver -k 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
"$root/windows/wine-prefix.sh" create "$WINEPREFIX" "$HOME"
cp -r "$deploy" "$work/run"
"$root/build/bench/generate" 1000 "$work/run"
Xvfb "$display" -screen 0 1280x800x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
sleep 2
shoot() { sleep "$2"; import -window root "$out/$1.png"; echo "$out/$1.png"; }
wine64=/usr/lib/wine/wine64

"$wine64" explorer /desktop=shot,1280x800 "$(winepath -w "$work/run/recruitment.exe" 2>/dev/null)" &
shoot main-window 15
xdotool mousemove 600 400 click 1 key ctrl+n
shoot record-editor 4
xdotool key Escape
sleep 2
# 占比图表 is the toolbar's third button; the chart of 2016, a year the generated records fill.
xdotool mousemove 246 100 click 1
sleep 6
xdotool mousemove 300 158 click --repeat 3 1 key ctrl+a type 2016
xdotool mousemove 549 158 click 1
shoot chart-window 4
wineserver -k 2>/dev/null || true

"$wine64" explorer /desktop=shot,1280x800 "$(winepath -w "$setup" 2>/dev/null)" &
shoot installer-1-welcome 10
for page in 2-mode 3-folder 4-components; do
    xdotool key Return
    shoot "installer-$page" 3
done
xdotool key Return
shoot installer-5-finished 8
