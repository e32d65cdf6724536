/*
 * Qt tests for the simulated display, monitor, device-context, drive, sleep and CPUID calls, and
 * for the host readers that scan files in a directory tree. The simulated calls draw on state set
 * through sim:: setters, such as display device names, monitor sizes in millimetres, drives with a
 * power flag and a CPU brand. They are checked both for their results and for how many device
 * contexts or drive handles stay open afterwards. collect is the EnumDisplayMonitors callback; it
 * records each monitor, context and measured size into a Seen passed through LPARAM. The host
 * readers are called directly on files written into a QTemporaryDir.
 */
#include "winapi/HostHardware.h"
#include "winapi/sim.h"
#include "winapi/win32.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Registers the monitor list type so it can be used as a QTest data column.
Q_DECLARE_METATYPE(std::vector<sim::MonitorMm>)

namespace {

// What one EnumDisplayMonitors run reported, one entry per callback in call order.
struct Seen
{
    std::vector<HMONITOR> monitors;
    std::vector<HDC> dcs;
    std::vector<int> widths;
    std::vector<int> heights;
    // Number of callbacks after which collect asks to stop; -1 means it never asks.
    int stopAfter = -1;
};

BOOL CALLBACK collect(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM data)
{
    auto *seen = reinterpret_cast<Seen *>(data);
    seen->monitors.push_back(monitor);
    seen->dcs.push_back(dc);
    // Measures through the context the callback was given, which is null when the enumeration had
    // no context.
    seen->widths.push_back(GetDeviceCaps(dc, HORZSIZE));
    seen->heights.push_back(GetDeviceCaps(dc, VERTSIZE));
    // A null rect makes collect stop at once.
    if (!rect)
        return FALSE;
    // Keeps going while fewer than stopAfter callbacks are recorded. With stopAfter 2, the first
    // call (size 1) returns TRUE and the second (size 2) returns FALSE.
    return seen->stopAfter < 0 || static_cast<int>(seen->dcs.size()) < seen->stopAfter;
}

// An EDID base block with the given preferred-timing millimetres (0 x 0: a
// display descriptor there instead) and basic-block centimetres.
QByteArray edid(int wMm, int hMm, int wCm, int hCm)
{
    // Starts all zero, so any field not set below stays 0, including the timing block when both
    // millimetres are 0.
    QByteArray e(128, '\0');
    const char header[] = "\x00\xff\xff\xff\xff\xff\xff\x00";
    std::memcpy(e.data(), header, 8);
    // Bytes 21 and 22 take the basic-block centimetres; each is a single byte.
    e[21] = static_cast<char>(wCm);
    e[22] = static_cast<char>(hCm);
    if (wMm || hMm) {
        e[54] = 0x01; // pixel clock
        e[66] = static_cast<char>(wMm & 0xff);
        e[67] = static_cast<char>(hMm & 0xff);
        // The low 8 bits of each size go in bytes 66 and 67, and the upper 4 bits share byte 68.
        // For 1210 x 680 that gives 66 = 0xBA, 67 = 0xA8, 68 = (4 << 4) | 2 = 0x42.
        e[68] = static_cast<char>(((wMm >> 8) << 4) | (hMm >> 8));
    }
    return e;
}

void writeFile(const QString &path, const QByteArray &content)
{
    // Creates any missing parent directories, so fixture paths can be nested freely.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // On failure QVERIFY records it and returns from this helper only; the calling test goes on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QString deviceString(const DISPLAY_DEVICEW &d)
{
    return QString::fromWCharArray(d.DeviceString);
}

// A null text stands for a null pointer.
const wchar_t *wideOrNull(const QString &text, std::wstring &storage)
{
    storage = text.toStdWString();
    // The pointer points into storage, so the caller's string must outlive its use. A null QString
    // gives a null pointer, while an empty one still gives "".
    return text.isNull() ? nullptr : storage.c_str();
}

// Shared three-monitor list in millimetres. monitorInfo and createDC refer to its entries by
// index, with entry 0 as the primary.
const std::vector<sim::MonitorMm> threeMonitors = {{338, 270}, {376, 301}, {930, 523}};

} // namespace

class TestHardware : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { sim::enable(); }
    void cleanup() { sim::disable(); }

