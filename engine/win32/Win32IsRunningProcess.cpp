#include "engine/win32/Win32IsRunningProcess.h"

#include <cstring>

namespace {

const DWORD maxProcesses = 1024;
// A name and its terminating zero must fit a MAX_PATH buffer.
const std::size_t maxNameLength = MAX_PATH - 1;

} // namespace

Win32IsRunningProcess::~Win32IsRunningProcess() {}

bool Win32IsRunningProcess::isRunning(const char *name, DWORD *processId)
{
    if (!isValidName(name))
        return false;

    WCHAR wideName[MAX_PATH];
    std::memset(wideName, 0, sizeof wideName);
    if (!toWideName(name, wideName))
        return false;

    DWORD processes[maxProcesses];
    DWORD bytesReturned = 0;
    if (!EnumProcesses(processes, sizeof processes, &bytesReturned))
        return false;
    const DWORD count = bytesReturned / sizeof(DWORD);

    const DWORD self = GetCurrentProcessId();
    for (DWORD i = 0; i < count; ++i) {
        if (processes[i] == self)
            continue;
        if (isProcessNamed(wideName, processes[i])) {
            *processId = processes[i];
            return true;
        }
    }
    return false;
}

bool Win32IsRunningProcess::isValidName(const char *name)
{
    for (const char *c = name; *c; ++c) {
        switch (*c) {
        case '*':
        case '/':
        case '<':
        case '>':
        case '?':
        case '\\':
            return false;
        default:
            break;
        }
    }
    return true;
}

bool Win32IsRunningProcess::toWideName(const char *name, WCHAR wideName[MAX_PATH])
{
    const std::size_t length = std::strlen(name);
    if (length > maxNameLength)
        return false;
    std::size_t converted = 0;
    mbstowcs_s(&converted, wideName, MAX_PATH, name, length);
    return true;
}

bool Win32IsRunningProcess::isProcessNamed(const WCHAR *wideName, DWORD processId)
{
    WCHAR moduleName[MAX_PATH];
    std::memset(moduleName, 0, sizeof moduleName);

    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (process == nullptr)
        return false;

    HMODULE firstModule = nullptr;
    DWORD bytesNeeded = 0;
    bool haveName = false;
    if (EnumProcessModules(process, &firstModule, sizeof firstModule, &bytesNeeded))
        haveName = GetModuleBaseNameW(process, firstModule, moduleName, MAX_PATH) != 0;
    CloseHandle(process);

    // A process whose module name cannot be read is passed over; comparing its
    // empty buffer would let an empty name match it.
    return haveName && _wcsicmp(moduleName, wideName) == 0;
}
