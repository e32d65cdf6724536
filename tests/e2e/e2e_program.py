#!/usr/bin/env python3
"""The built program as a user runs it: under Xvfb with trayer as the system tray, a community
server on 127.0.0.1, its own home folder (given by the test runner). Xvfb has no window manager,
so windows are closed with WM_DELETE_WINDOW by the sv_x11 helper."""

import base64
import http.server
import json
import os
import signal
import subprocess
import sys
import threading
import time
import xml.etree.ElementTree as ET

PROGRAM = os.environ["SOLVANE2"]
X11 = os.environ["SV_X11"]
HOME = os.environ["HOME"]
DATA_HOME = os.environ.get("XDG_DATA_HOME", os.path.join(HOME, ".local/share"))
SETTINGS_FILE = os.path.join(HOME, ".Solvane", "userData.dat")
MACHINE_STATE = os.path.join(DATA_HOME, "Solvane2-winapi", "machine.json")
MAIN_TITLE = "^Solvane 2$"
SETTINGS_TITLE = "^Solvane Settings$"
# This PC's kWh as the server's statistics reply gives it back; shown on the main window.
SERVER_POWER_LOCAL = "1234.5678"
# Where the settings window's controls are, from its top-left corner. The tab widget stands in
# an overlay window of its own 5 pixels in and 77 down; without a window manager the overlay is
# on top, so clicks at these screen points reach it.
TAB_CENTRES = {"General": (35, 86), "My power": (102, 86), "Advanced": (176, 86),
               "My account": (251, 86)}
MONITOR_TIME_FIELD = (212, 151)
APPLY_BUTTON = (310, 359)
HIDE_AREA = (298, 9)
# The monitor time set on the Advanced page, in minutes.
APPLIED_MONITOR_MINUTES = "7"

children = []
failures = []


def log(text):
    print(text, flush=True)


def check(condition, what):
    log(("ok    " if condition else "FAIL  ") + what)
    if not condition:
        failures.append(what)
    return condition


def spawn(args, **kwargs):
    process = subprocess.Popen(args, **kwargs)
    children.append(process)
    return process


class CommunityServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), CommunityHandler)
        self.requests = []


class CommunityHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        self.server.requests.append((self.command, self.path, body))
        if self.path.startswith("/client/clientLogin"):
            reply = b"7"
        elif self.path.startswith("/client/clientStats"):
            # Late enough that the main window shows its own figure first.
            time.sleep(2.5)
            reply = ("12.5,3,2," + SERVER_POWER_LOCAL).encode()
        else:
            reply = b""
        self.send_response(200 if reply else 404)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    do_GET = answer
    do_POST = answer

    def log_message(self, *args):
        pass


def start_display():
    read_end, write_end = os.pipe()
    xvfb = spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                  "-nolisten", "tcp"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        raise RuntimeError("Xvfb did not start")
    os.environ["DISPLAY"] = ":" + number
    os.environ["QT_QPA_PLATFORM"] = "xcb"
    spawn(["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
           "--width", "120", "--height", "24", "--SetDockType", "true"],
          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    windows = xdotool("search", "--sync", "--class", "trayer", timeout=20)
    if not windows:
        raise RuntimeError("trayer did not start")


def xdotool(*args, timeout=10):
    try:
        result = subprocess.run(["xdotool", *args], capture_output=True, text=True,
                                timeout=timeout)
    except subprocess.TimeoutExpired:
        return []
    return result.stdout.split()


def helper(*args):
    return subprocess.run([X11, *args], capture_output=True, text=True, timeout=30).stdout


def find_window(title, timeout=30):
    ids = xdotool("search", "--sync", "--onlyvisible", "--name", title, timeout=timeout)
    return ids[0] if ids else None


def visible(title):
    return bool(xdotool("search", "--onlyvisible", "--name", title))


def geometry(window):
    values = {}
    for line in subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                               capture_output=True, text=True).stdout.splitlines():
        key, _, value = line.partition("=")
        values[key] = int(value) if value.isdigit() else value
    return values


def power_text_extent(window):
    # The kWh figure's row of the main window (resSavedPower, right-aligned).
    out = helper("extent", window, "8", "114", "54", "23").split()
    return (int(out[0]), int(out[1])) if len(out) == 2 else None


def click(x, y, window=None):
    where = ["--window", window] if window else []
    xdotool("mousemove", *where, str(x), str(y), "click", "1")
    time.sleep(0.4)


def grab_bytes(area):
    path = os.path.join(HOME, "grab.png")
    helper("grab", path, "%d,%d,%d,%d" % area)
    with open(path, "rb") as f:
        return f.read()


