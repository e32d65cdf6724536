#include "winapi/HostIdle.h"

// Kept apart from the other sources: Xlib's macros (Bool, Status, None) would
// clash with Windows' names.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace winapi_detail {

bool hostIdleMilliseconds(unsigned long &milliseconds)
{
    // One connection for the life of the process; tried again while none is open,
    // so a display that comes later is still seen.
    static Display *display = nullptr;
    static bool hasExtension = false;
    if (display == nullptr) {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return false;
        int eventBase = 0;
        int errorBase = 0;
        hasExtension = XScreenSaverQueryExtension(display, &eventBase, &errorBase) != 0;
    }
    if (!hasExtension)
        return false;
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (info == nullptr)
        return false;
    const bool ok = XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) != 0;
    if (ok)
        milliseconds = info->idle;
    XFree(info);
    return ok;
}

} // namespace winapi_detail