    void displayDevices()
    {
        sim::setDisplayDevices({"ATI Radeon X800 GTO", "NVIDIA GeForce 6600"});
        DISPLAY_DEVICEW d;
        std::memset(&d, 0, sizeof d);
        // cb must be the structure's size.
        QCOMPARE(EnumDisplayDevicesW(nullptr, 0, &d, 0), FALSE);
        d.cb = sizeof d;
        // Index 1 picks the second name, and device names are numbered from 1, so this gives
        // \\.\DISPLAY2.
        QCOMPARE(EnumDisplayDevicesW(nullptr, 1, &d, 0), TRUE);
        QCOMPARE(deviceString(d), QStringLiteral("NVIDIA GeForce 6600"));
        QCOMPARE(QString::fromWCharArray(d.DeviceName), QStringLiteral("\\\\.\\DISPLAY2"));
        QCOMPARE(d.cb, DWORD(sizeof d));
        // An index past the end of the list fails.
        QCOMPARE(EnumDisplayDevicesW(nullptr, 2, &d, 0), FALSE);

        sim::setDisplayDevices({QString(300, QLatin1Char('x'))});
        QCOMPARE(EnumDisplayDevicesW(nullptr, 0, &d, 0), TRUE);
        // A 300-character name is cut to 127 characters, which leaves room for the null in the
        // fixed DeviceString array.
        QCOMPARE(deviceString(d).size(), 127);

        sim::setDisplayDevices({});
        // With no devices, even index 0 fails.
        QCOMPARE(EnumDisplayDevicesW(nullptr, 0, &d, 0), FALSE);
    }

    void deviceContexts()
    {
        sim::setMonitors({{338, 270}, {376, 301}});
        HDC screen = GetDC(nullptr);
        QVERIFY(screen);
        // GetDC adds one to the simulation's count of open contexts.
        QCOMPARE(sim::openDeviceContexts(), 1);
        // The screen's context measures the primary monitor.
        QCOMPARE(GetDeviceCaps(screen, HORZSIZE), 338);
        QCOMPARE(GetDeviceCaps(screen, VERTSIZE), 270);
        QCOMPARE(GetDeviceCaps(screen, 8), 0);
        // GetDC's context is given back with ReleaseDC only.
        QCOMPARE(DeleteDC(screen), FALSE);
        QCOMPARE(sim::openDeviceContexts(), 1);
        QCOMPARE(ReleaseDC(nullptr, screen), 1);
        // A second release returns 0, and the count stays at zero.
        QCOMPARE(ReleaseDC(nullptr, screen), 0);
        QCOMPARE(sim::openDeviceContexts(), 0);
        // A released context measures 0.
        QCOMPARE(GetDeviceCaps(screen, HORZSIZE), 0);
    }

    void enumerateMonitors()
    {
        sim::setMonitors({{338, 270}, {376, 301}, {930, 523}});
        HDC screen = GetDC(nullptr);
        Seen seen;
        QCOMPARE(EnumDisplayMonitors(screen, nullptr, collect, reinterpret_cast<LPARAM>(&seen)),
                 TRUE);
        QCOMPARE(seen.monitors.size(), std::size_t(3));
        // Each callback gets the caller's own context.
        QCOMPARE(seen.dcs, (std::vector<HDC>{screen, screen, screen}));

        Seen stopped;
        // stopAfter 2 makes the second callback return FALSE. EnumDisplayMonitors still returns
        // TRUE when the callback asks to stop.
        stopped.stopAfter = 2;
        QCOMPARE(EnumDisplayMonitors(screen, nullptr, collect, reinterpret_cast<LPARAM>(&stopped)),
                 TRUE);
        QCOMPARE(stopped.dcs.size(), std::size_t(2));

        // Without a context the callback gets none either.
        Seen bare;
        QCOMPARE(EnumDisplayMonitors(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&bare)),
                 TRUE);
        QCOMPARE(bare.dcs, (std::vector<HDC>{nullptr, nullptr, nullptr}));
        ReleaseDC(nullptr, screen);

