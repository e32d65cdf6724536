#pragma once

// Windows' base types (DWORD, WCHAR, BOOL…) alone, for the engine's abstract services
// that name them: Windows' own there, the stand-in's here. The Win32 classes include
// win32.h instead.
#ifdef _WIN32
#include <windows.h>
#else
#include "winapi/base.h"
#endif
