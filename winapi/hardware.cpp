#include "winapi/hardware.h"
#include "winapi/Core.h"
#include "winapi/HostHardware.h"
#include "winapi/SimHardware.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <thread>

namespace {

using winapi_detail::failing;
using winapi_detail::simulated;

const char drmRoot[] = "/sys/class/drm";
const char blockRoot[] = "/sys/block";
const char pciRoot[] = "/sys/bus/pci/devices";
const char pciIds[] = "/usr/share/misc/pci.ids";

struct Leaf
{
    std::uint32_t regs[4];
};

struct SimHardware
{
    std::vector<sim::MonitorMm> monitors;
    int reportedMonitors = -1;
    std::map<int, bool> drives; // number -> on
    QStringList displayDevices;
    std::map<std::uint32_t, Leaf> cpuid;
    std::uint64_t sleptMs = 0;
};

// A device context and what it measures.
struct Dc
{
    enum Kind
    {
        Screen,  // GetDC's, given back with ReleaseDC
        Created, // CreateDCW's, given back with DeleteDC
    };
    Kind kind;
    int monitor; // -1: the whole desktop, which measures the primary (first) monitor
};

struct Hardware
{
    SimHardware sim;
    // The host's monitors, read again at each GetDC of the screen, so that the
    // enumeration and SM_CMONITORS always come from one list.
    std::optional<std::vector<sim::MonitorMm>> hostMonitors;
    std::map<HDC, Dc> dcs;
    std::uintptr_t nextDc = 0x1000;
};

Hardware &hw()
{
    static Hardware h = [] {
        winapi_detail::addResetHook([] { hw().sim = SimHardware(); });
        return Hardware();
    }();
    return h;
}

std::vector<sim::MonitorMm> readHostMonitors()
{
    std::vector<sim::MonitorMm> list;
    for (const auto &m : winapi_detail::hostMonitors(QString::fromLatin1(drmRoot)))
        list.push_back({m.widthMm, m.heightMm});
    return list;
}

const std::vector<sim::MonitorMm> &monitors()
{
    Hardware &h = hw();
    if (simulated())
        return h.sim.monitors;
    if (!h.hostMonitors)
        h.hostMonitors = readHostMonitors();
    return *h.hostMonitors;
}

HDC newDc(Dc::Kind kind, int monitor)
{
    Hardware &h = hw();
    HDC dc = reinterpret_cast<HDC>(h.nextDc);
    h.nextDc += 4;
    h.dcs[dc] = Dc{kind, monitor};
    return dc;
}

// Frees a device context of the given kind; false when dc is none of that kind.
bool freeDc(HDC dc, Dc::Kind kind)
{
    const auto it = hw().dcs.find(dc);
    if (it == hw().dcs.end() || it->second.kind != kind)
        return false;
    hw().dcs.erase(it);
    return true;
}

// Display devices and monitors are both named "\\.\DISPLAY<n>", counted from 1.
QString displayName(std::size_t index)
{
    return QStringLiteral("\\\\.\\DISPLAY%1").arg(index + 1);
}

HMONITOR monitorHandle(std::size_t index)
{
    return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(index + 1) * 16);
}

// The index of the monitor that a handle names, or -1.
int monitorIndex(HMONITOR monitor)
{
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(monitor);
    if (value == 0 || value % 16 != 0 || value / 16 > monitors().size())
        return -1;
    return static_cast<int>(value / 16 - 1);
}