        // After ReleaseDC the old screen context is invalid, so the enumeration fails before any
        // callback.
        Seen released;
        QCOMPARE(EnumDisplayMonitors(screen, nullptr, collect, reinterpret_cast<LPARAM>(&released)),
                 FALSE);
        QVERIFY(released.dcs.empty());
    }

    void monitorContexts_data()
    {
        QTest::addColumn<std::vector<sim::MonitorMm>>("monitors");
        using M = std::vector<sim::MonitorMm>;
        QTest::newRow("no monitor") << M{};
        QTest::newRow("one") << M{{338, 270}};
        // The same pair is given in both orders, which shows the primary is the first entry and
        // not the larger monitor.
        QTest::newRow("27 inch primary, 13 inch second") << M{{598, 336}, {294, 165}};
        QTest::newRow("13 inch primary, 27 inch second") << M{{294, 165}, {598, 336}};
        QTest::newRow("three") << threeMonitors;
    }
    void monitorContexts()
    {
        QFETCH(std::vector<sim::MonitorMm>, monitors);
        sim::setMonitors(monitors);
        // Counts are checked relative to open, the number before this test opens anything.
        const int open = sim::openDeviceContexts();
        HDC screen = GetDC(nullptr);
        Seen seen;
        QCOMPARE(EnumDisplayMonitors(screen, nullptr, collect, reinterpret_cast<LPARAM>(&seen)),
                 TRUE);
        QCOMPARE(seen.monitors.size(), monitors.size());
        // The callback's context measures the primary, whichever monitor it is called for.
        const sim::MonitorMm primary = monitors.empty() ? sim::MonitorMm{0, 0} : monitors.front();
        QCOMPARE(seen.widths, std::vector<int>(monitors.size(), primary.width));
        QCOMPARE(seen.heights, std::vector<int>(monitors.size(), primary.height));

        for (std::size_t i = 0; i < monitors.size(); ++i) {
            // The monitor's own context, from its device name, measures that monitor.
            MONITORINFOEXW info;
            std::memset(&info, 0, sizeof info);
            info.cbSize = sizeof info;
            // szDevice gives the monitor's device name, which CreateDCW uses next to open a
            // context for that one monitor.
            QCOMPARE(GetMonitorInfoW(seen.monitors.at(i), &info), TRUE);
            HDC own = CreateDCW(L"DISPLAY", info.szDevice, nullptr, nullptr);
            QVERIFY(own);
            QCOMPARE(GetDeviceCaps(own, HORZSIZE), monitors.at(i).width);
            QCOMPARE(GetDeviceCaps(own, VERTSIZE), monitors.at(i).height);
            // open + 2: the screen context from GetDC plus this monitor's own.
            QCOMPARE(sim::openDeviceContexts(), open + 2);

            // Over it, the enumeration reaches that monitor alone.
            Seen mine;
            QCOMPARE(EnumDisplayMonitors(own, nullptr, collect, reinterpret_cast<LPARAM>(&mine)),
                     TRUE);
            QCOMPARE(mine.monitors, (std::vector<HMONITOR>{seen.monitors.at(i)}));
            QCOMPARE(mine.dcs, (std::vector<HDC>{own}));
            QCOMPARE(mine.widths, (std::vector<int>{monitors.at(i).width}));

            QCOMPARE(DeleteDC(own), TRUE);
            // DeleteDC brings the count back to open + 1, leaving only the screen context.
            QCOMPARE(sim::openDeviceContexts(), open + 1);
        }
        // The name after the last monitor's is nobody's.
        const std::wstring unknown =
            QStringLiteral("\\\\.\\DISPLAY%1").arg(monitors.size() + 1).toStdWString();
        // With three monitors the name is \\.\DISPLAY4, and with none it is \\.\DISPLAY1;
        // CreateDCW returns null for either.
        QCOMPARE(CreateDCW(L"DISPLAY", unknown.c_str(), nullptr, nullptr), HDC(nullptr));
        QCOMPARE(ReleaseDC(nullptr, screen), 1);
        QCOMPARE(sim::openDeviceContexts(), open);
    }

    void monitorInfo_data()
    {
        QTest::addColumn<int>("monitor");
        QTest::addColumn<int>("monitorsLeft");
        QTest::addColumn<DWORD>("size");
        QTest::addColumn<DWORD>("error");
        QTest::addColumn<QString>("name");
        QTest::addColumn<DWORD>("flags");
        const DWORD ex = sizeof(MONITORINFOEXW);
        const DWORD plain = sizeof(MONITORINFO);
        const DWORD primary = MONITORINFOF_PRIMARY;
        // monitor indexes the handles found while three monitors exist, and -1 means a null
        // handle. monitorsLeft then shrinks the list, so in "monitor gone" the third handle no
        // longer resolves.
        QTest::newRow("primary") << 0 << 3 << ex << DWORD(0) << "\\\\.\\DISPLAY1" << primary;
        QTest::newRow("second") << 1 << 3 << ex << DWORD(0) << "\\\\.\\DISPLAY2" << DWORD(0);
        QTest::newRow("third") << 2 << 3 << ex << DWORD(0) << "\\\\.\\DISPLAY3" << DWORD(0);
        QTest::newRow("no name in MONITORINFO") << 0 << 3 << plain << DWORD(0) << "" << primary;
        QTest::newRow("size zero")
            << 0 << 3 << DWORD(0) << DWORD(ERROR_INVALID_PARAMETER) << "" << DWORD(0);
        // plain + 4 matches neither structure size, so it is rejected just like 0.
        QTest::newRow("size of neither")
            << 0 << 3 << plain + 4 << DWORD(ERROR_INVALID_PARAMETER) << "" << DWORD(0);
        QTest::newRow("no monitor")
            << -1 << 3 << ex << DWORD(ERROR_INVALID_MONITOR_HANDLE) << "" << DWORD(0);
        QTest::newRow("monitor gone")
            << 2 << 2 << ex << DWORD(ERROR_INVALID_MONITOR_HANDLE) << "" << DWORD(0);
    }
    void monitorInfo()
    {
        QFETCH(int, monitor);
        QFETCH(int, monitorsLeft);
        QFETCH(DWORD, size);
        QFETCH(DWORD, error);
        QFETCH(QString, name);
        QFETCH(DWORD, flags);
        sim::setMonitors(threeMonitors);
        Seen seen;
        QCOMPARE(EnumDisplayMonitors(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&seen)),
                 TRUE);
        QCOMPARE(seen.monitors.size(), std::size_t(3));
        sim::setMonitors(std::vector<sim::MonitorMm>(threeMonitors.begin(),
                                                     threeMonitors.begin() + monitorsLeft));
        MONITORINFOEXW info;
        // Filled with 0x55 so that fields GetMonitorInfoW does not write can be recognised
        // afterwards.
        std::memset(&info, 0x55, sizeof info);
        info.cbSize = size;
        // The last error is reset so that a successful call can be shown to leave ERROR_SUCCESS.
        SetLastError(ERROR_SUCCESS);
        HMONITOR handle = monitor < 0 ? nullptr : seen.monitors.at(std::size_t(monitor));
        QCOMPARE(GetMonitorInfoW(handle, &info), error == ERROR_SUCCESS ? TRUE : FALSE);
        QCOMPARE(GetLastError(), error);
        if (error != ERROR_SUCCESS)
            return;
        // cbSize comes back as the caller set it.
        QCOMPARE(info.cbSize, size);
        QCOMPARE(info.dwFlags, flags);
        // A MONITORINFO ends before szDevice, which stays as it was.
        if (size == sizeof(MONITORINFOEXW))
            QCOMPARE(QString::fromWCharArray(info.szDevice), name);
        else
            QCOMPARE(info.szDevice[0], WCHAR(0x55555555));
    }

    void createDC_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("measures");
        const QString display = QStringLiteral("DISPLAY");
        const QString none;
        const auto name = [](int n) { return QStringLiteral("\\\\.\\DISPLAY%1").arg(n); };
        // measures is the index into threeMonitors that the context should measure, or -1 when
        // CreateDCW must return null.
        QTest::newRow("DISPLAY and a monitor's name") << display << name(2) << 1;
        QTest::newRow("the name as the driver") << name(3) << none << 2;
        // The same name as driver and device is accepted, while two different names (the "two
        // names" row) fail.
        QTest::newRow("the name twice") << name(2) << name(2) << 1;
        QTest::newRow("any case") << "display"
                                  << "\\\\.\\display3" << 2;
        QTest::newRow("DISPLAY alone: the desktop, as the primary") << display << none << 0;
        QTest::newRow("two names") << name(1) << name(2) << -1;
        QTest::newRow("no such monitor") << display << name(4) << -1;
        // Monitor numbering starts at 1, so DISPLAY0 names no monitor.
        QTest::newRow("number zero") << display << name(0) << -1;
        QTest::newRow("an adapter's monitor") << display << "\\\\.\\DISPLAY1\\Monitor0" << -1;
        QTest::newRow("no driver") << none << name(1) << -1;
        QTest::newRow("a printer") << "WINSPOOL"
                                   << "Epson FX-80" << -1;
    }
    void createDC()
    {
        QFETCH(QString, driver);
        QFETCH(QString, device);
        QFETCH(int, measures);
        sim::setMonitors(threeMonitors);
        const int open = sim::openDeviceContexts();
        std::wstring driverText;
        std::wstring deviceText;
        HDC dc = CreateDCW(wideOrNull(driver, driverText), wideOrNull(device, deviceText), nullptr,
                           nullptr);
        // A non-null context is expected exactly when the row gives an index.
        QCOMPARE(dc != nullptr, measures >= 0);
        if (!dc) {
            // A failed CreateDCW leaves the open count unchanged.
            QCOMPARE(sim::openDeviceContexts(), open);
            return;
        }
        const sim::MonitorMm &m = threeMonitors.at(std::size_t(measures));
        QCOMPARE(GetDeviceCaps(dc, HORZSIZE), m.width);
        QCOMPARE(GetDeviceCaps(dc, VERTSIZE), m.height);
        QCOMPARE(sim::openDeviceContexts(), open + 1);
        // CreateDCW's context is given back with DeleteDC only.
        QCOMPARE(ReleaseDC(nullptr, dc), 0);
        QCOMPARE(sim::openDeviceContexts(), open + 1);
        QCOMPARE(DeleteDC(dc), TRUE);
        QCOMPARE(sim::openDeviceContexts(), open);
        // Deleting twice fails, and the freed context then measures 0.
        QCOMPARE(DeleteDC(dc), FALSE);
        QCOMPARE(GetDeviceCaps(dc, HORZSIZE), 0);
    }

    void monitorCount()
    {
        QCOMPARE(GetSystemMetrics(SM_CMONITORS), 0);
        sim::setMonitors({{338, 270}, {376, 301}});
        QCOMPARE(GetSystemMetrics(SM_CMONITORS), 2);
        // setReportedMonitorCount overrides the count taken from the monitor list, and reset drops
        // both.
        sim::setReportedMonitorCount(3);
        QCOMPARE(GetSystemMetrics(SM_CMONITORS), 3);
        QCOMPARE(GetSystemMetrics(0), 0);
        sim::reset();
        QCOMPARE(GetSystemMetrics(SM_CMONITORS), 0);
    }

    void sleepAdvancesSimulatedClock()
    {
        QCOMPARE(sim::sleptMilliseconds(), std::uint64_t(0));
        QElapsedTimer timer;
        timer.start();
        // Sleep only adds to the simulated clock: 30000 + 100 = 30100 ms are recorded, while less
        // than a second of real time passes.
        Sleep(30000);
        Sleep(100);
        QVERIFY(timer.elapsed() < 1000);
        QCOMPARE(sim::sleptMilliseconds(), std::uint64_t(30100));
        sim::reset();
        QCOMPARE(sim::sleptMilliseconds(), std::uint64_t(0));
    }

    void openDrive_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<DWORD>("disposition");
        QTest::addColumn<bool>("opens");
        // Drive numbers may have more than one digit, and "any case" shows the prefix is matched
        // without regard to case.
        QTest::newRow("drive 0") << "\\\\.\\PhysicalDrive0" << DWORD(OPEN_EXISTING) << true;
        QTest::newRow("drive 12") << "\\\\.\\PhysicalDrive12" << DWORD(OPEN_EXISTING) << true;
        QTest::newRow("any case") << "\\\\.\\PHYSICALDRIVE0" << DWORD(OPEN_EXISTING) << true;
        // PhysicalDrive1 was never set, so opening it fails.
        QTest::newRow("not present") << "\\\\.\\PhysicalDrive1" << DWORD(OPEN_EXISTING) << false;
        QTest::newRow("no number") << "\\\\.\\PhysicalDrive" << DWORD(OPEN_EXISTING) << false;
        QTest::newRow("trailing text") << "\\\\.\\PhysicalDrive0x" << DWORD(OPEN_EXISTING) << false;
        // Only plain digits are accepted: a sign, trailing text or no number at all fails.
        QTest::newRow("signed number") << "\\\\.\\PhysicalDrive+0" << DWORD(OPEN_EXISTING) << false;
        QTest::newRow("a file") << "C:\\boot.ini" << DWORD(OPEN_EXISTING) << false;
        QTest::newRow("create") << "\\\\.\\PhysicalDrive0" << DWORD(1) << false;
    }
    void openDrive()
    {
        QFETCH(QString, path);
        QFETCH(DWORD, disposition);
        QFETCH(bool, opens);
        // setDrive's second argument is the power state that GetDevicePowerState reports, so drive
        // 12 exists but is off; opening it still works.
        sim::setDrive(0);
        sim::setDrive(12, false);
        const std::wstring wide = path.toStdWString();
        HANDLE h = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ, nullptr, disposition, 0, nullptr);
        QCOMPARE(h != INVALID_HANDLE_VALUE, opens);
        if (opens) {
            // Exactly one drive handle is open until CloseHandle.
            QCOMPARE(sim::openDriveHandles(), 1);
            QCOMPARE(CloseHandle(h), TRUE);
        } else {
            // Only a nonzero last error is required; the exact code is not checked.
            QVERIFY(GetLastError() != ERROR_SUCCESS);
        }
        QCOMPARE(sim::openDriveHandles(), 0);
    }

    void drivePowerState()
    {
        sim::setDrive(0, true);
        sim::setDrive(1, false);
        HANDLE on = CreateFileW(L"\\\\.\\PhysicalDrive0", 0, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
        HANDLE off = CreateFileW(L"\\\\.\\PhysicalDrive1", 0, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        BOOL state = FALSE;
        QCOMPARE(GetDevicePowerState(on, &state), TRUE);
        QCOMPARE(state, TRUE);
        QCOMPARE(GetDevicePowerState(off, &state), TRUE);
        QCOMPARE(state, FALSE);
        // A state change shows on a handle already open.
        sim::setDrive(1, true);
        QCOMPARE(GetDevicePowerState(off, &state), TRUE);
        QCOMPARE(state, TRUE);
        sim::removeDrive(1);
        // Once the drive is removed, GetDevicePowerState on its still-open handle fails.
        QCOMPARE(GetDevicePowerState(off, &state), FALSE);
        CloseHandle(on);
        CloseHandle(off);
        // After CloseHandle the handle is invalid: the call returns FALSE with
        // ERROR_INVALID_HANDLE.
        QCOMPARE(GetDevicePowerState(on, &state), FALSE);
        QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("function");
        // One row for each function name handed to sim::setFailing.
        for (const char *f : {"EnumDisplayDevicesW", "GetDC", "ReleaseDC", "EnumDisplayMonitors",
                              "GetDeviceCaps", "GetSystemMetrics", "CreateFileW",
                              "GetDevicePowerState", "GetMonitorInfoW", "CreateDCW", "DeleteDC"})
            QTest::newRow(f) << QByteArray(f);
    }
    void failures()
    {
        QFETCH(QByteArray, function);
        sim::setMonitors({{338, 270}});
        sim::setDrive(0, false);
        sim::setDisplayDevices({"NVIDIA GeForce 6600"});
        // These contexts, the drive handle and the monitor handle are obtained before any failure
        // is set, so the calls below depend only on the named failure.
        HDC screen = GetDC(nullptr);
        HDC own = CreateDCW(L"DISPLAY", L"\\\\.\\DISPLAY1", nullptr, nullptr);
        HANDLE drive = CreateFileW(L"\\\\.\\PhysicalDrive0", 0, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
        Seen before;
        EnumDisplayMonitors(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&before));
        QCOMPARE(before.monitors.size(), std::size_t(1));
        sim::setFailing(function.constData());

        DISPLAY_DEVICEW d;
        std::memset(&d, 0, sizeof d);
        d.cb = sizeof d;
        MONITORINFOEXW info;
        std::memset(&info, 0, sizeof info);
        info.cbSize = sizeof info;
        Seen seen;
        BOOL state = TRUE;
        // second, another and created are requested after setFailing, so a row for CreateFileW,
        // GetDC or CreateDCW shows up as a failed acquisition.
        HANDLE second = CreateFileW(L"\\\\.\\PhysicalDrive0", 0, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        HDC another = GetDC(nullptr);
        HDC created = CreateDCW(L"DISPLAY", L"\\\\.\\DISPLAY1", nullptr, nullptr);
        // The two give-backs last: the others need the contexts.
        const std::pair<const char *, bool> results[] = {
            {"EnumDisplayDevicesW", EnumDisplayDevicesW(nullptr, 0, &d, 0) == TRUE},
            {"GetDC", another != nullptr},
            {"EnumDisplayMonitors", EnumDisplayMonitors(screen, nullptr, collect,
                                                        reinterpret_cast<LPARAM>(&seen)) == TRUE},
            {"GetDeviceCaps", GetDeviceCaps(screen, HORZSIZE) == 338},
            {"GetSystemMetrics", GetSystemMetrics(SM_CMONITORS) == 1},
            {"CreateFileW", second != INVALID_HANDLE_VALUE},
            {"GetDevicePowerState", GetDevicePowerState(drive, &state) == TRUE},
            {"GetMonitorInfoW", GetMonitorInfoW(before.monitors.at(0), &info) == TRUE},
            {"CreateDCW", created != nullptr},
            {"DeleteDC", DeleteDC(own) == TRUE},
            {"ReleaseDC", ReleaseDC(nullptr, screen) == 1},
        };
        // Failures are cleared before cleanup, so the give-backs below work and the open-context
        // count can reach 0.
        sim::clearFailures();
        if (second != INVALID_HANDLE_VALUE)
            CloseHandle(second);
        CloseHandle(drive);
        if (another)
            ReleaseDC(nullptr, another);
        if (created)
            DeleteDC(created);
        DeleteDC(own);
        ReleaseDC(nullptr, screen);
        QCOMPARE(sim::openDeviceContexts(), 0);
        // Each call must fail exactly when its own name is the failing one, so a failure set for
        // one function never spreads to another.
        for (const auto &result : results)
            QVERIFY2(result.second == (function != result.first), result.first);
    }

    void cpuid()
    {
        int regs[4] = {1, 1, 1, 1};
        // With nothing set, leaf 0x80000000 writes 0 into regs[0], overwriting the 1s.
        __cpuid(regs, static_cast<int>(0x80000000u));
        QCOMPARE(regs[0], 0);

        const QByteArray brand("AMD Athlon(tm) 64 Processor 3200+");
        sim::setCpuBrand(brand);
        __cpuid(regs, static_cast<int>(0x80000000u));
        // With a brand set, the highest extended leaf reported becomes 0x80000004.
        QCOMPARE(static_cast<std::uint32_t>(regs[0]), 0x80000004u);
        QByteArray read;
        // Leaves 0x80000002 to 0x80000004 give 16 bytes each, 48 in all. The 33-byte brand comes
        // back padded with 15 nulls.
        for (std::uint32_t leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf) {
            __cpuid(regs, static_cast<int>(leaf));
            read.append(reinterpret_cast<const char *>(regs), sizeof regs);
        }
        QCOMPARE(read, brand + QByteArray(48 - brand.size(), '\0'));

        // setCpuidLeaf sets all four registers of one leaf. clearCpuid removes the brand too, so a
        // brand leaf then reads all zeros.
        sim::setCpuidLeaf(7, 1, 2, 3, 4);
        __cpuid(regs, 7);
        QCOMPARE((std::vector<int>(regs, regs + 4)), (std::vector<int>{1, 2, 3, 4}));
        sim::clearCpuid();
        __cpuid(regs, static_cast<int>(0x80000002u));
        QCOMPARE((std::vector<int>(regs, regs + 4)), (std::vector<int>{0, 0, 0, 0}));
    }

    // The host readers, on fixture trees.

    void edidSize_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // The timing millimetres are used as they are, and the centimetres are ignored when a
        // timing is present.
        QTest::newRow("preferred timing") << edid(338, 270, 34, 27) << true << 338 << 270;
        QTest::newRow("upper bits") << edid(1210, 680, 121, 68) << true << 1210 << 680;
        // Without a timing, 48 x 27 cm becomes 480 x 270 mm.
        QTest::newRow("only centimetres") << edid(0, 0, 48, 27) << true << 480 << 270;
        // One zero centimetre value gives no size, so the result is unknown.
        QTest::newRow("aspect ratio only") << edid(0, 0, 0, 79) << false << 0 << 0;
        QTest::newRow("no size") << edid(0, 0, 0, 0) << false << 0 << 0;
        QByteArray bad = edid(338, 270, 34, 27);
        // Changing one header byte makes the block unrecognised.
        bad[1] = 0;
        QTest::newRow("bad header") << bad << false << 0 << 0;
        // A block cut to 100 bytes is rejected, even though its size bytes are intact.
        QTest::newRow("short") << edid(338, 270, 34, 27).left(100) << false << 0 << 0;
        QTest::newRow("empty") << QByteArray() << false << 0 << 0;
    }
    void edidSize()
    {
        QFETCH(QByteArray, block);
        QFETCH(bool, known);
        QFETCH(int, width);
        QFETCH(int, height);
        // Start at -1 so the test sees that both outputs are written, as 0, even when no size is
        // known.
        int w = -1;
        int h = -1;
        QCOMPARE(winapi_detail::edidSizeMm(block, &w, &h), known);
        QCOMPARE(w, width);
        QCOMPARE(h, height);
    }

    void hostMonitors()
    {
        QTemporaryDir root;
        // Only connector entries with a status file are considered; version, card0 and renderD128
        // are not listed.
        const QString drm = root.filePath("drm");
        writeFile(drm + "/version", "drm 1.1.0");
        writeFile(drm + "/card0/dev", "226:0");
        writeFile(drm + "/renderD128/dev", "226:128");
        writeFile(drm + "/card0-HDMI-A-1/status", "connected\n");
        writeFile(drm + "/card0-HDMI-A-1/edid", edid(338, 270, 34, 27));
        writeFile(drm + "/card0-DP-1/status", "disconnected\n");
        writeFile(drm + "/card0-DP-1/edid", edid(376, 301, 38, 30));
        writeFile(drm + "/card0-DP-2/status", "connected\n");
        writeFile(drm + "/card0-DP-2/edid", "");
        writeFile(drm + "/card1-eDP-1/status", "connected\n");
        const auto monitors = winapi_detail::hostMonitors(drm);
        // Three connected connectors remain, and the disconnected card0-DP-1 is dropped. An empty
        // or absent EDID still lists the monitor, with width 0.
        QCOMPARE(monitors.size(), std::size_t(3));
        // In name order: card0-DP-2, card0-HDMI-A-1, card1-eDP-1.
        QCOMPARE(monitors[0].widthMm, 0);
        QCOMPARE(monitors[1].widthMm, 338);
        QCOMPARE(monitors[1].heightMm, 270);
        QCOMPARE(monitors[2].widthMm, 0);
        // A missing root gives an empty list.
        QVERIFY(winapi_detail::hostMonitors(root.filePath("none")).empty());
    }

    void hostDisks()
    {
        QTemporaryDir root;
        const QString block = root.filePath("block");
        // A mix of whole disks and virtual, optical, floppy and eMMC boot or rpmb devices; only
        // the disks may come back.
        for (const char *name : {"sda", "sdb", "sdaa", "nvme0n1", "nvme10n1", "nvme2n1", "mmcblk0",
                                 "vda", "loop0", "ram0", "zram0", "dm-0", "md0", "nbd0", "sr0",
                                 "fd0", "mmcblk0boot0", "mmcblk0boot1", "mmcblk0rpmb"})
            writeFile(block + "/" + name + "/size", "1");
        // sdc1 has a partition file and no size, and is left out.
        writeFile(block + "/sdc1/partition", "1");
        // Sorted by name length, then by name: sda, sdb and vda (3 characters) before sdaa (4),
        // and nvme2n1 before nvme10n1.
        QCOMPARE(winapi_detail::hostDisks(block),
                 (QStringList{"sda", "sdb", "vda", "sdaa", "mmcblk0", "nvme0n1", "nvme2n1",
                              "nvme10n1"}));
        QVERIFY(winapi_detail::hostDisks(root.filePath("none")).isEmpty());
    }

    void hostDiskPower()
    {
        QTemporaryDir root;
        const QString block = root.filePath("block");
        // runtime_status may sit under device/power or directly under power; sda and sdc show that
        // both places are read.
        writeFile(block + "/sda/device/power/runtime_status", "suspended\n");
        writeFile(block + "/sdb/device/power/runtime_status", "active\n");
        writeFile(block + "/sdc/power/runtime_status", "suspended\n");
        writeFile(block + "/vda/power/runtime_status", "unsupported\n");
        writeFile(block + "/sdd/size", "1");
        QVERIFY(winapi_detail::hostDiskSuspended(block, "sda"));
        QVERIFY(!winapi_detail::hostDiskSuspended(block, "sdb"));
        QVERIFY(winapi_detail::hostDiskSuspended(block, "sdc"));
        QVERIFY(!winapi_detail::hostDiskSuspended(block, "vda"));
        // vda's "unsupported" status and sdd with no status file both read as not suspended.
        QVERIFY(!winapi_detail::hostDiskSuspended(block, "sdd"));
    }

    void hostDisplayAdapters()
    {
        QTemporaryDir root;
        const QString pci = root.filePath("pci");
        // Writes one PCI device's class, vendor and device id files, each ending in a newline as
        // in sysfs.
        const auto device = [&pci](const char *address, const char *cls, const char *vendor,
                                   const char *id) {
            writeFile(pci + "/" + address + "/class", QByteArray(cls) + "\n");
            writeFile(pci + "/" + address + "/vendor", QByteArray(vendor) + "\n");
            writeFile(pci + "/" + address + "/device", QByteArray(id) + "\n");
        };
        // Only class values starting with 0x03 count as display adapters, so 0x060000 is skipped
        // while 0x030000, 0x038000 and 0x030200 are kept.
        device("0000:00:00.0", "0x060000", "0x8086", "0x0d57");
        device("0000:01:00.0", "0x030000", "0x10de", "0x0291");
        device("0000:00:02.0", "0x038000", "0x1002", "0x7249");
        device("0000:02:00.0", "0x030200", "0x1002", "0xffff");
        device("0000:03:00.0", "0x030000", "0xabcd", "0x1234");
        const QString ids = root.filePath("pci.ids");
        // The ids file mixes comments, a device-like line before any vendor, a device under the
        // wrong vendor, a subsystem line and a class section. Only a device line under its own
        // vendor supplies a name, and the class section ends vendor parsing.
        writeFile(ids, "# comment\n"
                       "0291  not a vendor line\n"
                       "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
                       "\t0291  wrong vendor's device\n"
                       "\t7249  R580 [Radeon X1900 XT]\n"
                       "\t\t1002 0b12  subsystem line\n"
                       "10de  NVIDIA Corporation\n"
                       "# a comment inside a vendor\n"
                       "\t0291  G71 [GeForce 7900 GT/GTO]\n"
                       "C 00  Unclassified device\n"
                       "abcd  not a vendor: the class list\n");
        // Results follow address order. A known vendor with an unknown device gives "Device ffff",
        // and an unknown vendor falls back to "PCI device vendor:device".
        QCOMPARE(winapi_detail::hostDisplayAdapters(pci, ids),
                 (QStringList{"Advanced Micro Devices, Inc. [AMD/ATI] R580 [Radeon X1900 XT]",
                              "NVIDIA Corporation G71 [GeForce 7900 GT/GTO]",
                              "Advanced Micro Devices, Inc. [AMD/ATI] Device ffff",
                              "PCI device abcd:1234"}));
        // With no ids file at all, even the first adapter, at 0000:00:02.0, is named by its raw
        // ids.
        QCOMPARE(winapi_detail::hostDisplayAdapters(pci, root.filePath("missing.ids")).at(0),
                 QStringLiteral("PCI device 1002:7249"));
    }
};

QTEST_GUILESS_MAIN(TestHardware)
#include "tst_Hardware.moc"
