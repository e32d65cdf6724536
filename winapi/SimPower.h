#pragma once

#include "winapi/PowerMachine.h"
#include "winapi/power.h"

#include <vector>

// The power schemes are simulated in every run and live in the persisted machine state; a
// fresh machine (or a state written in an older shape) has Windows 10's three schemes,
// Balanced active. The permissions hold while the process runs and return to their defaults
// at sim::reset(). Defaults: the user may write schemes, shutdown and hibernate are allowed.
namespace sim {

using PowerScheme = powermodel::Scheme;

// A scheme with the four time-outs the program writes, in seconds (0 = never), each the same
// on AC and DC.
PowerScheme makePowerScheme(const GUID &guid, const std::u16string &name, DWORD monitor, DWORD disk,
                            DWORD standby, DWORD hibernate);
// A GUID from its text, 381b4222-f694-41f0-9685-ff5bb260df2e; an all-zero one for bad text.
GUID guid(const char *text);

std::vector<PowerScheme> powerSchemes();
void setPowerSchemes(const std::vector<PowerScheme> &schemes, const GUID &active);
GUID activePowerScheme();
// A value of the active scheme as put in force by the last PowerSetActiveScheme; 0xffffffff
// when that scheme had no such setting.
DWORD appliedPowerValue(const GUID &subgroup, const GUID &setting, bool dc = false);

// PowerSettingAccessCheck answers ERROR_ACCESS_DENIED, and every change of a scheme is refused.
void setPowerSchemeAccess(bool mayWrite);
void setPwrShutdownAllowed(bool allowed);
void setPwrHibernateAllowed(bool allowed);

} // namespace sim
