#!/usr/bin/env bash
# Installs what is needed, builds Solvane2 and starts it on the X11 display (also under a
# Wayland session, through XWayland). Ctrl+C ends it cleanly: the power scheme is restored and
# the settings are saved.
#   ./scripts/run.sh          run on this desktop
#   ./scripts/run.sh --xvfb   no display: run inside Xvfb with trayer as the system tray, write
#                             a screenshot, and keep running until Ctrl+C
#   SOLVANE_BUILD_DIR=dir     overrides the build folder
set -euo pipefail
cd "$(dirname "$0")/.."

xvfb=0
case "${1:-}" in
"") ;;
--xvfb) xvfb=1 ;;
-h | --help)
    sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
*)
    echo "run.sh: unknown option $1 (try --help)" >&2
    exit 2
    ;;
esac

if [ "$xvfb" = 0 ] && [ -z "${DISPLAY:-}" ]; then
    echo "No X11 display: DISPLAY is not set, so Solvane2 has no screen to show its windows on."
    echo "Start it inside a virtual display instead, with a system tray and a screenshot:"
    echo "    ./scripts/run.sh --xvfb"
    exit 1
fi

./scripts/install-deps.sh
build=${SOLVANE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target Solvane2 sv_x11
program="$PWD/$build/ui/Solvane2"
export QT_QPA_PLATFORM=xcb

if [ "$xvfb" = 0 ]; then
    exec "$program"
fi

# shellcheck source=scripts/virtual-desktop.sh
. scripts/virtual-desktop.sh
trap stop_started EXIT
trap 'exit 0' INT TERM
start_virtual_desktop
echo "Xvfb runs on display $DISPLAY"

"$program" &
program_pid=$!
pids+=($program_pid)
if ! timeout 30 xdotool search --sync --onlyvisible --name '^Solvane 2$' >/dev/null; then
    echo "Solvane2 did not show its main window." >&2
    exit 1
fi
sleep 1
screenshot="$PWD/$build/solvane2-screen.png"
"$build/tests/e2e/sv_x11" grab "$screenshot" 2>/dev/null
echo "Solvane2 runs (process $program_pid). Screenshot: $screenshot"
echo "Press Ctrl+C to end it."
wait "$program_pid" || true
