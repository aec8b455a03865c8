#!/bin/sh
# Makes the README's pictures again (docs/*.png): builds the photographer, which fills a temporary
# run directory with generated records and grabs the main window, the record editor, the ratio
# chart window and the report window under the offscreen platform. Run it again whenever one of
# these windows changes.
set -e
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target screenshots -j2
# The windows open within the screen: the offscreen platform's own is 800 x 600, a desktop's is given.
screen=$(mktemp --suffix=.json)
trap 'rm -f "$screen"' EXIT
echo '{ "screens": [ { "name": "s", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96 } ] }' >"$screen"
QT_QPA_PLATFORM="offscreen:configfile=$screen" "$BUILD_DIR/tools/screenshots" docs
