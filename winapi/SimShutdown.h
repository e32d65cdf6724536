#pragma once

#include "winapi/base.h"

#include <vector>

// ExitWindowsEx never shuts this machine down: each successful call is recorded in the
// persisted machine state, so a test sees calls made by a child process too.
namespace sim {

struct ExitWindowsCall
{
    UINT flags;
    DWORD reason;
};

std::vector<ExitWindowsCall> exitWindowsCalls();

} // namespace sim
