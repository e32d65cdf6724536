#!/usr/bin/env python3
"""The Windows program, Solvane2.exe, as a user runs it under Wine: a fresh Wine prefix with its
own home folder in a temporary folder, Xvfb with trayer as the system tray, a community server
on 127.0.0.1, and the power schemes kept by the run's own powrprof.dll in the prefix (read back
with tests/wine/power_state.py). Run by scripts/windows-wine-check.sh:

    wine_program.py PROGRAM_DIR RUN_DIR POWER_TOOLS_DIR STORE_KEY_HEX SET_ACTIVE_SCHEME_EXE

PROGRAM_DIR holds Solvane2.exe as deployed, with the run's powrprof.dll beside it; RUN_DIR gets
the screenshots and the logs; SET_ACTIVE_SCHEME_EXE, beside a copy of that powrprof.dll, is how
the run's user picks a power plan. Every check prints "ok" or "FAIL" with what it saw; the exit
code is 1 when one failed."""

import base64
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

# No bytecode caches in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_tools  # noqa: E402
from e2e_harness import (BALANCED, HIDE_AREA, MAIN_SIZE, MAIN_TITLE,  # noqa: E402
                         SETTINGS_BUTTON, SETTINGS_TITLE, TAB_CENTRES, CommunityServer, check,
                         failures, figure_change, finish, geometry, grew_left, log, run, spawn,
                         start_display, stop_children, visible_windows, wait_until, xdotool)

PROGRAM_DIR, RUN_DIR, POWER_TOOLS, STORE_KEY_HEX, SET_ACTIVE_SCHEME = sys.argv[1:6]
PROGRAM = os.path.join(PROGRAM_DIR, "Solvane2.exe")

SPLASH_TITLE = "^Solvane2$"
PROGRAM_SCHEME = "Solvane"
# The plan the user picks before the killed run: not Balanced, which a run that finds its own
# scheme left active falls back to when it remembers none.
HIGH_PERFORMANCE = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c"
# The account of the sign-in, and the figures the test server gives back.
USER = "wineuser"
PASSWORD = "Wine-s3cret"
CLIENT_ID = "7"
STATS_REPLY = "12.5,3,2,1234.5678"
DEFAULT_USER = "solvane"
# Where the account page's controls are, from the settings window's top-left corner.
USER_FIELD = (180, 230)
PASSWORD_FIELD = (180, 258)
SIGN_IN_BUTTON = (285, 258)
LOG_OUT_BUTTON = (316, 353)
# Limits of the waits; each ends as soon as the program has done its part. Under Wine a start
# takes some seconds (the start-up's own wait is 2 s) and an exit without a window manager
# 2-4 s.
WINDOW_LIMIT = 90
EXIT_LIMIT = 60
# A second copy that does not end within this time has started for good.
SECOND_COPY_LIMIT = 20

started = time.monotonic()


# --- the machine: a temporary folder with HOME and the Wine prefix -----------------------------

TEMP = tempfile.mkdtemp(prefix="solvane2-wine-")
HOME = os.path.join(TEMP, "home")
PREFIX = os.path.join(TEMP, "prefix")
os.makedirs(HOME)
ENV = dict(os.environ)
for name in list(ENV):
    if name.startswith("XDG_") or name.startswith("WINE"):
        del ENV[name]
ENV.update({
    "HOME": HOME,
    "WINEPREFIX": PREFIX,
    "WINEARCH": "win64",
    # Our powrprof.dll beside the program, not Wine's; no Mono or Gecko installer at the start.
    "WINEDLLOVERRIDES": "powrprof=n;mscoree,mshtml=",
    "WINEDEBUG": "fixme-all",
    "LC_ALL": "C.UTF-8",
})


def wine(*args):
    """Runs a Wine tool (reg, wineboot) to its end; its exit code. Its output goes to a file:
    the processes that Wine starts for the prefix would hold a pipe open."""
    with open(os.path.join(RUN_DIR, "wine-tools.log"), "a") as output:
        output.write("$ wine %s\n" % " ".join(args))
        output.flush()
        return subprocess.run(["wine", *args], env=ENV, stdout=output, stderr=subprocess.STDOUT,
                              timeout=120).returncode


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def user_folder():
    users = os.path.join(PREFIX, "drive_c", "users")
    names = [n for n in os.listdir(users) if n != "Public"] if os.path.isdir(users) else []
    return os.path.join(users, names[0]) if len(names) == 1 else None


