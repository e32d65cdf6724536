"""What the two runs of the whole program share: the checks and their report, the processes the
run starts, a community server on 127.0.0.1, and the display (Xvfb with trayer as the system
tray) with xdotool on it. The Linux run is e2e_program.py, the Windows program under Wine
wine_program.py."""

import http.server
import os
import subprocess
import sys
import threading
import time

MAIN_TITLE = "^Solvane 2$"
SETTINGS_TITLE = "^Solvane Settings$"
# The main window's fixed size.
MAIN_SIZE = (131, 170)
# Windows 10's Balanced scheme, active on a fresh machine.
BALANCED = "381b4222-f694-41f0-9685-ff5bb260df2e"
# Where the controls are, from the top-left corner of their window (the forms' fixed geometry).
# The settings window's tab widget stands in an overlay window of its own 5 pixels in and 77
# down; without a window manager the overlay is on top, so clicks at these points reach it.
SETTINGS_BUTTON = (95, 156)
TAB_CENTRES = {"General": (35, 86), "My power": (102, 86), "Advanced": (176, 86),
               "My account": (251, 86)}
HIDE_AREA = (298, 9)
# The statistics reply waits until the test has seen the main window's own figure, but at most
# this long: the program gives up on a request after 7 s.
STATS_HOLD = 5

# Every process the run starts, ended by stop_children at the end of the run.
children = []
failures = []


def log(text):
    print(text, flush=True)


def check(condition, what, seen=None):
    text = what if condition or seen is None else "%s (saw: %s)" % (what, seen)
    log(("ok    " if condition else "FAIL  ") + text)
    if not condition:
        failures.append(text)
    return condition


def spawn(args, **kwargs):
    process = subprocess.Popen(args, **kwargs)
    children.append(process)
    return process


def end(process, limit):
    """Terminates the process, killed when it has not ended within the limit."""
    process.terminate()
    try:
        process.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def stop_children(limit, ends_itself=None):
    """Ends what the run started, newest first, by process id. `ends_itself(child)` may end a
    child its own way first; True when it has."""
    for child in reversed(children):
        if child.poll() is not None:
            continue
        if ends_itself is None or not ends_itself(child):
            end(child, limit)


def run(main, stop):
    """Runs main; an exception is one more failure. Then stop() ends what the run started."""
    try:
        main()
    except Exception as error:  # report, then clean up
        failures.append("error: %r" % error)
        log("FAIL  error: %r" % error)
    finally:
        stop()


def finish():
    """The last line, and the exit code: 1 when a check failed."""
    if failures:
        log("%d check(s) failed" % len(failures))
        sys.exit(1)
    log("all checks passed")


# --- the community server ----------------------------------------------------------------------

class CommunityServer(http.server.ThreadingHTTPServer):
    """Answers the sign-in with `login_reply` and the statistics with `stats_reply`, the latter
    held until release_stats is set, at most `stats_hold` seconds. Every request is kept in
    `requests` as (method, path, body)."""
    daemon_threads = True

    def __init__(self, login_reply, stats_reply, stats_hold=STATS_HOLD):
        super().__init__(("127.0.0.1", 0), CommunityHandler)
        self.login_reply = login_reply.encode()
        self.stats_reply = stats_reply.encode()
        self.stats_hold = stats_hold
        self.requests = []
        self.release_stats = threading.Event()

    def start(self):
        threading.Thread(target=self.serve_forever, daemon=True).start()
        return self

    def handle_error(self, request, client_address):
        # A program that is closed or killed leaves its request unanswered; nothing to report.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)

    def paths(self):
        return [path for _, path, _ in self.requests]

    def logins(self):
        return [path for path in self.paths() if path.startswith("/client/clientLogin")]


class CommunityHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        self.server.requests.append((self.command, self.path, body))
        if self.path.startswith("/client/clientLogin"):
            reply = self.server.login_reply
        elif self.path.startswith("/client/clientStats"):
            self.server.release_stats.wait(self.server.stats_hold)
            reply = self.server.stats_reply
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


def wait_until(condition, limit, step=0.25):
    deadline = time.monotonic() + limit
    value = condition()
    while not value and time.monotonic() < deadline:
        time.sleep(step)
        value = condition()
    return value


# --- the display ------------------------------------------------------------------------------

def start_display():
    """Xvfb on a free display, set as $DISPLAY, and trayer on it as the system tray; the
    display's name."""
    read_end, write_end = os.pipe()
    xvfb = spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                  "-nolisten", "tcp"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number or xvfb.poll() is not None:
        raise RuntimeError("Xvfb did not start")
    os.environ["DISPLAY"] = ":" + number
    spawn(["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
           "--width", "120", "--height", "24", "--SetDockType", "true"],
          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not xdotool("search", "--sync", "--class", "trayer", timeout=60):
        raise RuntimeError("trayer did not start")
    return os.environ["DISPLAY"]


def xdotool(*args, timeout=30):
    try:
        result = subprocess.run(["xdotool", *args], capture_output=True, text=True,
                                timeout=timeout)
    except subprocess.TimeoutExpired:
        return []
    return result.stdout.split()


def visible_windows(title):
    return xdotool("search", "--onlyvisible", "--name", title)


def geometry(window):
    values = {}
    for line in subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                               capture_output=True, text=True).stdout.splitlines():
        key, _, value = line.partition("=")
        values[key] = int(value) if value.isdigit() else value
    return values


# --- the main window ----------------------------------------------------------------------------

def figure_change(extent, server, limit):
    """The extent of the main window's kWh figure (extent() while it is drawn, else None) before
    the server's statistics reply is let through, and once it has changed, or at the limit."""
    before = wait_until(extent, 30)
    server.release_stats.set()

    def changed():
        now = extent()
        return now if now != before else None

    return before, wait_until(changed, limit) or before


def grew_left(before, after):
    # "0.0000" first, then the server's figure for this PC, right-aligned: it grows to the left.
    return bool(before and after and after[0] < before[0] - 10 and after[1] == before[1])
