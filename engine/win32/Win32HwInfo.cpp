/*
 * Detects the monitors, drives, processor and graphics adapter, and looks up standby and active
 * watts for each in the lookup tables. Each detect method stores its pair in a WattPair member,
 * keyed by the detected name or size class. Monitors are measured one device context each, through
 * the enumeration callback. Drives are counted by opening physical drive numbers, and that count
 * also rebuilds the disk pair.
 */
#include "engine/win32/Win32HwInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

namespace {

// Windows may still be bringing monitors up at start-up.
const int monitorWaitLimitMs = 30000;
const int monitorWaitStepMs = 100;

const int drivePathSize = 260;

void drivePath(WCHAR (&buffer)[drivePathSize], int number)
{
    std::swprintf(buffer, drivePathSize, L"\\\\.\\PhysicalDrive%d", number);
}

HANDLE openDrive(int number)
{
    WCHAR path[drivePathSize];
    drivePath(path, number);
    // Opening with no access rights only queries the device; a number with no drive gives
    // INVALID_HANDLE_VALUE.
    return CreateFileW(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

// The rounded diagonal in inches is mapped to a row name of the monitor table, for example 24 to
// "23-24\" monitor". Sizes outside 8 to 30 give an empty name.
QString monitorClass(int diagonal)
{
    if (diagonal >= 8 && diagonal <= 10)
        return QStringLiteral("8-10\" monitor");
    if (diagonal >= 11 && diagonal <= 14)
        return QStringLiteral("11-14\" monitor");
    if (diagonal >= 15 && diagonal <= 16)
        return QStringLiteral("15\" monitor");
    if (diagonal >= 17 && diagonal <= 20)
        return QStringLiteral("17-19\" monitor");
    if (diagonal >= 21 && diagonal <= 22)
        return QStringLiteral("21-22\" monitor");
    if (diagonal >= 23 && diagonal <= 29)
        return QStringLiteral("23-24\" monitor");
    if (diagonal == 30)
        return QStringLiteral("30\" monitor");
    return QString();
}

} // namespace

Win32HwInfo::Win32HwInfo() = default;

Win32HwInfo::~Win32HwInfo() = default;

// The four registers are copied in EAX, EBX, ECX, EDX order, cut to size and zero-filled beyond.
void Win32HwInfo::readCpuidLeaf(unsigned int leaf, char *buffer, int size)
{
    int regs[4];
    __cpuid(regs, static_cast<int>(leaf));
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    std::memcpy(buffer, regs, std::min(sizeof regs, static_cast<std::size_t>(size)));
}

bool Win32HwInfo::detectCPU(QString &text)
{
    // Processors without the brand leaves get the empty brand, which only the
    // table's catch-all row matches.
    char top[16];
    // EAX of leaf 0x80000000 holds the highest extended leaf; leaves 0x80000002 to 0x80000004 hold
    // the 48-byte brand string.
    readCpuidLeaf(0x80000000u, top, sizeof top);
    DWORD highestLeaf;
    std::memcpy(&highestLeaf, top, sizeof highestLeaf);

    text.clear();
    if (highestLeaf >= 0x80000004u) {
        for (unsigned int leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf) {
            // One byte more than a leaf gives, so a part of 16 characters still ends in zero.
            char part[17];
            readCpuidLeaf(leaf, part, sizeof part);
            text += QString::fromLatin1(part, static_cast<int>(std::strlen(part))).trimmed();
        }
    }
    text = text.trimmed();
    // The lookup result is ignored, so this method returns true even when the brand is empty.
    tables.cpu()->lookup(text, &cpuPower.low, &cpuPower.high);
    return true;
}

bool Win32HwInfo::detectGFX(QString &text)
{
    DISPLAY_DEVICEW device;
    std::memset(&device, 0, sizeof device);
    device.cb = sizeof device;
    // Device 0 is the first display adapter. On failure the text is left as it was.
    if (!EnumDisplayDevicesW(nullptr, 0, &device, 0))
        return false;
    const std::size_t capacity = sizeof device.DeviceString / sizeof device.DeviceString[0];
    // wcsnlen stops at the array's end, so an unterminated name is still read safely.
    text = QString::fromWCharArray(device.DeviceString,
                                   static_cast<int>(wcsnlen(device.DeviceString, capacity)));
    tables.gfx()->lookup(text, &gfxPower.low, &gfxPower.high);
    return true;
}

bool Win32HwInfo::detectOther()
{
    tables.other()->lookup(QStringLiteral(".*"), &otherPower.low, &otherPower.high);
    return true;
}

bool Win32HwInfo::detectMonitors(QString &text)
{
    // The pair is reset first, so a failed enumeration leaves 0 watts rather than an earlier
    // result.
    monitorPower = WattPair{0, 0};
    return enumerateMonitors(text);
}

bool Win32HwInfo::enumerateMonitors(QString &text)
{
    HDC screen = GetDC(nullptr);
    if (!screen)
        return false;
    QList<int> diagonals;
    // The callback appends one diagonal per monitor to the list passed in the LPARAM.
    if (!EnumDisplayMonitors(screen, nullptr, monitorEnumCallback,
                             reinterpret_cast<LPARAM>(&diagonals))) {
        ReleaseDC(nullptr, screen);
        return false;
    }
    const int reported = GetSystemMetrics(SM_CMONITORS);
    // The wait is bounded at 300 steps of 100 ms.
    int waited = 0;
    while (reported > diagonals.size()) {
        if (waited >= monitorWaitLimitMs)
            break;
        Sleep(monitorWaitStepMs);
        waited += monitorWaitStepMs;
    }
    describeMonitors(diagonals, text);
    ReleaseDC(nullptr, screen);
    return true;
}

BOOL CALLBACK Win32HwInfo::monitorEnumCallback(HMONITOR monitor, HDC dc, LPRECT, LPARAM data)
{
    // The callback's context is the caller's, which measures the primary monitor whichever
    // monitor it is set for: each monitor is measured on a context of its own where one can be
    // made, else on that one.
    HDC own = createMonitorDC(monitor);
    reinterpret_cast<QList<int> *>(data)->append(monitorDiagonal(own ? own : dc));
    if (own)
        DeleteDC(own);
    return TRUE;
}

HDC Win32HwInfo::createMonitorDC(HMONITOR monitor)
{
    MONITORINFOEXW info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info))
        return nullptr;
    // The context is for that monitor's display device; the caller deletes it.
    return CreateDCW(L"DISPLAY", info.szDevice, nullptr, nullptr);
}

