#pragma once

#include "winapi/power.h"

#include <string>
#include <vector>

// The power schemes are simulated in every run and live in the persisted machine
// state; the permissions hold while the process runs and return to their defaults
// at sim::reset(). Defaults: the user may write schemes, shutdown and hibernate are
// allowed.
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

} // namespace sim
