/*
 * Forces a planned Windows shutdown after quietly trying to enable the shutdown privilege, whose
 * own result is ignored.
 */
#include "engine/win32/Win32Shutdown.h"

#include "engine/win32/Win32Privilege.h"
#include "winapi/win32.h"

namespace Win32Shutdown {

bool shutDown()
{
    Win32Privilege::enableQuietly(L"SeShutdownPrivilege");
    return ExitWindowsEx(EWX_SHUTDOWN | EWX_FORCE, SHTDN_REASON_FLAG_PLANNED) != FALSE;
}

} // namespace Win32Shutdown
