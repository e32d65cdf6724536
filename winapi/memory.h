#pragma once

// Local memory (LocalAlloc, LocalFree): the blocks that Windows calls hand to the caller.
#include "winapi/base.h"

typedef HANDLE HLOCAL;

#define LMEM_FIXED 0x0000u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// Only fixed blocks: the handle is the block's address.
HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes);
// Null on success; a handle that LocalAlloc never gave out comes back.
HLOCAL WINAPI LocalFree(HLOCAL hMem);
