/*
 * Gives HwInfo its shared parts: the constructor fills the device tables and zeroes each watt
 * pair, and each watt getter returns one half of its pair.
 */
#include "engine/HwInfo.h"

namespace {

int pick(const WattPair &pair, bool low)
{
    return low ? pair.low : pair.high;
}

} // namespace

HwInfo::HwInfo()
    : monitorPower{0, 0}, diskPower{0, 0}, cpuPower{0, 0}, gfxPower{0, 0}, otherPower{0, 0}
{
    tables.fill();
}

HwInfo::~HwInfo() = default;

// By default a disk always reports powered down.
bool HwInfo::isDiskOff()
{
    return true;
}

int HwInfo::monitorWatts(bool low) const
{
    return pick(monitorPower, low);
}

int HwInfo::diskWatts(bool low) const
{
    return pick(diskPower, low);
}

int HwInfo::cpuWatts(bool low) const
{
    return pick(cpuPower, low);
}

int HwInfo::gfxWatts(bool low) const
{
    return pick(gfxPower, low);
}

int HwInfo::otherWatts(bool low) const
{
    return pick(otherPower, low);
}
