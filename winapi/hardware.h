#pragma once

// Display, monitor, disk and processor calls of the stand-in, with Windows' names.
#include "winapi/base.h"

typedef struct HDC__ *HDC;
typedef struct HWND__ *HWND;
typedef struct HMONITOR__ *HMONITOR;

struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT *LPRECT;
typedef const RECT *LPCRECT;

struct SECURITY_ATTRIBUTES
{
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES *LPSECURITY_ATTRIBUTES;

// Its size depends on the width of WCHAR: always write sizeof, never 840.
struct DISPLAY_DEVICEW
{
    DWORD cb;
    WCHAR DeviceName[32];
    WCHAR DeviceString[128];
    DWORD StateFlags;
    WCHAR DeviceID[128];
    WCHAR DeviceKey[128];
};
typedef DISPLAY_DEVICEW *PDISPLAY_DEVICEW;

typedef BOOL(CALLBACK *MONITORENUMPROC)(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM data);

#define CCHDEVICENAME 32
#define MONITORINFOF_PRIMARY 0x00000001

// The stand-in has no pixel geometry: both rectangles come back empty.
struct MONITORINFO
{
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
typedef MONITORINFO *LPMONITORINFO;

// szDevice is the monitor's display device name, "\\.\DISPLAY1" and so on. Its size
// depends on the width of WCHAR: always write sizeof.
struct MONITORINFOEXW : MONITORINFO
{
    WCHAR szDevice[CCHDEVICENAME];
};
typedef MONITORINFOEXW *LPMONITORINFOEXW;

// Display modes are not modelled: CreateDCW takes only a null one.
struct _devicemodeW;
typedef struct _devicemodeW DEVMODEW;

#define HORZSIZE 4
#define VERTSIZE 6
#define SM_CMONITORS 80

#define FILE_SHARE_READ 0x00000001
#define OPEN_EXISTING 3

BOOL WINAPI EnumDisplayDevicesW(LPCWSTR device, DWORD devNum, PDISPLAY_DEVICEW displayDevice,
                                DWORD flags);
HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);
BOOL WINAPI EnumDisplayMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC callback, LPARAM data);
BOOL WINAPI GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info);
HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW *devMode);
BOOL WINAPI DeleteDC(HDC dc);
int WINAPI GetDeviceCaps(HDC dc, int index);
int WINAPI GetSystemMetrics(int index);
void WINAPI Sleep(DWORD milliseconds);
HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                          DWORD flagsAndAttributes, HANDLE templateFile);
BOOL WINAPI GetDevicePowerState(HANDLE device, BOOL *on);

// The compiler intrinsic of Windows compilers (<intrin.h>): the four registers
// EAX, EBX, ECX, EDX that the CPUID instruction gives for one leaf.
void __cpuid(int cpuInfo[4], int function);
