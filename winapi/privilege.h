/*
 * Declares the token-privilege types, flags and functions: LUIDs, the variable-length
 * TOKEN_PRIVILEGES list, the access and attribute flags, and the four calls that open a token and
 * adjust it.
 */
#pragma once

// Privileges of the process token, as far as the program enables them.
#include "winapi/base.h"

typedef struct _LUID
{
    DWORD LowPart;
    LONG HighPart;
} LUID, *PLUID;

typedef struct _LUID_AND_ATTRIBUTES
{
    LUID Luid;
    DWORD Attributes;
} LUID_AND_ATTRIBUTES;

typedef struct _TOKEN_PRIVILEGES
{
    DWORD PrivilegeCount;
    // This is a trailing array. AdjustTokenPrivileges reads PrivilegeCount entries from it, so a
    // caller passing more than one entry must allocate room for all of them past the declared
    // single element.
    LUID_AND_ATTRIBUTES Privileges[1];
} TOKEN_PRIVILEGES, *PTOKEN_PRIVILEGES;

#define SE_PRIVILEGE_ENABLED 0x00000002L
#define TOKEN_ADJUST_PRIVILEGES 0x0020
#define TOKEN_QUERY 0x0008
#define SE_SHUTDOWN_NAME L"SeShutdownPrivilege"
#define ERROR_NO_SUCH_PRIVILEGE 1313L

HANDLE WINAPI GetCurrentProcess();
BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle);
BOOL WINAPI LookupPrivilegeValueW(LPCWSTR lpSystemName, LPCWSTR lpName, PLUID lpLuid);
BOOL WINAPI AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges,
                                  PTOKEN_PRIVILEGES NewState, DWORD BufferLength,
                                  PTOKEN_PRIVILEGES PreviousState, PDWORD ReturnLength);
