#pragma once

// Sim controls of the hardware the stand-in reports (monitors, disks, display
// adapter, processor). The default simulated machine has none of them: no
// monitor, no drive, no display device and no CPUID brand leaves.
#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace sim {

struct MonitorMm
{
    int width;  // HORZSIZE
    int height; // VERTSIZE
};

// The monitors that EnumDisplayMonitors delivers, in order, named \\.\DISPLAY1,
// \\.\DISPLAY2, ... (GetMonitorInfoW, CreateDCW); the first is the primary, which
// GetDeviceCaps answers for the screen's device context, also in EnumDisplayMonitors'
// callbacks, which get that context. A monitor's own (CreateDCW) measures that monitor.
void setMonitors(const std::vector<MonitorMm> &monitors);
// What GetSystemMetrics(SM_CMONITORS) reports; -1 (the default) follows the
// number of monitors given to setMonitors.
void setReportedMonitorCount(int count);

// \\.\PhysicalDrive<number> opens, with the given power state. Numbers not
// set do not open, so gaps are possible.
void setDrive(int number, bool on = true);
void removeDrive(int number);

// The adapters that EnumDisplayDevicesW enumerates (their DeviceString); an
// empty list means no display device.
void setDisplayDevices(const QStringList &deviceStrings);

// One CPUID leaf's registers; leaves never set answer zeros.
void setCpuidLeaf(std::uint32_t leaf, std::uint32_t eax, std::uint32_t ebx, std::uint32_t ecx,
                  std::uint32_t edx);
// Sets leaf 0x80000000 to offer the brand leaves and fills 0x80000002..4 with
// the 48 bytes of brand (zero-padded or cut).
void setCpuBrand(const QByteArray &brand);
// Removes every CPUID leaf: leaf 0x80000000 answers 0, no brand leaves.
void clearCpuid();

// Device contexts from GetDC not yet released and from CreateDCW not yet deleted,
// and drive handles not yet closed, so tests can see that every one is given back.
int openDeviceContexts();
int openDriveHandles();

// Sleep in simulated mode returns at once and advances this clock instead.
std::uint64_t sleptMilliseconds();

} // namespace sim
