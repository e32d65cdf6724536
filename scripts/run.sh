#!/usr/bin/env bash
# Installs what is needed, builds Solvane2 and starts it on the X11 display (also under a
# Wayland session, through XWayland). Ctrl+C ends it cleanly: the power scheme is restored and
# the settings are saved.
#   ./scripts/run.sh          run on this desktop
#   ./scripts/run.sh --xvfb   no display: run inside Xvfb with trayer as the system tray, write
#                             a screenshot, and keep running until Ctrl+C
#   SOLVANE_BUILD_DIR=dir     overrides the build folder
# shellcheck source-path=SCRIPTDIR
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

# The program's own single-instance test: another process of this user whose executable has
# the program's file name (the build's SV_MODULE_NAME), letter case ignored. The links of other
# users' processes cannot be read, as the program cannot open them. A copy found there makes a
# new one end at once without a word.
module=Solvane2
running_copy() {
    local dir exe
    while IFS= read -r -d '' dir && IFS= read -r -d '' exe; do
        # Still the program when its file was rebuilt while it runs.
        exe=${exe% (deleted)}
        exe=${exe##*/}
        if [ "${exe,,}" = "${module,,}" ]; then
            echo "${dir#/proc/}"
            return 0
        fi
    done < <(find /proc -mindepth 2 -maxdepth 2 -path '/proc/[0-9]*/exe' -printf '%h\0%l\0' \
        2>/dev/null)
    return 1
}

refuse_if_running() {
    local pid
    if pid=$(running_copy); then
        echo "Solvane2 is already running (process $pid). Close it first: a second copy ends" \
            "at once without showing anything." >&2
        exit 1
    fi
}

refuse_if_running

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
# A copy may have started while this one was built.
refuse_if_running

if [ "$xvfb" = 0 ]; then
    exec "$program"
fi

# shellcheck source=virtual-desktop.sh disable=SC1091
. scripts/virtual-desktop.sh
trap stop_started EXIT
trap 'exit 0' INT TERM
start_virtual_desktop
echo "Xvfb runs on display $DISPLAY"

"$program" &
program_pid=$!
pids+=("$program_pid")
# The main window shows some seconds after the start, later on a busy machine; a program that
# ends before that is not waited for.
shown=0
for _ in $(seq 240); do
    if xdotool search --onlyvisible --name '^Solvane 2$' >/dev/null; then
        shown=1
        break
    fi
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.5
done
if [ "$shown" = 0 ]; then
    if kill -0 "$program_pid" 2>/dev/null; then
        echo "Solvane2 did not show its main window within 2 minutes." >&2
    else
        code=0
        wait "$program_pid" || code=$?
        refuse_if_running
        echo "Solvane2 ended (exit code $code) before it showed its main window." >&2
    fi
    exit 1
fi
sleep 1
screenshot="$PWD/$build/solvane2-screen.png"
"$build/tests/e2e/sv_x11" grab "$screenshot" 2>/dev/null
echo "Solvane2 runs (process $program_pid). Screenshot: $screenshot"
echo "Press Ctrl+C to end it."
wait "$program_pid" || true
