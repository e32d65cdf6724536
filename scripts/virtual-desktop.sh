# shellcheck shell=bash
# Sourced by the scripts that run the program without a real display: Xvfb with Debian's
# trayer as the system tray. Processes started here and by the caller go into `pids`, and
# stop_started ends them newest first, so the program goes (restoring its scheme) while its
# display is still there.
pids=()

stop_started() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill -TERM "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
}

# Starts Xvfb on a free display and exports DISPLAY, then trayer, and waits until it is up.
start_virtual_desktop() {
    local displayfile
    displayfile=$(mktemp)
    setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
    pids+=("$!")
    for _ in $(seq 50); do
        [ -s "$displayfile" ] && break
        sleep 0.1
    done
    DISPLAY=":$(cat "$displayfile")"
    export DISPLAY
    rm -f "$displayfile"
    setsid trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 \
        >/dev/null 2>&1 &
    pids+=("$!")
    timeout 20 xdotool search --sync --class trayer >/dev/null
}
