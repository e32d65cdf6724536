"""What the Wine run needs of X11 beyond xdotool, through libX11 itself, so that it needs no build
of the Linux tree: the close that a window manager sends (WM_DELETE_WINDOW), screenshots as PNG
files, and a watch of the windows mapped on the screen. The display is $DISPLAY."""

import ctypes
import struct
import threading
import zlib

_x11 = ctypes.CDLL("libX11.so.6")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong

_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XDefaultRootWindow.restype = Window
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = Atom
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XSelectInput.argtypes = [ctypes.c_void_p, Window, ctypes.c_long]
_x11.XPending.argtypes = [ctypes.c_void_p]
_x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
_x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
_x11.XGetImage.restype = ctypes.c_void_p
_x11.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XDestroyImage.argtypes = [ctypes.c_void_p]
_x11.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.c_char_p)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XSetErrorHandler.restype = ctypes.c_void_p
_x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
_x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]

# A window gone between its event and the look at its name is no error of the run.
_ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ERROR_HANDLER = _ErrorHandler(lambda display, event: 0)
_x11.XSetErrorHandler.argtypes = [_ErrorHandler]
_x11.XSetErrorHandler(_ERROR_HANDLER)

CLIENT_MESSAGE = 33
MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
Z_PIXMAP = 2


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _MapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", Window), ("window", Window),
                ("override_redirect", ctypes.c_int)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", _ClientMessage), ("map", _MapEvent),
                ("pad", ctypes.c_long * 24)]


class _Image(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                ("blue_mask", ctypes.c_ulong)]


def _open():
    display = _x11.XOpenDisplay(None)
    if not display:
        raise RuntimeError("no X display")
    return display


def _name(display, window):
    text = ctypes.c_char_p()
    if _x11.XFetchName(display, window, ctypes.byref(text)) and text.value is not None:
        name = text.value.decode("utf-8", "replace")
        _x11.XFree(text)
        return name
    return ""


def close_window(window):
    """Sends WM_DELETE_WINDOW to a window, as a window manager's close does."""
    display = _open()
    try:
        event = _Event()
        event.client.type = CLIENT_MESSAGE
        event.client.window = int(window)
        event.client.message_type = _x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = _x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.client.data[1] = 0  # CurrentTime
        sent = _x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
        _x11.XSync(display, 0)
        return bool(sent)
    finally:
        _x11.XCloseDisplay(display)


def _png(width, height, rgb):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    stride = width * 3
    rows = b"".join(b"\0" + rgb[y * stride:(y + 1) * stride] for y in range(height))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


def grab(path, area=None):
    """Saves the screen, or the area (x, y, width, height) of it, as a PNG file; returns the
    pixels (RGB bytes) so that two grabs can be compared."""
    display = _open()
    try:
        root = _x11.XDefaultRootWindow(display)
        if area is None:
            area = (0, 0, *screen_size(display))
        x, y, width, height = area
        pointer = _x11.XGetImage(display, root, x, y, width, height, 0xFFFFFFFF, Z_PIXMAP)
        if not pointer:
            raise RuntimeError("no image of the area %r" % (area,))
        image = _Image.from_address(pointer)
        if image.bits_per_pixel != 32 or image.blue_mask != 0xFF:
            _x11.XDestroyImage(pointer)
            raise RuntimeError("unexpected screen format (%d bits)" % image.bits_per_pixel)
        raw = ctypes.string_at(image.data, image.bytes_per_line * height)
        line = image.bytes_per_line
        _x11.XDestroyImage(pointer)
    finally:
        _x11.XCloseDisplay(display)
    # B, G, R, unused per pixel, least significant byte first.
    packed = b"".join(raw[r * line:r * line + width * 4] for r in range(height))
    rgb = bytearray(width * height * 3)
    rgb[0::3] = packed[2::4]
    rgb[1::3] = packed[1::4]
    rgb[2::3] = packed[0::4]
    if path:
        with open(path, "wb") as f:
            f.write(_png(width, height, bytes(rgb)))
    return bytes(rgb)


def screen_size(display=None):
    own = display is None
    display = display or _open()
    try:
        screen = _x11.XDefaultScreen(display)
        return (_x11.XDisplayWidth(display, screen), _x11.XDisplayHeight(display, screen))
    finally:
        if own:
            _x11.XCloseDisplay(display)



class MapWatch:
    """Records every top-level window mapped from start() to stop(), as (id, name)."""

    def __init__(self):
        self.maps = []
        self._display = _open()
        self._stop = threading.Event()
        root = _x11.XDefaultRootWindow(self._display)
        _x11.XSelectInput(self._display, root, SUBSTRUCTURE_NOTIFY_MASK)
        # Asked for before the caller starts anything: nothing mapped afterwards is missed.
        _x11.XSync(self._display, 0)
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        event = _Event()
        while True:
            while _x11.XPending(self._display):
                _x11.XNextEvent(self._display, ctypes.byref(event))
                if event.type == MAP_NOTIFY:
                    window = event.map.window
                    self.maps.append((hex(window), _name(self._display, window)))
            if self._stop.is_set():
                return
            self._stop.wait(0.05)

    def stop(self):
        # What the server did before the stop is reported too.
        self._stop.set()
        self._thread.join()
        _x11.XSync(self._display, 0)
        event = _Event()
        while _x11.XPending(self._display):
            _x11.XNextEvent(self._display, ctypes.byref(event))
            if event.type == MAP_NOTIFY:
                self.maps.append((hex(event.map.window), _name(self._display, event.map.window)))
        _x11.XCloseDisplay(self._display)
        return self.maps
