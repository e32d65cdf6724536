#include "winapi/idle.h"
#include "winapi/Core.h"
#include "winapi/HostIdle.h"
#include "winapi/SimIdle.h"

#include <cstdint>
#include <time.h>

namespace {

struct IdleClock
{
    DWORD tickCount = 3600000; // an hour after boot
    DWORD lastInput = 3600000;
};

IdleClock &simulatedClock()
{
    return winapi_detail::resettable<IdleClock>();
}

} // namespace

// ---- sim controls ----

namespace sim {

void setTickCount(DWORD milliseconds)
{
    simulatedClock().tickCount = milliseconds;
}

void setLastInputTime(DWORD tickCount)
{
    simulatedClock().lastInput = tickCount;
}

void setIdleMilliseconds(DWORD milliseconds)
{
    simulatedClock().lastInput = simulatedClock().tickCount - milliseconds;
}

} // namespace sim

// ---- idle time and tick count ----

DWORD WINAPI GetTickCount()
{
    if (winapi_detail::simulated())
        return simulatedClock().tickCount;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms); // wraps at 2^32 like Windows' count
}

BOOL WINAPI GetLastInputInfo(PLASTINPUTINFO plii)
{
    if (winapi_detail::failing("GetLastInputInfo"))
        return FALSE;
    if (plii == nullptr || plii->cbSize != sizeof(LASTINPUTINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (winapi_detail::simulated()) {
        plii->dwTime = simulatedClock().lastInput;
        return TRUE;
    }
    // Without a display there is no input to see: the user counts as active.
    unsigned long idle = 0;
    if (!winapi_detail::hostIdleMilliseconds(idle))
        idle = 0;
    plii->dwTime = GetTickCount() - static_cast<DWORD>(idle);
    return TRUE;
}
