#pragma once

#include "winapi/base.h"

// The platform GetVersionExW reports while sim::enable() is on: NT unless set,
// until sim::reset().
namespace sim {

void setPlatformId(DWORD platformId);

} // namespace sim
