#include "engine/win32/Win32IsRunningProcess.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

const DWORD maxProcesses = 1024;
// A name and its terminating zero must fit a MAX_PATH buffer.
const std::size_t maxNameLength = MAX_PATH - 1;

} // namespace

Win32IsRunningProcess::~Win32IsRunningProcess() {}

bool Win32IsRunningProcess::isRunning(const char *name, DWORD *processId)
{
    WCHAR wideName[MAX_PATH];
    if (!toWantedName(name, wideName))
        return false;
    const WCHAR *wanted[] = {wideName};
    DWORD found = 0;
    if (indexOfNamed(wanted, 1, &found) < 0)
        return false;
    *processId = found;
    return true;
}

int Win32IsRunningProcess::indexOfRunning(const QByteArrayList &names)
{
    std::vector<std::array<WCHAR, MAX_PATH>> wideNames(names.size());
    // A refused name stays null, so the positions still match the list.
    std::vector<const WCHAR *> wanted(names.size(), nullptr);
    bool anyWanted = false;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (toWantedName(names[i].constData(), wideNames[i].data())) {
            wanted[i] = wideNames[i].data();
            anyWanted = true;
        }
    }
    // Nothing to look for: the processes are not listed at all.
    if (!anyWanted)
        return -1;
    DWORD found = 0;
    return indexOfNamed(wanted.data(), static_cast<int>(wanted.size()), &found);
}

bool Win32IsRunningProcess::toWantedName(const char *name, WCHAR wideName[MAX_PATH])
{
    if (!isValidName(name))
        return false;
    std::memset(wideName, 0, MAX_PATH * sizeof(WCHAR));
    return toWideName(name, wideName);
}

int Win32IsRunningProcess::indexOfNamed(const WCHAR *const *wanted, int count, DWORD *processId)
{
    DWORD processes[maxProcesses];
    DWORD bytesReturned = 0;
    if (!EnumProcesses(processes, sizeof processes, &bytesReturned))
        return -1;
    const DWORD processCount = bytesReturned / sizeof(DWORD);

    const DWORD self = GetCurrentProcessId();
    // Each process is opened once, whatever the number of names; only names
    // before the best match so far are still worth comparing.
    int best = -1;
    for (DWORD p = 0; p < processCount && best != 0; ++p) {
        if (processes[p] == self)
            continue;
        WCHAR moduleName[MAX_PATH];
        if (!readModuleName(processes[p], moduleName))
            continue;
        const int limit = best < 0 ? count : best;
        for (int i = 0; i < limit; ++i) {
            if (wanted[i] != nullptr && _wcsicmp(moduleName, wanted[i]) == 0) {
                best = i;
                *processId = processes[p];
                break;
            }
        }
    }
    return best;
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

bool Win32IsRunningProcess::readModuleName(DWORD processId, WCHAR moduleName[MAX_PATH])
{
    std::memset(moduleName, 0, MAX_PATH * sizeof(WCHAR));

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
    return haveName;
}