def settings_file():
    folder = user_folder()
    return os.path.join(folder, ".Solvane", "userData.dat") if folder else None


# --- power schemes, from the powrprof.dll's state in the prefix --------------------------------

sys.path.insert(0, os.path.abspath(POWER_TOOLS))
import power_state  # noqa: E402


def power():
    """(active GUID, {GUID: name}) of the prefix's power schemes; (None, {}) before there are
    any (the double keeps none until its first call)."""
    state = power_state.read_state(PREFIX)
    if state is None:
        return None, {}
    return state["active"], {s["guid"]: s["name"] for s in state["schemes"]}


def describe(state):
    active, names = state
    return "active %s (%s); schemes: %s" % (active, names.get(active, "no such scheme"),
                                            ", ".join(sorted(names.values())))


def pick_scheme(scheme):
    """The user makes `scheme` active while no copy of the program runs, as in Power Options:
    through PowerSetActiveScheme of the run's powrprof.dll."""
    code = wine(SET_ACTIVE_SCHEME, scheme)
    state = power()
    check(code == 0 and state[0] == scheme and PROGRAM_SCHEME not in state[1].values(),
          "the user makes %s active between runs" % state[1].get(scheme, scheme),
          "set_active_scheme.exe ended with code %d (its output in wine-tools.log); %s"
          % (code, describe(state)))


# --- the settings store: the registry values, enciphered as the program does ------------------

def cipher(data, decipher):
    args = ["openssl", "enc", "-aes-192-cbc", "-nopad", "-K", STORE_KEY_HEX,
            "-iv", "0" * 32] + (["-d"] if decipher else [])
    return subprocess.run(args, input=data, capture_output=True, check=True).stdout


def encipher_text(text):
    plain = text.encode("latin-1")
    plain += b"\0" * (-len(plain) % 16)
    return cipher(plain, False).decode("latin-1")


def decipher_text(stored):
    data = stored.encode("latin-1")
    data += b"\0" * (-len(data) % 16)
    return cipher(data, True).split(b"\0")[0].decode("latin-1") if data else ""


def decipher_value(stored):
    """A value of the store deciphered; None when it holds a character that no cipher byte
    gives."""
    return decipher_text(stored) if all(ord(c) < 256 for c in stored) else None


def store_server(host, port):
    """Writes "server" and "port" as the program reads them. Qt's registry backend reads a text
    kept as REG_BINARY "@String(...)" (how it writes one that holds a NUL) whatever it holds."""
    lines = ["Windows Registry Editor Version 5.00", "",
             "[HKEY_CURRENT_USER\\Software\\Solvane 2.0\\Settings]"]
    for name, text in (("server", host), ("port", str(port))):
        value = ("@String(" + encipher_text(text) + ")").encode("utf-16-le")
        lines.append('"%s"=hex:%s' % (name, ",".join("%02x" % b for b in value)))
    path = os.path.join(TEMP, "server.reg")
    with open(path, "w", encoding="utf-16") as f:
        f.write("\r\n".join(lines) + "\r\n")
    return wine("reg", "import", windows_path(path)) == 0


def read_store():
    """The values of HKCU\\Software\\Solvane 2.0\\Settings as text, from reg export."""
    path = os.path.join(TEMP, "store.reg")
    if os.path.exists(path):
        os.remove(path)
    code = wine("reg", "export", "HKCU\\Software\\Solvane 2.0\\Settings", windows_path(path), "/y")
    if code != 0 or not os.path.exists(path):
        return None
    with open(path, encoding="utf-16", newline="") as f:
        text = f.read()
    values = {}
    # Continued hex lines end in a backslash.
    text = text.replace("\\\r\n  ", "")
    # Lines end in CR LF; a value may hold any other control character (splitlines would break
    # at some of them).
    for line in text.split("\r\n"):
        if not line.startswith('"'):
            continue
        name, _, value = line[1:].partition('"=')
        if value.startswith('"') and value.endswith('"'):
            values[name] = unescape_reg(value[1:-1])
        elif value.startswith("hex:"):
            data = bytes(int(b, 16) for b in value[4:].split(",") if b)
            values[name] = qt_string(data.decode("utf-16-le"))
        else:
            values[name] = value
    return values


def unescape_reg(text):
    out, i = [], 0
    escapes = {"\\": "\\", '"': '"', "n": "\n", "r": "\r", "0": "\0"}
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text) and text[i + 1] in escapes:
            out.append(escapes[text[i + 1]])
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def qt_string(text):
    if text.startswith("@String(") and text.endswith(")"):
        return text[8:-1]
    return text