// The index of the monitor whose device name this is (in any case, as Windows), or -1.
int monitorNamed(LPCWSTR name)
{
    const QString text = QString::fromWCharArray(name);
    for (std::size_t i = 0; i < monitors().size(); ++i) {
        if (text.compare(displayName(i), Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// Copies text into a field of capacity characters, cut to fit, zero-filled behind it.
void copyText(const QString &text, WCHAR *out, int capacity)
{
    std::fill(out, out + capacity, WCHAR(0));
    text.left(capacity - 1).toWCharArray(out);
}

// A physical drive opened by CreateFileW.
struct DriveHandle : winapi_detail::HandleObject
{
    DriveHandle() { ++live; }
    ~DriveHandle() override { --live; }
    int number = 0;
    QString hostDisk;
    static int live;
};
int DriveHandle::live = 0;

// The N of "\\.\PhysicalDriveN" (case-insensitive, as Windows), or -1.
int physicalDriveNumber(LPCWSTR fileName)
{
    static const QString prefix = QStringLiteral("\\\\.\\PhysicalDrive");
    const QString name = QString::fromWCharArray(fileName);
    if (!name.startsWith(prefix, Qt::CaseInsensitive))
        return -1;
    const QString digits = name.mid(prefix.size());
    bool ok = false;
    const int n = digits.toInt(&ok);
    if (!ok || n < 0 || digits.isEmpty() || !digits.at(0).isDigit())
        return -1;
    return n;
}

} // namespace

BOOL WINAPI EnumDisplayDevicesW(LPCWSTR device, DWORD devNum, PDISPLAY_DEVICEW displayDevice,
                                DWORD flags)
{
    if (failing("EnumDisplayDevicesW"))
        return FALSE;
    if (!displayDevice || displayDevice->cb != sizeof(DISPLAY_DEVICEW) || flags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the adapters themselves are offered, not the monitors of one adapter.
    if (device) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const QStringList adapters =
        simulated() ? hw().sim.displayDevices
                    : winapi_detail::hostDisplayAdapters(QString::fromLatin1(pciRoot),
                                                         QString::fromLatin1(pciIds));
    if (devNum >= static_cast<DWORD>(adapters.size()))
        return FALSE;
    const DWORD cb = displayDevice->cb;
    std::memset(displayDevice, 0, sizeof(DISPLAY_DEVICEW));
    displayDevice->cb = cb;
    copyText(displayName(devNum), displayDevice->DeviceName, 32);
    copyText(adapters.at(static_cast<int>(devNum)), displayDevice->DeviceString, 128);
    return TRUE;
}

HDC WINAPI GetDC(HWND window)
{
    if (failing("GetDC"))
        return nullptr;
    // The stand-in has no windows, only the screen.
    if (window)
        return nullptr;
    if (!simulated())
        hw().hostMonitors = readHostMonitors();
    return newDc(Dc::Screen, -1);
}

int WINAPI ReleaseDC(HWND, HDC dc)
{
    if (failing("ReleaseDC"))
        return 0;
    // A device context of CreateDCW's is not given back here, but with DeleteDC.
    return freeDc(dc, Dc::Screen) ? 1 : 0;
}

BOOL WINAPI EnumDisplayMonitors(HDC dc, LPCRECT, MONITORENUMPROC callback, LPARAM data)
{
    if (failing("EnumDisplayMonitors"))
        return FALSE;
    const auto given = dc ? hw().dcs.find(dc) : hw().dcs.end();
    if (!callback || (dc && given == hw().dcs.end())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A monitor's own context covers that monitor alone; the desktop's, all of them.
    const int only = dc ? given->second.monitor : -1;
    // Copied: the callback may call back into the stand-in.
    const std::vector<sim::MonitorMm> list = monitors();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (only >= 0 && i != static_cast<std::size_t>(only))
            continue;
        RECT rect{0, 0, 0, 0};
        // As on Windows, the callback gets the caller's own context (there with its clipping
        // and colours set for the monitor), so it still measures what the caller's does; none
        // when the caller gave none.
        if (!callback(monitorHandle(i), dc, &rect, data))
            break;
    }
    return TRUE;
}

BOOL WINAPI GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info)
{
    if (failing("GetMonitorInfoW"))
        return FALSE;
    const int index = monitorIndex(monitor);
    if (index < 0) {
        SetLastError(ERROR_INVALID_MONITOR_HANDLE);
        return FALSE;
    }
    // cbSize tells the two structures apart; any other size is refused.
    if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->rcMonitor = RECT{0, 0, 0, 0};
    info->rcWork = RECT{0, 0, 0, 0};
    info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
    if (info->cbSize == sizeof(MONITORINFOEXW))
        copyText(displayName(static_cast<std::size_t>(index)),
                 static_cast<LPMONITORINFOEXW>(info)->szDevice, CCHDEVICENAME);
    return TRUE;
}

HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR, const DEVMODEW *devMode)
{
    if (failing("CreateDCW"))
        return nullptr;
    // Displays only, in their current mode: the driver is DISPLAY or a monitor's device
    // name, and the device none (DISPLAY alone: the desktop) or that same monitor's name.
    if (!driver || devMode)
        return nullptr;
    const bool display =
        QString::fromWCharArray(driver).compare(QLatin1String("DISPLAY"), Qt::CaseInsensitive) == 0;
    const int named = display ? -1 : monitorNamed(driver);
    if (!display && named < 0)
        return nullptr;
    if (!device)
        return newDc(Dc::Created, named);
    const int monitor = monitorNamed(device);
    if (monitor < 0 || (!display && monitor != named))
        return nullptr;
    return newDc(Dc::Created, monitor);
}

BOOL WINAPI DeleteDC(HDC dc)
{
    if (failing("DeleteDC"))
        return FALSE;
    // GetDC's device contexts are given back with ReleaseDC, not here.
    return freeDc(dc, Dc::Created) ? TRUE : FALSE;
}

int WINAPI GetDeviceCaps(HDC dc, int index)
{
    if (failing("GetDeviceCaps"))
        return 0;
    const auto it = hw().dcs.find(dc);
    if (it == hw().dcs.end())
        return 0;
    const std::vector<sim::MonitorMm> &list = monitors();
    const int measured = it->second.monitor;
    const std::size_t monitor = measured < 0 ? 0 : static_cast<std::size_t>(measured);
    if (monitor >= list.size())
        return 0;
    switch (index) {
    case HORZSIZE:
        return list[monitor].width;
    case VERTSIZE:
        return list[monitor].height;
    default:
        return 0;
    }
}

int WINAPI GetSystemMetrics(int index)
{
    if (failing("GetSystemMetrics"))
        return 0;
    if (index != SM_CMONITORS)
        return 0;
    if (simulated() && hw().sim.reportedMonitors >= 0)
        return hw().sim.reportedMonitors;
    return static_cast<int>(monitors().size());
}

void WINAPI Sleep(DWORD milliseconds)
{
    if (simulated()) {
        hw().sim.sleptMs += milliseconds;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD, DWORD, LPSECURITY_ATTRIBUTES,
                          DWORD creationDisposition, DWORD, HANDLE)
{
    if (failing("CreateFileW"))
        return INVALID_HANDLE_VALUE;
    const int number = fileName ? physicalDriveNumber(fileName) : -1;
    // Only physical drives are known, and they can only be opened, never created.
    if (number < 0 || creationDisposition != OPEN_EXISTING) {
        SetLastError(number < 0 ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    auto handle = std::make_unique<DriveHandle>();
    handle->number = number;
    if (simulated()) {
        if (hw().sim.drives.count(number) == 0) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
    } else {
        const QStringList disks = winapi_detail::hostDisks(QString::fromLatin1(blockRoot));
        if (number >= disks.size()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        handle->hostDisk = disks.at(number);
    }
    return winapi_detail::newHandle(std::move(handle));
}

BOOL WINAPI GetDevicePowerState(HANDLE device, BOOL *on)
{
    if (failing("GetDevicePowerState"))
        return FALSE;
    const DriveHandle *drive = winapi_detail::handleAs<DriveHandle>(device);
    if (!drive || !on) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (simulated()) {
        const auto it = hw().sim.drives.find(drive->number);
        // A drive removed while open no longer answers.
        if (it == hw().sim.drives.end()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        *on = it->second ? TRUE : FALSE;
        return TRUE;
    }
    *on = winapi_detail::hostDiskSuspended(QString::fromLatin1(blockRoot), drive->hostDisk) ? FALSE
                                                                                            : TRUE;
    return TRUE;
}

void __cpuid(int cpuInfo[4], int function)
{
    const std::uint32_t leaf = static_cast<std::uint32_t>(function);
    std::uint32_t r[4] = {0, 0, 0, 0};
    if (simulated()) {
        const auto it = hw().sim.cpuid.find(leaf);
        if (it != hw().sim.cpuid.end())
            std::memcpy(r, it->second.regs, sizeof r);
    } else {
#if defined(__x86_64__) || defined(__i386__)
        __asm__ volatile("cpuid"
                         : "=a"(r[0]), "=b"(r[1]), "=c"(r[2]), "=d"(r[3])
                         : "a"(leaf), "c"(0));
#endif
    }
    std::memcpy(cpuInfo, r, sizeof r);
}

namespace sim {

void setMonitors(const std::vector<MonitorMm> &monitors)
{
    hw().sim.monitors = monitors;
}

void setReportedMonitorCount(int count)
{
    hw().sim.reportedMonitors = count;
}

void setDrive(int number, bool on)
{
    hw().sim.drives[number] = on;
}

void removeDrive(int number)
{
    hw().sim.drives.erase(number);
}

void setDisplayDevices(const QStringList &deviceStrings)
{
    hw().sim.displayDevices = deviceStrings;
}

void setCpuidLeaf(std::uint32_t leaf, std::uint32_t eax, std::uint32_t ebx, std::uint32_t ecx,
                  std::uint32_t edx)
{
    hw().sim.cpuid[leaf] = Leaf{{eax, ebx, ecx, edx}};
}

void setCpuBrand(const QByteArray &brand)
{
    QByteArray bytes = brand.left(48);
    bytes.append(QByteArray(48 - bytes.size(), '\0'));
    setCpuidLeaf(0x80000000u, 0x80000004u, 0, 0, 0);
    for (int part = 0; part < 3; ++part) {
        std::uint32_t regs[4];
        std::memcpy(regs, bytes.constData() + part * 16, 16);
        setCpuidLeaf(0x80000002u + part, regs[0], regs[1], regs[2], regs[3]);
    }
}

void clearCpuid()
{
    hw().sim.cpuid.clear();
}

int openDeviceContexts()
{
    return static_cast<int>(hw().dcs.size());
}

int openDriveHandles()
{
    return DriveHandle::live;
}

std::uint64_t sleptMilliseconds()
{
    return hw().sim.sleptMs;
}

} // namespace sim
