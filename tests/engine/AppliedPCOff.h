#pragma once

#include "winapi/sim.h"

#include <QList>

// The PC-off time as the scheme in force holds it: standby AC and DC, hibernate AC and DC.
inline QList<DWORD> appliedPCOff()
{
    return {sim::appliedPowerValue(GUID_SLEEP_SUBGROUP, GUID_STANDBY_TIMEOUT, false),
            sim::appliedPowerValue(GUID_SLEEP_SUBGROUP, GUID_STANDBY_TIMEOUT, true),
            sim::appliedPowerValue(GUID_SLEEP_SUBGROUP, GUID_HIBERNATE_TIMEOUT, false),
            sim::appliedPowerValue(GUID_SLEEP_SUBGROUP, GUID_HIBERNATE_TIMEOUT, true)};
}

enum class PCOff
{
    Sleep,
    Hibernate,
    Shutdown
};

// What appliedPCOff() shows for a PC-off time under the action, on a user's scheme that never
// hibernates: sleep puts it in standby; hibernate in standby and hibernate, so that the PC is
// off then however Windows counts "hibernate after"; at shutdown the program switches the PC
// off itself and the scheme holds neither.
inline QList<DWORD> pcOffHeld(PCOff action, DWORD seconds)
{
    const DWORD standby = action == PCOff::Shutdown ? 0 : seconds;
    const DWORD hibernate = action == PCOff::Hibernate ? seconds : 0;
    return {standby, standby, hibernate, hibernate};
}