# --- what the program sent the community server ------------------------------------------------

def query(path):
    _, _, text = path.partition("?")
    return dict(part.partition("=")[::2] for part in text.split("&") if part)


# --- the display ------------------------------------------------------------------------------

def click(x, y, button=1):
    # Wine reads a press and its release some time apart as one click of the tray.
    xdotool("mousemove", str(x), str(y), "sleep", "0.2", "mousedown", str(button), "sleep",
            "0.15", "mouseup", str(button))


def click_in(window, point):
    g = geometry(window)
    click(g["X"] + point[0], g["Y"] + point[1])


def steady_grab(area, path=None, unlike=None, limit=30):
    """The area once it differs from `unlike` and two grabs 0.3 s apart agree: the program has
    drawn what the last action asked for. After the limit, the last grab. Saved to path."""
    deadline = time.monotonic() + limit
    last = x11_tools.grab(None, area)
    while time.monotonic() < deadline:
        time.sleep(0.3)
        current = x11_tools.grab(None, area)
        if current == last and current != unlike:
            break
        last = current
    return x11_tools.grab(path, area)


def power_text_extent(window):
    """The first and last column of the yellow kWh figure of the main window (its row,
    resSavedPower, is right-aligned), or None."""
    x, y, _, _ = window_area(window)
    width, height = 54, 23
    rgb = x11_tools.grab(None, (x + 8, y + 114, width, height))
    columns = [c for c in range(width) if any(
        r > 110 and g > 110 and b * 2 < r
        for r, g, b in (rgb[(row * width + c) * 3:(row * width + c) * 3 + 3]
                        for row in range(height)))]
    return (columns[0], columns[-1]) if columns else None


def window_area(window):
    g = geometry(window)
    return (g["X"], g["Y"], g["WIDTH"], g["HEIGHT"])


def screenshot(name, area=None):
    path = os.path.join(RUN_DIR, name)
    steady_grab(area, path)
    return path


