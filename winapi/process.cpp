#include "winapi/process.h"
#include "winapi/Core.h"
#include "winapi/SimProcess.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <dirent.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

struct SimProcesses
{
    std::vector<sim::Process> list;
    DWORD currentId = 1000;
};

std::vector<sim::Process> defaultProcesses(DWORD currentId)
{
    return {{4, L"System", false, false},
            {612, L"explorer.exe", true, true},
            {currentId, L"Solvane2.exe", true, true}};
}

// Never destroyed: the stand-in is called from destructors at exit.
SimProcesses &simProcesses()
{
    static SimProcesses *s = [] {
        auto *fresh = new SimProcesses;
        fresh->list = defaultProcesses(fresh->currentId);
        winapi_detail::addResetHook([] {
            simProcesses().currentId = 1000;
            simProcesses().list = defaultProcesses(1000);
        });
        return fresh;
    }();
    return *s;
}

// What an opened process handle knows: its first module's base name, read once
// at opening, as Windows keeps the module list of a running process.
struct ProcessObject : winapi_detail::HandleObject
{
    DWORD access = 0;
    std::wstring moduleName;
    bool modulesReadable = true;
};

// The first module handle of every process: the executable's image base.
HMODULE const mainModule = reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x400000));

bool isDecimal(const char *text)
{
    if (*text == '\0')
        return false;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

// The file name of a host process's executable; false when the link cannot be
// read (another user's process, a kernel thread, a process that has ended).
bool hostModuleName(DWORD pid, std::wstring &name)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%u/exe", pid);
    // Called for every process once a second: the usual path lives on the stack.
    char shortTarget[PATH_MAX];
    std::vector<char> longTarget;
    const char *target = shortTarget;
    ssize_t n = ::readlink(path, shortTarget, sizeof shortTarget);
    if (n < 0)
        return false;
    for (std::size_t size = sizeof shortTarget; static_cast<std::size_t>(n) == size;) {
        size *= 2;
        longTarget.resize(size);
        n = ::readlink(path, longTarget.data(), size);
        if (n < 0)
            return false;
        target = longTarget.data();
    }
    std::size_t length = static_cast<std::size_t>(n);
    // A program replaced or removed on disk while it runs is still that program.
    static const char deleted[] = " (deleted)";
    const std::size_t deletedLength = sizeof deleted - 1;
    if (length > deletedLength &&
        std::memcmp(target + length - deletedLength, deleted, deletedLength) == 0)
        length -= deletedLength;
    std::size_t start = 0;
    bool ascii = true;
    for (std::size_t i = 0; i < length; ++i) {
        if (target[i] == '/') {
            start = i + 1;
            ascii = true;
        } else if (static_cast<unsigned char>(target[i]) >= 0x80) {
            ascii = false;
        }
    }
    // File names are UTF-8 here; Windows would give the same characters.
    if (ascii)
        name.assign(target + start, target + length);
    else
        name = QString::fromUtf8(target + start, static_cast<qsizetype>(length - start))
                   .toStdWString();
    return true;
}

} // namespace

namespace sim {

void setProcesses(const std::vector<Process> &processes)
{
    simProcesses().list = processes;
}

std::vector<Process> processes()
{
    return simProcesses().list;
}

void setCurrentProcessId(DWORD id)
{
    simProcesses().currentId = id;
}

} // namespace sim

BOOL WINAPI EnumProcesses(DWORD *lpidProcess, DWORD cb, LPDWORD lpcbNeeded)
{
    if (winapi_detail::failing("EnumProcesses"))
        return FALSE;
    if (lpidProcess == nullptr || lpcbNeeded == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD capacity = cb / sizeof(DWORD);
    DWORD count = 0;
    if (winapi_detail::simulated()) {
        for (const auto &p : simProcesses().list) {
            if (count == capacity)
                break;
            lpidProcess[count++] = p.id;
        }
    } else {
        DIR *dir = ::opendir("/proc");
        if (dir == nullptr) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        while (count < capacity) {
            const dirent *entry = ::readdir(dir);
            if (entry == nullptr)
                break;
            if (isDecimal(entry->d_name))
                lpidProcess[count++] = static_cast<DWORD>(std::strtoul(entry->d_name, nullptr, 10));
        }
        ::closedir(dir);
    }
    // As on Windows, a full array is no error: the caller cannot tell whether more exist.
    *lpcbNeeded = count * sizeof(DWORD);
    return TRUE;
}

DWORD WINAPI GetCurrentProcessId()
{
    if (winapi_detail::simulated())
        return simProcesses().currentId;
    return static_cast<DWORD>(::getpid());
}

HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId)
{
    (void)bInheritHandle;
    if (winapi_detail::failing("OpenProcess"))
        return nullptr;
    auto object = std::make_unique<ProcessObject>();
    object->access = dwDesiredAccess;
    if (winapi_detail::simulated()) {
        const sim::Process *found = nullptr;
        for (const auto &p : simProcesses().list) {
            if (p.id == dwProcessId) {
                found = &p;
                break;
            }
        }
        if (found == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        if (!found->canOpen) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        object->moduleName = found->moduleName;
        object->modulesReadable = found->modulesReadable;
    } else if (!hostModuleName(dwProcessId, object->moduleName)) {
        // Another user's process is refused; one without an executable (a kernel
        // thread, like Windows' Idle process) or one that has ended is no valid
        // target. Telling the two apart would cost a second lookup per process.
        SetLastError(errno == ENOENT ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return winapi_detail::newHandle(std::move(object));
}

BOOL WINAPI EnumProcessModules(HANDLE hProcess, HMODULE *lphModule, DWORD cb, LPDWORD lpcbNeeded)
{
    if (winapi_detail::failing("EnumProcessModules"))
        return FALSE;
    auto *process = winapi_detail::handleAs<ProcessObject>(hProcess);
    if (process == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if ((process->access & (PROCESS_QUERY_INFORMATION | PROCESS_VM_READ)) !=
            (PROCESS_QUERY_INFORMATION | PROCESS_VM_READ) ||
        !process->modulesReadable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (lpcbNeeded == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the first module (the executable) is modelled.
    if (lphModule != nullptr && cb >= sizeof(HMODULE))
        lphModule[0] = mainModule;
    *lpcbNeeded = sizeof(HMODULE);
    return TRUE;
}

DWORD WINAPI GetModuleBaseNameW(HANDLE hProcess, HMODULE hModule, LPWSTR lpBaseName, DWORD nSize)
{
    if (winapi_detail::failing("GetModuleBaseNameW"))
        return 0;
    auto *process = winapi_detail::handleAs<ProcessObject>(hProcess);
    if (process == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!process->modulesReadable ||
        (process->access & (PROCESS_QUERY_INFORMATION | PROCESS_VM_READ)) !=
            (PROCESS_QUERY_INFORMATION | PROCESS_VM_READ)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    if (hModule != nullptr && hModule != mainModule) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (lpBaseName == nullptr || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Truncated to the buffer, as Windows does.
    const std::size_t length = std::min<std::size_t>(process->moduleName.size(), nSize - 1);
    std::wmemcpy(lpBaseName, process->moduleName.data(), length);
    lpBaseName[length] = L'\0';
    return static_cast<DWORD>(length);
}
