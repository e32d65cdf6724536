#pragma once

// Reading this host's hardware for the stand-in (read-only, cheap). The roots
// are parameters so tests can point them at a fixture tree.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace winapi_detail {

struct HostMonitor
{
    int widthMm;
    int heightMm;
};

// Image size from an EDID block: the preferred timing's millimetres, else the
// basic block's centimetres. False (and 0 x 0) when the block says nothing usable.
bool edidSizeMm(const QByteArray &edid, int *widthMm, int *heightMm);

// Connected outputs under drmRoot (/sys/class/drm), in name order; an output
// whose EDID is empty or unreadable measures 0 x 0.
std::vector<HostMonitor> hostMonitors(const QString &drmRoot);

// Whole disks under blockRoot (/sys/block), in the order that numbers them as
// physical drives.
QStringList hostDisks(const QString &blockRoot);
// True when the disk's runtime power status reads "suspended".
bool hostDiskSuspended(const QString &blockRoot, const QString &disk);

// Names of the PCI display-class devices under pciRoot (/sys/bus/pci/devices),
// in address order, as "<vendor> <device>" from the PCI id list idsFile.
QStringList hostDisplayAdapters(const QString &pciRoot, const QString &idsFile);

} // namespace winapi_detail
