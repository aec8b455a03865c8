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
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tools/screenshots" docs
