#!/usr/bin/env bash
# Redraws the screenshots in docs/ from the built dialogs, the splash image, the settings form
# and the settings window with its signed-in account page.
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

# The My account page signed in, with the figures of a reply from the test's own community
# server; the test runs in a throw-away home, as under ctest.
cmake --build "$build" --target tst_accountpage >/dev/null
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen \
    "$build/tests/ui/tst_accountpage" screenshotOfTheSignedInPage >/dev/null
cp "$build"/tests/ui/screenshots/settingsdlg-myaccount-signedin.png docs/