int Win32HwInfo::monitorDiagonal(HDC dc)
{
    const int w = GetDeviceCaps(dc, HORZSIZE);
    const int h = GetDeviceCaps(dc, VERTSIZE);
    // HORZSIZE and VERTSIZE are in millimetres. Example: 520 by 320 gives 372800, about 610.6 mm,
    // or 24.04 inches, which rounds to 24.
    const long long squares = static_cast<long long>(w) * w + static_cast<long long>(h) * h;
    return static_cast<int>(
        std::floor(std::sqrt(static_cast<double>(squares)) * 0.0393700787 + 0.5));
}

void Win32HwInfo::describeMonitors(const QList<int> &diagonals, QString &text)
{
    // Example text for monitors of 24 and 19 inches: "2 monitor(s) measuring 24\" / 19\" ". A
    // diagonal whose class has no table row adds no watts.
    monitorPower = WattPair{0, 0};
    text = QString::asprintf("%d monitor(s) measuring ", static_cast<int>(diagonals.size()));
    for (int i = 0; i < diagonals.size(); ++i) {
        const int d = diagonals.at(i);
        text += QString::asprintf(i + 1 < diagonals.size() ? "%d\" / " : "%d\" ", d);
        int low = 0;
        int high = 0;
        if (tables.monitor()->lookup(monitorClass(d), &low, &high)) {
            monitorPower.low += low;
            monitorPower.high += high;
        }
    }
}

int Win32HwInfo::countDrives(int limit)
{
    diskPower = WattPair{0, 0};
    WattPair perDisk{0, 0};
    // Every drive gets the same per-disk pair; when the lookup fails, each counts as 0 W. Example:
    // 1/8 W for 3 drives gives low 3 and high 24.
    if (!tables.disk()->lookup(QStringLiteral("Disk"), &perDisk.low, &perDisk.high))
        perDisk = WattPair{0, 0};
    int count = 0;
    // Every number up to the limit is tried: gaps do not end the count.
    for (int i = 0; i < limit; ++i) {
        HANDLE drive = openDrive(i);
        if (drive == INVALID_HANDLE_VALUE)
            continue;
        diskPower.low += perDisk.low;
        diskPower.high += perDisk.high;
        ++count;
        CloseHandle(drive);
    }
    return count;
}

bool Win32HwInfo::detectDisks(QString &text)
{
    // Drive numbers 0 to 9 are probed.
    text = QString::asprintf("%d connected drive(s)", countDrives(10));
    return true;
}

bool Win32HwInfo::isDiskOff()
{
    // countDrives also rebuilds diskPower, here over drive numbers 0 to 4.
    int n = countDrives(5);
    for (int i = 0; i < n; ++i) {
        HANDLE drive = openDrive(i);
        BOOL on = TRUE;
        if (drive != INVALID_HANDLE_VALUE) {
            // A drive that cannot be opened or queried counts as on. The result is true as soon as
            // one drive reports that it is not in its working state.
            if (!GetDevicePowerState(drive, &on))
                on = TRUE;
            CloseHandle(drive);
        }
        if (!on)
            return true;
        n = countDrives(5);
    }
    return false;
}
