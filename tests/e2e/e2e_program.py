#!/usr/bin/env python3
"""The built program as a user runs it: under Xvfb with trayer as the system tray, a community
server on 127.0.0.1, its own home folder (given by the test runner). Xvfb has no window manager,
so windows are closed with WM_DELETE_WINDOW by the sv_x11 helper."""

import base64
import json
import os
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

# No bytecode caches in the source tree.
sys.dont_write_bytecode = True
from e2e_harness import (BALANCED, HIDE_AREA, MAIN_SIZE, MAIN_TITLE,  # noqa: E402
                         SETTINGS_BUTTON, SETTINGS_TITLE, TAB_CENTRES, CommunityServer, check,
                         end, figure_change, finish, geometry, grew_left, log, run, spawn,
                         start_display, stop_children, visible_windows, xdotool)

PROGRAM = os.environ["SOLVANE2"]
X11 = os.environ["SV_X11"]
HOME = os.environ["HOME"]
DATA_HOME = os.environ.get("XDG_DATA_HOME", os.path.join(HOME, ".local/share"))
SETTINGS_FILE = os.path.join(HOME, ".Solvane", "userData.dat")
MACHINE_STATE = os.path.join(DATA_HOME, "Solvane2-winapi", "machine.json")
# This PC's kWh as the server's statistics reply gives it back; shown on the main window.
SERVER_POWER_LOCAL = "1234.5678"
# Where more of the settings window's controls are, from its top-left corner.
MONITOR_TIME_FIELD = (212, 151)
APPLY_BUTTON = (310, 359)
# The monitor time set on the Advanced page, in minutes.
APPLIED_MONITOR_MINUTES = "7"
# Limits of the waits for what the program does; each wait ends as soon as the program has done
# its part. A sanitizer build held to two cores that four to eight busy loops share took up to
# 19 s to show its main window and 21 s to end.
WINDOW_LIMIT = 120
EXIT_LIMIT = 120

def helper(*args):
    return subprocess.run([X11, *args], capture_output=True, text=True, timeout=120).stdout


def find_window(title, timeout=60):
    ids = xdotool("search", "--sync", "--onlyvisible", "--name", title, timeout=timeout)
    return ids[0] if ids else None


def running_copy():
    """The id of a process that keeps a new copy of the program from starting, by the program's
    own single-instance test, or None."""
    out = helper("running").strip()
    return int(out) if out else None


def already_running(pid):
    return ("Solvane2 is already running (process %d). Close it first: a second copy ends at"
            " once without showing anything." % pid)


def wait_for_main_window(process):
    """The main window once the program shows it; None when the program ends first or takes
    longer than WINDOW_LIMIT, which also ends it, so that it cannot stand in for the next run."""
    deadline = time.monotonic() + WINDOW_LIMIT
    while time.monotonic() < deadline:
        ids = visible_windows(MAIN_TITLE)
        if ids:
            return ids[0]
        code = process.poll()
        if code is not None:
            log("      the program ended with code %d before it showed its main window" % code)
            copy = running_copy()
            if copy:
                log("      " + already_running(copy))
            return None
        time.sleep(0.25)
    log("      no main window within %d s" % WINDOW_LIMIT)
    end(process, EXIT_LIMIT)
    return None


def visible(title):
    return bool(visible_windows(title))


def power_text_extent(window):
    # The kWh figure's row of the main window (resSavedPower, right-aligned).
    out = helper("extent", window, "8", "114", "54", "23").split()
    return (int(out[0]), int(out[1])) if len(out) == 2 else None


def click(x, y, window=None):
    where = ["--window", window] if window else []
    xdotool("mousemove", *where, str(x), str(y), "click", "1")


def grab_bytes(area):
    path = os.path.join(HOME, "grab.png")
    helper("grab", path, "%d,%d,%d,%d" % area)
    with open(path, "rb") as f:
        return f.read()


def steady_grab(area, unlike=None, limit=60):
    """The area once it differs from `unlike` and two grabs in a row agree: the program has
    drawn what the last action asked for. After the limit, the last grab."""
    deadline = time.monotonic() + limit
    last = grab_bytes(area)
    while time.monotonic() < deadline:
        current = grab_bytes(area)
        if current == last and current != unlike:
            return current
        last = current
    return last


