#pragma once

#include <Qt>

// On Windows the rounded mask hides the dialog's frame. Elsewhere the window manager draws the
// frame outside the client area, where no mask reaches, so the skinned windows ask for none.
inline Qt::WindowFlags skinDialogFlags()
{
#ifdef _WIN32
    return {};
#else
    return Qt::FramelessWindowHint;
#endif
}
