/*
 * Enables one named privilege in this process's token, in four steps that stop at the first
 * failure: the platform check, the lookup of the privilege's identifier, opening the token and
 * adjusting it. `enable` and `enableQuietly` share this path and differ only in whether each
 * failure is shown in an mbox over the active window.
 */
#include "engine/win32/Win32Privilege.h"

#include "skin/mbox.h"
#include "winapi/win32.h"

#include <QApplication>

#include <cstring>

namespace {

void show(const char *format, DWORD error)
{
    mbox box(QApplication::activeWindow(), format, error);
    box.exec();
}

// With `speaking` false every failure only returns false; with it true the step's error code from
// GetLastError is shown first.
bool enablePrivilege(const wchar_t *name, bool speaking)
{
    OSVERSIONINFOW version;
    std::memset(&version, 0, sizeof version);
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    GetVersionExW(&version);
    // The token steps below run only on an NT-based platform.
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT) {
        if (speaking) {
            mbox box(QApplication::activeWindow(), "Error: System is not NT based");
            box.exec();
        }
        return false;
    }

    LUID luid;
    if (!LookupPrivilegeValueW(nullptr, name, &luid)) {
        if (speaking)
            show("LookupPrivilegeValue error: %u\n", GetLastError());
        return false;
    }

    // One entry, so the fixed-size TOKEN_PRIVILEGES holds it without extra room.
    TOKEN_PRIVILEGES privileges;
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Luid = luid;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;

    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) {
        if (speaking)
            show("OpenProcessToken error: %u\n", GetLastError());
        return false;
    }

    // FALSE leaves the token's other privileges as they are, and the null buffers ask for no
    // previous state.
    if (!AdjustTokenPrivileges(token, FALSE, &privileges, sizeof(TOKEN_PRIVILEGES), nullptr,
                               nullptr)) {
        if (speaking)
            show("AdjustTokenPrivileges error: %u\n", GetLastError());
        CloseHandle(token);
        return false;
    }
    // Success even if Windows assigned not every privilege (ERROR_NOT_ALL_ASSIGNED).
    CloseHandle(token);
    return true;
}

} // namespace

namespace Win32Privilege {

bool enable(const wchar_t *name)
{
    return enablePrivilege(name, true);
}

bool enableQuietly(const wchar_t *name)
{
    return enablePrivilege(name, false);
}

} // namespace Win32Privilege
