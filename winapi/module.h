#pragma once

// Run-time binding of system libraries (LoadLibraryW, GetProcAddress).
#include "winapi/base.h"

typedef void *HMODULE;
// As on Windows, a bound function comes back as this generic type and is cast
// to its real type by the caller.
typedef INT_PTR(WINAPI *FARPROC)();

#define ERROR_MOD_NOT_FOUND 126L

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
