#!/usr/bin/env bash
# Redraws the screenshots in docs/ from the built dialogs, the splash image, the settings form
# and the settings window.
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

# The settings window itself, filled from an engine on the simulated machine.
cmake --build "$build" --target sv_settings_screenshots >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/ui/sv_settings_screenshots" docs
