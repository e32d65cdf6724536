#!/usr/bin/env bash
# Redraws the screenshots in docs/ from the built dialogs and the splash image.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SOLVANE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target sv_screenshots >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/skin/sv_screenshots" docs
