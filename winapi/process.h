#pragma once

// Process status functions (PSAPI) and the few run-time calls the process
// test needs.
#include "winapi/base.h"
#include "winapi/module.h"

#include <cstddef>

#define MAX_PATH 260

#define PROCESS_VM_READ 0x0010
#define PROCESS_QUERY_INFORMATION 0x0400

typedef int errno_t;
#define _TRUNCATE (static_cast<std::size_t>(-1))
#define STRUNCATE 80

BOOL WINAPI EnumProcesses(DWORD *lpidProcess, DWORD cb, LPDWORD lpcbNeeded);
DWORD WINAPI GetCurrentProcessId();
HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
BOOL WINAPI EnumProcessModules(HANDLE hProcess, HMODULE *lphModule, DWORD cb, LPDWORD lpcbNeeded);
DWORD WINAPI GetModuleBaseNameW(HANDLE hProcess, HMODULE hModule, LPWSTR lpBaseName, DWORD nSize);

// The C run time's conversion: here every byte becomes the character of that
// code (Latin-1), whatever the C locale.
errno_t mbstowcs_s(std::size_t *pReturnValue, wchar_t *wcstr, std::size_t sizeInWords,
                   const char *mbstr, std::size_t count);
// Case-insensitive comparison as in the "C" locale: only A-Z fold.
int _wcsicmp(const wchar_t *string1, const wchar_t *string2);
