#pragma once

// Per-user data protection (DPAPI), as far as the program uses it.
#include "winapi/memory.h"

typedef void *PVOID;

struct DATA_BLOB
{
    DWORD cbData;
    BYTE *pbData;
};
typedef DATA_BLOB *PDATA_BLOB;

struct CRYPTPROTECT_PROMPTSTRUCT;

#define CRYPTPROTECT_UI_FORBIDDEN 0x1

// The output's pbData is freed with LocalFree.
BOOL WINAPI CryptProtectData(DATA_BLOB *pDataIn, LPCWSTR szDataDescr, DATA_BLOB *pOptionalEntropy,
                             PVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT *pPromptStruct,
                             DWORD dwFlags, DATA_BLOB *pDataOut);
BOOL WINAPI CryptUnprotectData(DATA_BLOB *pDataIn, LPWSTR *ppszDataDescr,
                               DATA_BLOB *pOptionalEntropy, PVOID pvReserved,
                               CRYPTPROTECT_PROMPTSTRUCT *pPromptStruct, DWORD dwFlags,
                               DATA_BLOB *pDataOut);
