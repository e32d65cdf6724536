#pragma once

// The one header through which the Win32* classes reach Windows. Off Windows
// it declares the project's own stand-in for the few calls the program makes.
#ifdef _WIN32
// windows.h first: powrprof.h and psapi.h use its types without including it.
#include <windows.h>

#include <intrin.h>
#include <powrprof.h>
#include <psapi.h>
#include <stdlib.h>
#include <wchar.h>
#else
#include "winapi/base.h"
#include "winapi/crt.h"
#include "winapi/crypt.h"
#include "winapi/hardware.h"
#include "winapi/idle.h"
#include "winapi/memory.h"
#include "winapi/module.h"
#include "winapi/power.h"
#include "winapi/privilege.h"
#include "winapi/process.h"
#include "winapi/registry.h"
#include "winapi/shutdown.h"
#include "winapi/version.h"
#endif
