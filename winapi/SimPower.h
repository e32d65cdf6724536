#pragma once

#include "winapi/power.h"

#include <string>
#include <vector>

// The simulated power schemes live in the persisted machine state; the other
// controls hold while the process runs and return to their defaults at
// sim::reset(). Defaults: the user may write schemes, shutdown and hibernate
// are allowed, the platform is NT and the user holds the shutdown privilege.
namespace sim {

struct PowerScheme
{
    UINT index = 0;
    std::wstring name;
    std::wstring description;
    POWER_POLICY policy{};
};

// A policy with realistic fixed parts and the given time-outs in minutes
// (0 = never) and AC/DC idle action.
POWER_POLICY makePowerPolicy(UINT monitorMinutes, UINT diskMinutes, UINT idleMinutes,
                             POWER_ACTION idleAction = PowerActionSleep);

std::vector<PowerScheme> powerSchemes();
void setPowerSchemes(const std::vector<PowerScheme> &schemes, UINT active);
UINT activePowerScheme();
// The policy passed with the last successful SetActivePwrScheme (the one in
// force), and the global policy that went with it.
POWER_POLICY appliedPowerPolicy();
GLOBAL_POWER_POLICY appliedGlobalPowerPolicy();

void setCanUserWritePwrScheme(bool canWrite);
void setPwrShutdownAllowed(bool allowed);
void setPwrHibernateAllowed(bool allowed);

// The simulated clock stands still unless set.
void setTickCount(DWORD milliseconds);
void setLastInputTime(DWORD tickCount);
void setIdleMilliseconds(DWORD milliseconds); // last input = tick count - milliseconds

void setPlatformId(DWORD platformId);

void setPrivilegeHeld(const std::wstring &name, bool held);
bool isPrivilegeEnabled(const std::wstring &name);
// Tokens opened with OpenProcessToken and not yet closed.
int openTokenCount();

} // namespace sim