def use_settings_window(main_window):
    click(*SETTINGS_BUTTON, main_window)
    settings = find_window(SETTINGS_TITLE)
    if not check(settings is not None, "the Settings button opens the settings window"):
        return
    check(not visible(MAIN_TITLE), "the main window hides while the settings window shows")
    g = geometry(settings)
    left, top = g["X"], g["Y"]
    page_area = (left + 5, top + 77, 353, 307)
    # The window opens on Advanced; each click shows another page than the one before.
    shown = steady_grab(page_area)
    pages = set()
    for name in ("General", "My power", "My account", "Advanced"):
        x, y = TAB_CENTRES[name]
        click(left + x, top + y)
        shown = steady_grab(page_area, unlike=shown)
        pages.add(shown)
    check(len(pages) == 4, "the four tabs show four different pages")
    helper("grab", os.path.join(HOME, "screen-settings.png"))

    x, y = MONITOR_TIME_FIELD
    click(left + x, top + y)
    xdotool("key", "ctrl+a")
    xdotool("type", APPLIED_MONITOR_MINUTES)
    x, y = APPLY_BUTTON
    click(left + x, top + y)

    x, y = HIDE_AREA
    click(left + x, top + y)
    check(find_window(MAIN_TITLE) == main_window and not visible(SETTINGS_TITLE),
          "the settings window's hide image goes back to the main window")


def applied_monitor_time():
    adv = settings_root().find("adv")
    return None if adv is None else adv.get("monitorofftime")


def program_environment():
    env = dict(os.environ)
    # On a sanitizer build: GLib's one-time allocations are suppressed by library name, which
    # the fast unwinder cannot see through GLib's frames.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":fast_unwind_on_malloc=0"
    return env


def start_program():
    output = open(os.path.join(HOME, "program-output.txt"), "a")
    return spawn([PROGRAM], stdout=output, stderr=subprocess.STDOUT, env=program_environment())


def close_and_wait(process, window):
    helper("close", window)
    try:
        return process.wait(timeout=EXIT_LIMIT)
    except subprocess.TimeoutExpired:
        process.kill()
        return None


def settings_root():
    with open(SETTINGS_FILE, "rb") as f:
        return ET.fromstring(base64.b64decode(f.read().strip()))


def power_state():
    """The power schemes of the machine state: {"active": GUID, "schemes": {GUID: name}}, the
    schemes in their order; None while there are none. The state holds them as lines of text:
    "active <guid>", then "scheme <guid>" each followed by "name <hex of UTF-16LE>" (and
    "applied", "description" and "value" lines not read here)."""
    with open(MACHINE_STATE) as f:
        text = json.load(f).get("powerSchemes")
    if not isinstance(text, str):
        return None
    active = None
    schemes = {}
    scheme = None
    for line in text.splitlines():
        words = line.split()
        if len(words) >= 2 and words[0] == "active":
            active = words[1].lower()
        elif len(words) >= 2 and words[0] == "scheme":
            scheme = words[1].lower()
            schemes[scheme] = ""
        elif words and words[0] == "name" and scheme is not None:
            schemes[scheme] = bytes.fromhex(words[1] if len(words) > 1 else "").decode(
                "utf-16-le")
    if active is None:
        return None
    return {"active": active, "schemes": schemes}


def scheme_names(state):
    return state["schemes"]


