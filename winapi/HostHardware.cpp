/*
 * Reads the host's hardware from Linux sysfs-style trees whose roots the caller passes in. It
 * finds connected monitors and their physical size from EDID, whole disks and whether each is
 * runtime-suspended, and display adapters named from a PCI id list. Each function reads small
 * files directly and treats a missing or unreadable file as empty, so absent entries are skipped
 * or get a fallback instead of failing. Directory entries are listed in a fixed order, so repeated
 * calls list the devices in the same order.
 */
#include "winapi/HostHardware.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace winapi_detail {

namespace {

// Reads at most limit bytes; a file that cannot be opened gives an empty array, which every caller
// treats as absent.
QByteArray readSmall(const QString &path, qint64 limit = 4096)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(limit);
}

// Sysfs values end with a newline, and trimming lets them compare equal to plain words such as
// connected.
QString readLine(const QString &path)
{
    return QString::fromLatin1(readSmall(path, 256)).trimmed();
}

} // namespace

bool edidSizeMm(const QByteArray &edid, int *widthMm, int *heightMm)
{
    *widthMm = 0;
    *heightMm = 0;
    static const char header[] = "\x00\xff\xff\xff\xff\xff\xff\x00";
    // Data shorter than the 128-byte base block, or without the fixed 8-byte EDID header, gives no
    // size.
    if (edid.size() < 128 || !edid.startsWith(QByteArray(header, 8)))
        return false;
    const auto byte = [&edid](int i) { return static_cast<unsigned char>(edid.at(i)); };
    // The first detailed timing descriptor is the preferred mode; a zero pixel
    // clock marks a display descriptor instead.
    if (byte(54) != 0 || byte(55) != 0) {
        // The low 8 bits come from bytes 66 and 67 and the high 4 bits from the two nibbles of
        // byte 68, e.g. byte 66 = 88, byte 67 = 80, byte 68 = 0x21 gives 88 + 2*256 = 600 by 80 +
        // 1*256 = 336 mm.
        const int w = byte(66) | ((byte(68) & 0xf0) << 4);
        const int h = byte(67) | ((byte(68) & 0x0f) << 8);
        if (w > 0 && h > 0) {
            *widthMm = w;
            *heightMm = h;
            return true;
        }
    }
    // Both zero means unknown size; one zero means an aspect ratio, not a size.
    if (byte(21) > 0 && byte(22) > 0) {
        *widthMm = byte(21) * 10;
        *heightMm = byte(22) * 10;
        // Bytes 21 and 22 hold the size in centimetres, hence the factor of 10.
        return true;
    }
    return false;
}

std::vector<HostMonitor> hostMonitors(const QString &drmRoot)
{
    std::vector<HostMonitor> monitors;
    // Only connector directories such as card0-HDMI-A-1 match; card0 itself does not.
    static const QRegularExpression connector(QStringLiteral("^card[0-9]+-.+$"));
    const QDir dir(drmRoot);
    const QStringList names =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &name : names) {
        if (!connector.match(name).hasMatch())
            continue;
        const QString base = dir.filePath(name);
        if (readLine(base + QStringLiteral("/status")) != QLatin1String("connected"))
            continue;
        // A connected monitor whose EDID gives no size is still listed, as 0 by 0 mm.
        HostMonitor m{0, 0};
        edidSizeMm(readSmall(base + QStringLiteral("/edid")), &m.widthMm, &m.heightMm);
        monitors.push_back(m);
    }
    return monitors;
}

QStringList hostDisks(const QString &blockRoot)
{
    // Device names with these prefixes, and the boot and rpmb areas of mmcblk devices, are never
    // counted as disks.
    static const QRegularExpression excluded(
        QStringLiteral("^(loop|ram|zram|dm-|md|nbd|sr|fd).*$|^mmcblk[0-9]+(boot[0-9]+|rpmb)$"));
    const QDir dir(blockRoot);
    QStringList disks;
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &name : names) {
        if (excluded.match(name).hasMatch())
            continue;
        // An entry with a partition file is a partition, so only whole disks are kept.
        if (QFile::exists(dir.filePath(name) + QStringLiteral("/partition")))
            continue;
        disks.append(name);
    }
    // sdb before sdaa, nvme2n1 before nvme10n1
    std::sort(disks.begin(), disks.end(), [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return disks;
}

bool hostDiskSuspended(const QString &blockRoot, const QString &disk)
{
    const QString base = blockRoot + QLatin1Char('/') + disk;
    // The device's own runtime status is preferred; the block node's is read only when that one is
    // missing or empty.
    QString status = readLine(base + QStringLiteral("/device/power/runtime_status"));
    if (status.isEmpty())
        status = readLine(base + QStringLiteral("/power/runtime_status"));
    return status == QLatin1String("suspended");
}

namespace {

// "<vendor> <device>" from the PCI id list; what lspci would print.
QString pciName(const QString &idsFile, const QString &vendor, const QString &device)
{
    QFile file(idsFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("PCI device %1:%2").arg(vendor, device);
    QString vendorName;
    while (!file.atEnd()) {
        const QByteArray raw = file.readLine();
        if (raw.isEmpty() || raw.startsWith('#'))
            continue;
        const QString line = QString::fromUtf8(raw).trimmed();
        if (vendorName.isEmpty()) {
            // Vendor lines start in column 0; the class list after the vendors starts with "C ".
            if (raw.startsWith("C "))
                break;
            // Vendor lines are the four hex digits, two spaces and then the name, so mid(6) is the
            // name; the vendor id must be lower case as hexId gives it.
            if (raw.at(0) != '\t' && line.startsWith(vendor + QLatin1String("  ")))
                vendorName = line.mid(6);
            continue;
        }
        if (raw.at(0) != '\t')
            break; // next vendor: the device is not listed
        // Device lines start with one tab and subsystem lines with two, so only device lines are
        // matched; the line has been trimmed, so mid(6) is again the name after the id.
        if (raw.size() > 1 && raw.at(1) != '\t' && line.startsWith(device + QLatin1String("  ")))
            return vendorName + QLatin1Char(' ') + line.mid(6);
    }
    if (vendorName.isEmpty())
        return QStringLiteral("PCI device %1:%2").arg(vendor, device);
    // The vendor is listed but the device is not.
    return vendorName + QStringLiteral(" Device ") + device;
}

QString hexId(const QString &path)
{
    // Sysfs writes ids like 0x8086 or 0x030000; the 0x prefix is dropped and the letters are
    // lowered to match the id list.
    QString id = readLine(path).toLower();
    if (id.startsWith(QLatin1String("0x")))
        id = id.mid(2);
    return id;
}

} // namespace

QStringList hostDisplayAdapters(const QString &pciRoot, const QString &idsFile)
{
    QStringList adapters;
    const QDir dir(pciRoot);
    const QStringList names =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &name : names) {
        const QString base = dir.filePath(name);
        // Class 0x03: display controller (VGA, XGA, 3D, other)
        if (!hexId(base + QStringLiteral("/class")).startsWith(QLatin1String("03")))
            continue;
        adapters.append(pciName(idsFile, hexId(base + QStringLiteral("/vendor")),
                                hexId(base + QStringLiteral("/device"))));
    }
    return adapters;
}

} // namespace winapi_detail
