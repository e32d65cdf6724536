#pragma once

// Shutting Windows down, as far as the program uses it.
#include "winapi/base.h"

#define EWX_SHUTDOWN 0x00000001
#define EWX_FORCE 0x00000004
#define SHTDN_REASON_FLAG_PLANNED 0x80000000
#define ERROR_PRIVILEGE_NOT_HELD 1314L

BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD dwReason);
