// Small tools for running the built program under Xvfb, where there is no window manager:
//   sv_x11 close WINDOW                  send WM_DELETE_WINDOW, as a window manager's close does
//   sv_x11 grab FILE.png [WINDOW|X,Y,W,H] save the screen, one window or a part of the screen
//   sv_x11 extent WINDOW X Y W H         print the first and last column of yellow text in a
//                                        rectangle of the window, or "none"
//   sv_x11 set-server HOST PORT          store the community server as the program reads it
//   sv_x11 wait-map TITLE SECONDS        print "ready", then the monotonic time in ms at which a
//                                        top-level window of that title is mapped
//   sv_x11 watch-maps                    print "ready", then the id and title of each top-level
//                                        window mapped, until standard input ends
//   sv_x11 running                       print the id of a process that keeps the program from
//                                        starting, as its own single-instance test finds it
#include "tests/support/StoredServer.h"

#include "SvBuildConfig.h"
#include "engine/win32/Win32IsRunningProcess.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSettings>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: sv_x11 close WINDOW | grab FILE [WINDOW|X,Y,W,H] | extent WINDOW X Y W H"
                 " | set-server HOST PORT | wait-map TITLE SECONDS | watch-maps | running\n");
    return 2;
}

int closeWindow(const char *id)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "sv_x11: no display\n");
        return 1;
    }
    const Window window = std::strtoul(id, nullptr, 0);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return sent ? 0 : 1;
}

QPixmap grab(const char *what)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (what && std::strchr(what, ',')) {
        const QList<QByteArray> part = QByteArray(what).split(',');
        if (part.size() == 4)
            return screen->grabWindow(0, part[0].toInt(), part[1].toInt(), part[2].toInt(),
                                      part[3].toInt());
    }
    return screen->grabWindow(what ? WId(std::strtoul(what, nullptr, 0)) : 0);
}

int extent(char **argv)
{
    const QImage image = grab(argv[0]).toImage();
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    int first = -1, last = -1;
    for (int column = x; column < x + w && column < image.width(); ++column) {
        for (int row = y; row < y + h && row < image.height(); ++row) {
            const QColor c = image.pixelColor(column, row);
            if (c.red() > 110 && c.green() > 110 && c.blue() * 2 < c.red()) {
                if (first < 0)
                    first = column;
                last = column;
                break;
            }
        }
    }
    if (first < 0)
        std::puts("none");
    else
        std::printf("%d %d\n", first, last);
    return 0;
}

int setServer(const char *host, const char *port)
{
    storeServer(QString::fromLatin1(host), std::atoi(port));
    // Read back: a store that could not be written fails the command.
    return QSettings(QStringLiteral("Solvane 2.0"), QStringLiteral("Settings"))
                   .contains(QStringLiteral("server"))
               ? 0
               : 1;
}

QByteArray windowName(Display *display, Window window)
{
    QByteArray name;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, AnyPropertyType, &type,
                           &format, &items, &after, &data) == Success &&
        data) {
        name = QByteArray(reinterpret_cast<const char *>(data), int(items));
        XFree(data);
    }
    if (name.isEmpty()) {
        char *plain = nullptr;
        if (XFetchName(display, window, &plain) && plain) {
            name = plain;
            XFree(plain);
        }
    }
    return name;
}

double monotonicMs()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// Opens the display and asks for the root window's map events; says "ready" once they are
// asked for, so the caller starts the program only then.
Display *openMapWatcher()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "sv_x11: no display\n");
        return nullptr;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    std::puts("ready");
    std::fflush(stdout);
    return display;
}

int waitMap(const char *title, const char *seconds)
{
    Display *display = openMapWatcher();
    if (!display)
        return 1;
    const double deadline = monotonicMs() + std::atof(seconds) * 1000.0;
    pollfd fd = {ConnectionNumber(display), POLLIN, 0};
    while (monotonicMs() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && windowName(display, event.xmap.window) == title) {
                std::printf("%.3f\n", monotonicMs());
                XCloseDisplay(display);
                return 0;
            }
        }
        poll(&fd, 1, 50);
    }
    XCloseDisplay(display);
    std::puts("timeout");
    return 1;
}

int watchMaps()
{
    Display *display = openMapWatcher();
    if (!display)
        return 1;
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    bool inputOpen = true;
    while (inputOpen) {
        poll(fds, 2, -1);
        if (fds[1].revents) {
            char buffer[64];
            inputOpen = ::read(STDIN_FILENO, buffer, sizeof buffer) > 0;
            // What the server did before the caller said stop is reported too.
            XSync(display, False);
        }
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify) {
                std::printf("0x%lx %s\n", event.xmap.window,
                            windowName(display, event.xmap.window).constData());
                std::fflush(stdout);
            }
        }
    }
    XCloseDisplay(display);
    return 0;
}

int runningCopy()
{
    Win32IsRunningProcess processTest;
    DWORD processId = 0;
    if (!processTest.isRunning(SV_MODULE_NAME, &processId))
        return 1;
    std::printf("%u\n", processId);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    const QByteArray command = argv[1];
    if (command == "close" && argc == 3)
        return closeWindow(argv[2]);
    if (command == "running" && argc == 2)
        return runningCopy();
    if (command == "watch-maps" && argc == 2)
        return watchMaps();
    if (command == "wait-map" && argc == 4)
        return waitMap(argv[2], argv[3]);
    if (command == "set-server" && argc == 4)
        return setServer(argv[2], argv[3]);
    if ((command == "grab" && (argc == 3 || argc == 4)) || (command == "extent" && argc == 7)) {
        QGuiApplication app(argc, argv);
        if (command == "extent")
            return extent(argv + 2);
        return grab(argc == 4 ? argv[3] : nullptr).save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    return usage();
}
