#!/usr/bin/env bash
# Redraws the screenshots of the running program in docs/: the main window, the tray balloon
# and the tray menu. Runs the built program inside Xvfb with trayer, in a home folder of its own.
# shellcheck source-path=SCRIPTDIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SOLVANE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target Solvane2 sv_x11 >/dev/null
x11="$PWD/$build/tests/e2e/sv_x11"

home=$(mktemp -d)
# shellcheck source=virtual-desktop.sh disable=SC1091
. scripts/virtual-desktop.sh
cleanup() {
    stop_started
    rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export QT_QPA_PLATFORM=xcb

start_virtual_desktop
# No community server: the start-up upload fails at once.
"$x11" set-server 127.0.0.1 9

"$build/ui/Solvane2" >/dev/null &
pids+=($!)
main=$(timeout 30 xdotool search --sync --onlyvisible --name '^Solvane 2$' | head -1)
sleep 1.5
"$x11" grab docs/main-window.png "$main" 2>/dev/null
# The close image hides the window to the tray, with the balloon.
xdotool mousemove --window "$main" 110 3 click 1
sleep 1.5
"$x11" grab docs/tray-balloon.png 624,640,400,128 2>/dev/null
# A click closes the balloon.
xdotool mousemove 800 700 click 1
sleep 0.5
xdotool mousemove 1011 756 click 3
sleep 1
"$x11" grab docs/tray-menu.png 824,640,200,128 2>/dev/null
xdotool key Escape
echo "docs/main-window.png docs/tray-balloon.png docs/tray-menu.png"
