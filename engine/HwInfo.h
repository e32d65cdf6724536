#pragma once

#include "engine/DeviceTables.h"
#include "engine/WattPair.h"

#include <QString>

// The PC's devices and what each draws, estimated from the device power tables.
// The detect operations write the device's text and set its watts; they return
// whether detection worked.
class HwInfo
{
public:
    HwInfo();
    virtual ~HwInfo();

    virtual bool detectMonitors(QString &text) = 0;
    virtual bool detectDisks(QString &text) = 0;
    virtual bool detectCPU(QString &text) = 0;
    virtual bool detectGFX(QString &text) = 0;
    virtual bool detectOther() = 0;
    // Whether a disk is powered down; asked every second once the disk time-out
    // has been reached.
    virtual bool isDiskOff();

    // Standby watts when low is true, else active watts.
    int monitorWatts(bool low) const;
    int diskWatts(bool low) const;
    int cpuWatts(bool low) const;
    int gfxWatts(bool low) const;
    int otherWatts(bool low) const;

protected:
    WattPair monitorPower;
    WattPair diskPower;
    WattPair cpuPower;
    WattPair gfxPower;
    WattPair otherPower;
    DeviceTables tables;
};