def tray_icons():
    """The centres of the icons docked in trayer, left to right (Wine's explorer.exe embeds
    them in trayer's panel)."""
    panels = xdotool("search", "--classname", "^panel$")
    centres = []
    for panel in panels:
        out = subprocess.run(["xwininfo", "-tree", "-id", panel], capture_output=True,
                             text=True).stdout
        for line in out.splitlines():
            # '0x600008 (has no name): ("explorer.exe" "explorer.exe")  20x22+0+0  +1003+745'
            if '("explorer.exe" "explorer.exe")' not in line:
                continue
            size, absolute = line.split()[-2:]
            width, height = (int(v) for v in size.split("+")[0].split("x"))
            x, y = (int(v) for v in absolute.lstrip("+").split("+")[:2])
            if width > 1 and height > 1:
                centres.append((x + width // 2, y + height // 2))
    return sorted(centres)


# --- the program --------------------------------------------------------------------------------

runs = 0


def start_program():
    global runs
    runs += 1
    output = open(os.path.join(RUN_DIR, "program-%d.log" % runs), "w")
    process = spawn(["wine", PROGRAM], cwd=PROGRAM_DIR, env=ENV, stdout=output,
                    stderr=subprocess.STDOUT)
    process.log_name = output.name
    return process


def wait_for_main_window(process, known=()):
    """A main window of the program other than `known` once it shows; None when the program
    ends first or takes longer than WINDOW_LIMIT (then it is ended)."""
    deadline = time.monotonic() + WINDOW_LIMIT
    while time.monotonic() < deadline:
        ids = [w for w in visible_windows(MAIN_TITLE) if w not in known]
        # The start-up ends when the splash screen closes, once the main window is drawn; until
        # then the program takes no click of the tray.
        if ids and not [w for w in visible_windows(SPLASH_TITLE) if w not in known]:
            return ids[0]
        code = process.poll()
        if code is not None:
            log("      the program ended with code %d before it showed its main window (its"
                " output: %s)" % (code, process.log_name))
            return None
        time.sleep(0.25)
    log("      no main window (or a splash screen still shown) within %d s; its output: %s"
        % (WINDOW_LIMIT, process.log_name))
    kill(process)
    return None


def wait_exit(process, limit=EXIT_LIMIT):
    try:
        return process.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        return None


def kill(process):
    if process.poll() is None:
        process.kill()
        process.wait()


def exit_from_tray():
    """The tray menu's last entry, "Exit Solvane 2"; False when no icon offered the menu. An
    icon left by a killed copy stays docked until Wine finds its window gone, so each icon is
    tried, the newest (rightmost) first."""
    icons = tray_icons()
    if not icons:
        log("      no tray icon is docked in trayer")
        return False
    for icon in reversed(icons):
        before = set(xdotool("search", "--onlyvisible", "--classname", "solvane2.exe"))
        click(*icon, button=3)

        def menu():
            for window in xdotool("search", "--onlyvisible", "--classname", "solvane2.exe"):
                if window not in before and geometry(window).get("HEIGHT", 0) < 200:
                    return window
            return None

        window = wait_until(menu, 10)
        if not window:
            log("      no tray menu showed after a right click on the icon at %s" % (icon,))
            continue
        x, y, width, height = window_area(window)
        # The pointer on the first entry: the tray's tooltip goes, the entry shows selected.
        xdotool("mousemove", str(x + width // 2), str(y + 12))
        time.sleep(0.5)
        screenshot("windows-tray-menu.png", (x, y, width, height))
        # Three entries and a separator; the last entry, the exit, fills the bottom sixth.
        click(x + width // 2, y + height - height // 6)
        return True
    return False


def settings_window():
    """The settings window: of the windows of its title (its tab pages stand in an overlay
    window of their own), the largest."""
    windows = visible_windows(SETTINGS_TITLE)
    if not windows:
        return None
    return max(windows, key=lambda w: window_area(w)[2] * window_area(w)[3])


def use_settings_window(main_window, server):
    click_in(main_window, SETTINGS_BUTTON)
    settings = wait_until(settings_window, 30)
    if not check(settings is not None, "the Settings button opens the settings window"):
        return
    area = window_area(settings)
    shown = None
    pages = set()
    # The start-up upload has signed the default account in: My account shows its figures.
    for tab, page in (("General", "general"), ("My power", "mypower"), ("Advanced", "advanced"),
                      ("My account", "myaccount-signedin")):
        x, y = TAB_CENTRES[tab]
        click(area[0] + x, area[1] + y)
        shown = steady_grab(area, os.path.join(RUN_DIR, "windows-settings-%s.png" % page),
                            unlike=shown)
        pages.add(shown)
    check(len(pages) == 4, "the four tabs show four different pages",
          "%d different" % len(pages))
    click(area[0] + LOG_OUT_BUTTON[0], area[1] + LOG_OUT_BUTTON[1])
    shown = steady_grab(area, os.path.join(RUN_DIR, "windows-settings-myaccount.png"),
                        unlike=shown)

    # The sign-in of another account: the user name and the password typed, then Sign in.
    before = len(server.logins())
    for point, text in ((USER_FIELD, USER), (PASSWORD_FIELD, PASSWORD)):
        click(area[0] + point[0], area[1] + point[1])
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "30", text)
        xdotool("key", "Tab")
    click(area[0] + SIGN_IN_BUTTON[0], area[1] + SIGN_IN_BUTTON[1])
    logins = wait_until(lambda: server.logins()[before:], 30)
    sent = query(logins[-1]) if logins else {}
    digest = hashlib.md5(PASSWORD.encode("latin-1")).hexdigest()
    check(sent.get("username") == USER and sent.get("password") == digest,
          "the sign-in sends the user name and the MD5 digest of the password (%s)" % digest,
          logins[-1] if logins else "no login request")
    wait_until(lambda: any(p.startswith("/client/clientStats") for p in server.paths()[-2:]),
               15)
    steady_grab(area, os.path.join(RUN_DIR, "windows-settings-myaccount-signedin.png"),
                unlike=shown)

    click(area[0] + HIDE_AREA[0], area[1] + HIDE_AREA[1])
    check(wait_until(lambda: main_window in visible_windows(MAIN_TITLE)
                     and not visible_windows(SETTINGS_TITLE), 15),
          "the settings window's hide image goes back to the main window")


def second_copy(first_window, scheme):
    """A second copy ends at once with code 0, shows nothing, and leaves the first copy's
    scheme active."""
    watch = x11_tools.MapWatch()
    begun = time.monotonic()
    second = start_program()
    code = wait_exit(second, SECOND_COPY_LIMIT)
    took = time.monotonic() - begun
    if code is None:
        # It started for good: its own exit (by its main window's close) shows what it does
        # to the first copy's scheme.
        window = wait_for_main_window(second, known=(first_window,))
        maps = watch.stop()
        check(False, "a second copy ends at once",
              "still running after %d s; it showed %s" % (took, maps))
        if window:
            x11_tools.close_window(window)
        code = wait_exit(second)
        kill(second)
        log("      the second copy, closed, ended with code %s" % code)
    else:
        maps = watch.stop()
        check(code == 0, "a second copy ends at once with code 0 (%.1f s)" % took,
              "code %d" % code)
        check(not maps, "a second copy opens no window", maps)
    state = power()
    check(state[0] == scheme and state[1].get(scheme) == PROGRAM_SCHEME,
          "the first copy's scheme stays active after the second copy", describe(state))
    check(visible_windows(MAIN_TITLE) == [first_window], "the first copy's main window still shows",
          visible_windows(MAIN_TITLE))


def users_scheme_back(when, user_scheme):
    state = power()
    check(state[0] == user_scheme and PROGRAM_SCHEME not in state[1].values(),
          "%s: the user's scheme is active again and no scheme is named %s"
          % (when, PROGRAM_SCHEME), describe(state))


def check_store(port):
    values = read_store()
    if not check(values is not None, "the registry holds HKCU\\Software\\Solvane 2.0\\Settings"):
        return
    expected = {"server": "127.0.0.1", "port": str(port), "identifier": CLIENT_ID}
    for name, plain in expected.items():
        stored = values.get(name)
        if stored is None:
            check(False, 'the settings store holds "%s"' % name, "values: %s" % sorted(values))
            continue
        readable = decipher_value(stored)
        check(stored != plain and readable == plain,
              'the settings store holds "%s" enciphered (%r)' % (name, plain),
              "stored %r, deciphered %r" % (stored, readable))


def check_remembered_scheme(scheme):
    """The store's "userScheme", enciphered, deciphers to `scheme`'s GUID, in either form that
    the program reads back (with braces or without, in either case)."""
    values = read_store() or {}
    stored = values.get("userScheme")
    readable = decipher_value(stored) if stored is not None else None
    remembered = (readable or "").lower()
    if remembered.startswith("{") and remembered.endswith("}"):
        remembered = remembered[1:-1]
    check(stored is not None and stored != readable and remembered == scheme,
          'the settings store remembers the user\'s scheme in "userScheme", enciphered (%s)'
          % scheme, "stored %r, deciphered %r" % (stored, readable) if stored is not None
          else "no userScheme; values: %s" % sorted(values))


def check_settings_file():
    path = settings_file()
    if not check(path and os.path.isfile(path), "userData.dat is in the user's .Solvane folder",
                 "no %s" % path):
        return None
    with open(path, "rb") as f:
        root = ET.fromstring(base64.b64decode(f.read().strip()))
    account = root.find("myaccount")
    protected = account.get("protectedpassword") if account is not None else None
    check(account is not None and account.get("user") == USER and protected
          and PASSWORD not in base64.b64decode(protected).decode("latin-1"),
          "the settings file holds the account, its password protected",
          ET.tostring(account).decode() if account is not None else "no myaccount section")
    return root


# --- the run ------------------------------------------------------------------------------------

def main():
    server = CommunityServer(CLIENT_ID, STATS_REPLY).start()
    ENV["DISPLAY"] = start_display()
    # Wine's server of the prefix, started here so that it has a known process id; Wine's own
    # processes of the prefix (services, the desktop with the tray) are its clients.
    os.makedirs(PREFIX)
    spawn(["wineserver", "--foreground", "--persistent"], env=ENV)
    begun = time.monotonic()
    boot = wine("wineboot", "--init")
    if not check(boot == 0 and user_folder() is not None,
                 "a fresh Wine prefix (%.0f s)" % (time.monotonic() - begun),
                 "wineboot --init ended with code %d; its output in %s"
                 % (boot, os.path.join(RUN_DIR, "wine-tools.log"))):
        return
    check(store_server("127.0.0.1", server.server_address[1]),
          "the community server of the test is set in the settings store")
    # No state yet: the double starts as a fresh machine does, on Balanced.
    user_scheme = power()[0] or BALANCED
    log("      the user's scheme: %s" % user_scheme)

    # The first run: the main window, the second copy, the settings window with a sign-in,
    # and the tray's Exit.
    program = start_program()
    window = wait_for_main_window(program)
    if check(window is not None, "the main window shows"):
        g = geometry(window)
        check((g.get("WIDTH"), g.get("HEIGHT")) == MAIN_SIZE,
              "the main window is %d x %d" % MAIN_SIZE,
              "%s x %s" % (g.get("WIDTH"), g.get("HEIGHT")))
        before, after = figure_change(lambda: power_text_extent(window), server, 30)
        check(grew_left(before, after),
              "the kWh figure changes to the server's value, right-aligned",
              "%s -> %s" % (before, after))
        screenshot("windows-main.png", window_area(window))
        state = power()
        scheme = state[0]
        check(state[1].get(scheme) == PROGRAM_SCHEME,
              "the program's scheme is active while it runs", describe(state))
        logins = wait_until(server.logins, 30)
        digest = hashlib.md5(b"").hexdigest()
        check(logins and query(logins[0]).get("username") == DEFAULT_USER
              and query(logins[0]).get("password") == digest,
              "the start-up upload signs the default account in at the server in the store",
              logins or "no login request")
        second_copy(window, scheme)
        use_settings_window(window, server)
        screenshot("windows-screen.png")
        check(exit_from_tray(), 'the tray menu offers "Exit Solvane 2"')
        code = wait_exit(program)
        check(code == 0, "the tray's Exit ends the program with code 0", code)
        kill(program)
        users_scheme_back("after the tray's Exit", user_scheme)
        check_store(server.server_address[1])
        check_settings_file()

    # A restart: the start-up upload sends the same digest, so the password protected with
    # CryptProtectData reads back; then the system's close of the main window.
    before = len(server.logins())
    program = start_program()
    window = wait_for_main_window(program)
    if check(window is not None, "the restart shows the main window"):
        logins = wait_until(lambda: server.logins()[before:], 30)
        sent = query(logins[0]) if logins else {}
        digest = hashlib.md5(PASSWORD.encode("latin-1")).hexdigest()
        check(sent.get("username") == USER and sent.get("password") == digest
              and sent.get("clientId") == CLIENT_ID,
              "after a restart the upload sends the same password digest and the identifier",
              logins or "no login request")
        x11_tools.close_window(window)
        code = wait_exit(program)
        check(code == 0, "the system's close of the main window ends the program with code 0",
              code)
        kill(program)
        users_scheme_back("after the system's close", user_scheme)

    # The user's plan from here on is High performance; the run to be killed starts with it.
    user_scheme = HIGH_PERFORMANCE
    pick_scheme(user_scheme)

    # kill -9 leaves the program's scheme active; the next run's Exit brings the user's back,
    # the one that the killed run remembered in the store.
    program = start_program()
    window = wait_for_main_window(program)
    if check(window is not None, "the run to be killed shows the main window"):
        kill(program)
        state = power()
        check(state[1].get(state[0]) == PROGRAM_SCHEME,
              "after kill -9 the program's scheme is still active", describe(state))
        check_remembered_scheme(user_scheme)
        program = start_program()
        window = wait_for_main_window(program)
        if check(window is not None, "the run after kill -9 shows the main window"):
            check(exit_from_tray(), 'the tray menu offers "Exit Solvane 2" after kill -9')
            code = wait_exit(program)
            check(code == 0, "the run after kill -9 ends with code 0 at the tray's Exit", code)
            kill(program)
            users_scheme_back("after kill -9, a start and the tray's Exit", user_scheme)

    # The end of the session.
    program = start_program()
    window = wait_for_main_window(program)
    if check(window is not None, "the run to see the session end shows the main window"):
        ending = wine("wineboot", "--end-session")
        code = wait_exit(program)
        check(code == 0, "the session end ends the program with code 0",
              "%s (wineboot --end-session: %d)" % (code, ending))
        kill(program)
        users_scheme_back("after the session end", user_scheme)


def end_wineserver(child):
    """Wine's server of the prefix ends by its own --kill, which takes Wine's own processes of
    the prefix with it; True when it has ended."""
    if child.args[0] != "wineserver":
        return False
    subprocess.run(["wineserver", "--kill"], env=ENV, timeout=30)
    try:
        child.wait(timeout=15)
        return True
    except subprocess.TimeoutExpired:
        return False


if __name__ == "__main__":
    # The program's copies end first, then Wine's server of the prefix, trayer, Xvfb.
    run(main, lambda: stop_children(10, end_wineserver))
    log("      the run took %.0f s; screenshots and logs in %s" % (time.monotonic() - started,
                                                                   RUN_DIR))
    if failures:
        log("      the Wine prefix stays for a look: %s" % PREFIX)
    else:
        shutil.rmtree(TEMP, ignore_errors=True)
    finish()
