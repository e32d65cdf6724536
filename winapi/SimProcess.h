#pragma once

#include "winapi/base.h"

#include <string>
#include <vector>

// Simulated processes; in effect while sim::enable() is on.
namespace sim {

struct Process
{
    DWORD id = 0;
    std::wstring moduleName; // base name of the first module, "notepad.exe"
    bool canOpen = true;     // false: OpenProcess is refused (another user's, System)
    bool modulesReadable = true;
};

// Replaces the process list, in the order EnumProcesses reports it. The
// default list holds System (4, cannot be opened), explorer.exe and the
// calling process.
void setProcesses(const std::vector<Process> &processes);
std::vector<Process> processes();
// The identifier GetCurrentProcessId reports (default 1000).
void setCurrentProcessId(DWORD id);

} // namespace sim
