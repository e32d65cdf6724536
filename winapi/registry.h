#pragma once

// The registry calls of the stand-in: reading values of keys under
// HKEY_LOCAL_MACHINE. The machine registry lives in the simulated machine state,
// so a value set once is found again by every later run. The calls answer as
// 64-bit Windows does a 64-bit program: KEY_WOW64_32KEY opens the keys of SOFTWARE
// in the 32-bit view.
#include "winapi/base.h"

typedef struct HKEY__ *HKEY;
typedef HKEY *PHKEY;
typedef DWORD REGSAM;
typedef BYTE *LPBYTE;

#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))

#define KEY_READ 0x20019u
// A 64-bit program's access to the 32-bit view of HKEY_LOCAL_MACHINE\SOFTWARE.
#define KEY_WOW64_32KEY 0x0200u

#define REG_SZ 1u

LONG WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result);
// valueName null or empty reads the key's default value. Data sizes are in bytes,
// so a text of N characters and its terminator take (N + 1) * sizeof(WCHAR).
LONG WINAPI RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                             LPBYTE data, LPDWORD dataSize);
LONG WINAPI RegCloseKey(HKEY key);
