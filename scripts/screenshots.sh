#!/usr/bin/env bash
# Redraws the screenshots in docs/ from the built dialogs, the splash image and the settings form.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SOLVANE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target sv_screenshots >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/skin/sv_screenshots" docs

# The settings window's form, one picture per page, drawn by its test.
cmake --build "$build" --target tst_settingsform >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/ui/tst_settingsform" screenshots >/dev/null
cp "$build"/tests/ui/screenshots/settings-*.png docs/