def first_run(server):
    program = start_program()
    window = wait_for_main_window(program)
    if not check(window is not None, "the main window shows"):
        return None
    g = geometry(window)
    check((g.get("WIDTH"), g.get("HEIGHT")) == MAIN_SIZE,
          "the main window is %d x %d" % MAIN_SIZE)
    before, after = figure_change(lambda: power_text_extent(window), server, 60)
    check(before is not None, "the kWh figure is drawn")
    check(grew_left(before, after),
          "the kWh figure changes to the server's value, right-aligned (%s -> %s)"
          % (before, after))
    paths = server.paths()
    check(any(p.startswith("/client/clientLogin") for p in paths)
          and any(p.startswith("/client/clientStats") for p in paths),
          "the start-up upload reached the community server")

    state = power_state()
    check(state is not None and scheme_names(state).get(state["active"]) == "Solvane",
          "the program's scheme is active while it runs")

    # A second copy ends at once with code 0 and shows nothing, not even its splash screen
    # before the start-up wait.
    watcher = spawn([X11, "watch-maps"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE, text=True)
    # "ready" once the root window's map events are asked for; anything else (the helper ended
    # without a display, say) means nothing is watched.
    ready = watcher.stdout.readline() == "ready\n"
    second = subprocess.run([PROGRAM], capture_output=True, timeout=EXIT_LIMIT,
                            env=program_environment())
    mapped, complaint = watcher.communicate(timeout=30)
    check(second.returncode == 0, "a second copy exits with code 0")
    # A watcher that stopped watching saw no map either: its silence counts only with code 0.
    watched = ready and watcher.returncode == 0
    if not watched:
        seen = " (not watched: the map watcher %s and ended with code %d%s)" % (
            "said ready" if ready else "never said ready", watcher.returncode,
            ": " + complaint.strip() if complaint.strip() else "")
    else:
        seen = " (%s)" % mapped.strip().replace("\n", ", ") if mapped else ""
    check(watched and mapped == "", "a second copy maps no window, not even the splash screen"
          + seen)
    check(len(visible_windows(MAIN_TITLE)) == 1, "a second copy shows no window")

    helper("grab", os.path.join(HOME, "screen-main.png"))
    use_settings_window(window)
    code = close_and_wait(program, window)
    check(code == 0, "closing the main window ends the program with code 0 (%s)" % code)
    return True


def main():
    # The program's single-instance test looks at every process of this user: a copy running
    # anywhere would make each start here end at once without a word.
    copy = running_copy()
    if not check(copy is None, already_running(copy) if copy else "no copy of Solvane2 runs"):
        return
    server = CommunityServer("7", "12.5,3,2," + SERVER_POWER_LOCAL).start()
    os.environ["QT_QPA_PLATFORM"] = "xcb"
    start_display()
    helper("set-server", "127.0.0.1", str(server.server_address[1]))
    user_state = None

    if first_run(server):
        root = settings_root()
        check(root.tag == "solvane", "the settings file was saved")
        check(applied_monitor_time() == APPLIED_MONITOR_MINUTES,
              "the time applied on Advanced is in the settings file (%s)" % applied_monitor_time())
        state = power_state()
        names = scheme_names(state)
        check("Solvane" not in names.values(), "the program's scheme is deleted at exit")
        user_state = state["active"]
        log("      user's scheme: %s" % user_state)
        check(user_state == BALANCED and names.get(BALANCED) == "Balanced",
              "the user's scheme is the new machine's Balanced (%s)" % user_state)

    # A second run finds the saved values and saves them back.
    program = start_program()
    window = wait_for_main_window(program)
    if check(window is not None, "the second run shows the main window"):
        code = close_and_wait(program, window)
        check(code == 0, "the second run ends with code 0")
        check(applied_monitor_time() == APPLIED_MONITOR_MINUTES,
              "the second run found the applied time and saved it back")
        check(power_state()["active"] == user_state, "the user's scheme is active again")

    # SIGTERM is the end of the session: the user's scheme comes back and the settings are saved.
    os.remove(SETTINGS_FILE)
    program = start_program()
    window = wait_for_main_window(program)
    if check(window is not None, "the run to be terminated shows the main window"):
        program.send_signal(signal.SIGTERM)
        check(program.wait(timeout=EXIT_LIMIT) == 0, "SIGTERM ends the program with code 0")
        check(os.path.exists(SETTINGS_FILE), "SIGTERM saves the settings")
        state = power_state()
        check(state["active"] == user_state
              and "Solvane" not in scheme_names(state).values(),
              "SIGTERM restores the user's scheme and deletes the program's")

    # SIGKILL leaves the program's scheme active; the next run finds the user's scheme again.
    program = start_program()
    window = wait_for_main_window(program)
    if check(window is not None, "the run to be killed shows the main window"):
        program.send_signal(signal.SIGKILL)
        program.wait(timeout=EXIT_LIMIT)
        state = power_state()
        leftover = state["active"]
        check(scheme_names(state).get(leftover) == "Solvane",
              "after SIGKILL the program's scheme is still active")
        program = start_program()
        window = wait_for_main_window(program)
        if check(window is not None, "the run after SIGKILL starts"):
            code = close_and_wait(program, window)
            check(code == 0, "the run after SIGKILL ends with code 0")
            state = power_state()
            check(state["active"] == user_state
                  and "Solvane" not in scheme_names(state).values(),
                  "the run after SIGKILL restores the user's scheme and deletes the leftover")


if __name__ == "__main__":
    run(main, lambda: stop_children(5))
    finish()
