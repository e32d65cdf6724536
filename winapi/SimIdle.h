#pragma once

#include "winapi/base.h"

// The simulated clock and the user's last input; in effect while sim::enable() is
// on. The clock stands still unless set: an hour after boot, with input just now,
// until sim::reset().
namespace sim {

void setTickCount(DWORD milliseconds);
// May lie ahead of the tick count, as the stamps of SendInput can.
void setLastInputTime(DWORD tickCount);
void setIdleMilliseconds(DWORD milliseconds); // last input = tick count - milliseconds

} // namespace sim