def use_settings_window(main_window):
    click(95, 156, main_window)
    settings = find_window(SETTINGS_TITLE, timeout=10)
    if not check(settings is not None, "the Settings button opens the settings window"):
        return
    check(not visible(MAIN_TITLE), "the main window hides while the settings window shows")
    g = geometry(settings)
    left, top = g["X"], g["Y"]
    pages = set()
    for name in ("General", "My power", "My account", "Advanced"):
        x, y = TAB_CENTRES[name]
        click(left + x, top + y)
        pages.add(grab_bytes((left + 5, top + 77, 353, 307)))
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
    check(find_window(MAIN_TITLE, timeout=10) == main_window and not visible(SETTINGS_TITLE),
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
        return process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        return None


def settings_root():
    with open(SETTINGS_FILE, "rb") as f:
        return ET.fromstring(base64.b64decode(f.read().strip()))


def power_state():
    with open(MACHINE_STATE) as f:
        state = json.load(f)

    def find(node):
        if isinstance(node, dict):
            if "active" in node and "schemes" in node:
                return node
            for value in node.values():
                found = find(value)
                if found:
                    return found
        return None

    return find(state)


def scheme_names(state):
    return {int(s["index"]): s["name"] for s in state["schemes"]}


def first_run(server):
    program = start_program()
    window = find_window(MAIN_TITLE)
    if not check(window is not None, "the main window shows"):
        return None
    g = geometry(window)
    check((g.get("WIDTH"), g.get("HEIGHT")) == (131, 170), "the main window is 131 x 170")
    before = power_text_extent(window)
    check(before is not None, "the kWh figure is drawn")
    after = before
    deadline = time.time() + 15
    while time.time() < deadline and after == before:
        time.sleep(0.5)
        after = power_text_extent(window)
    # "0.0000" first, then the server's "1234.5678": the figure grows to the left.
    check(before and after and after[0] < before[0] - 10 and after[1] == before[1],
          "the kWh figure changes to the server's value, right-aligned (%s -> %s)"
          % (before, after))
    paths = [path for _, path, _ in server.requests]
    check(any(p.startswith("/client/clientLogin") for p in paths)
          and any(p.startswith("/client/clientStats") for p in paths),
          "the start-up upload reached the community server")

    state = power_state()
    check(state is not None and scheme_names(state).get(int(state["active"])) == "Solvane",
          "the program's scheme is active while it runs")

    # A second copy ends at once with code 0 and shows nothing.
    started = time.time()
    second = subprocess.run([PROGRAM], capture_output=True, timeout=30, env=program_environment())
    check(second.returncode == 0, "a second copy exits with code 0")
    check(time.time() - started < 1.9, "a second copy ends before the start-up wait")
    check(len(xdotool("search", "--onlyvisible", "--name", MAIN_TITLE)) == 1,
          "a second copy shows no window")

    helper("grab", os.path.join(HOME, "screen-main.png"))
    use_settings_window(window)
    code = close_and_wait(program, window)
    check(code == 0, "closing the main window ends the program with code 0 (%s)" % code)
    return True


def main():
    server = CommunityServer()
    threading.Thread(target=server.serve_forever, daemon=True).start()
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
        user_state = int(state["active"])
        log("      user's scheme: %d" % user_state)

    # A second run finds the saved values and saves them back.
    program = start_program()
    window = find_window(MAIN_TITLE)
    if check(window is not None, "the second run shows the main window"):
        code = close_and_wait(program, window)
        check(code == 0, "the second run ends with code 0")
        check(applied_monitor_time() == APPLIED_MONITOR_MINUTES,
              "the second run found the applied time and saved it back")
        check(int(power_state()["active"]) == user_state, "the user's scheme is active again")

    # SIGTERM is the end of the session: the user's scheme comes back and the settings are saved.
    os.remove(SETTINGS_FILE)
    program = start_program()
    window = find_window(MAIN_TITLE)
    if check(window is not None, "the run to be terminated shows the main window"):
        program.send_signal(signal.SIGTERM)
        check(program.wait(timeout=30) == 0, "SIGTERM ends the program with code 0")
        check(os.path.exists(SETTINGS_FILE), "SIGTERM saves the settings")
        state = power_state()
        check(int(state["active"]) == user_state
              and "Solvane" not in scheme_names(state).values(),
              "SIGTERM restores the user's scheme and deletes the program's")

    # SIGKILL leaves the program's scheme active; the next run takes it for the user's.
    program = start_program()
    window = find_window(MAIN_TITLE)
    if check(window is not None, "the run to be killed shows the main window"):
        program.send_signal(signal.SIGKILL)
        program.wait(timeout=10)
        state = power_state()
        leftover = int(state["active"])
        check(scheme_names(state).get(leftover) == "Solvane",
              "after SIGKILL the program's scheme is still active")
        program = start_program()
        window = find_window(MAIN_TITLE)
        if check(window is not None, "the run after SIGKILL starts"):
            code = close_and_wait(program, window)
            check(code == 0, "the run after SIGKILL ends with code 0")
            state = power_state()
            # The leftover was the active scheme at start, so it is restored as the user's;
            # Windows refuses to delete the active scheme, so it stays.
            check(int(state["active"]) == leftover, "the leftover scheme stays active")

if __name__ == "__main__":
    try:
        main()
    except Exception as error:  # report, then clean up
        failures.append("error: %r" % error)
        log("FAIL  error: %r" % error)
    finally:
        for child in reversed(children):
            if child.poll() is None:
                child.terminate()
                try:
                    child.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    child.kill()
    if failures:
        log("%d check(s) failed" % len(failures))
        sys.exit(1)
    log("all checks passed")
