#pragma once

// The user's idle time (GetLastInputInfo, USER32) and the tick count it is
// measured against (GetTickCount, KERNEL32).
#include "winapi/base.h"

typedef struct tagLASTINPUTINFO
{
    UINT cbSize;
    DWORD dwTime;
} LASTINPUTINFO, *PLASTINPUTINFO;

BOOL WINAPI GetLastInputInfo(PLASTINPUTINFO plii);
DWORD WINAPI GetTickCount();
