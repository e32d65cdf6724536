/*
 * Answers GetVersionExW with fixed version data chosen by platform id. VER_PLATFORM_WIN32_NT gets
 * 5.1, build 2600 and a service-pack string, and any other id gets 4.90, build 3000 and an empty
 * string. While simulation is on, the id comes from a resettable setting that sim::setPlatformId
 * changes; otherwise it is NT.
 */
#include "winapi/version.h"
#include "winapi/Core.h"
#include "winapi/SimVersion.h"

#include <cwchar>

namespace {

struct SimulatedPlatform
{
    // The default, until a test sets another id.
    DWORD id = VER_PLATFORM_WIN32_NT;
};

SimulatedPlatform &simulatedPlatform()
{
    return winapi_detail::resettable<SimulatedPlatform>();
}

} // namespace

namespace sim {

void setPlatformId(DWORD platformId)
{
    simulatedPlatform().id = platformId;
}

} // namespace sim

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation)
{
    if (winapi_detail::failing("GetVersionExW"))
        return FALSE;
    // The size field must match exactly, so a caller passing a larger structure is refused.
    if (lpVersionInformation == nullptr ||
        lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const DWORD platform =
        winapi_detail::simulated() ? simulatedPlatform().id : DWORD(VER_PLATFORM_WIN32_NT);
    *lpVersionInformation = OSVERSIONINFOW{};
    lpVersionInformation->dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    // Every other id, including VER_PLATFORM_WIN32s, takes the second branch.
    if (platform == VER_PLATFORM_WIN32_NT) {
        lpVersionInformation->dwMajorVersion = 5;
        lpVersionInformation->dwMinorVersion = 1;
        lpVersionInformation->dwBuildNumber = 2600;
        std::wcscpy(lpVersionInformation->szCSDVersion, L"Service Pack 3");
    } else {
        lpVersionInformation->dwMajorVersion = 4;
        lpVersionInformation->dwMinorVersion = 90;
        lpVersionInformation->dwBuildNumber = 3000;
    }
    lpVersionInformation->dwPlatformId = platform;
    return TRUE;
}
