/*
 * Formats a printf message into a fixed 512-byte buffer; an encoding error gives an empty string.
 */
#include "skin/MessageText.h"

#include <cstdio>

QString formatMessageText(const char *format, va_list args)
{
    char buffer[512];
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (written < 0)
        buffer[0] = '\0';
    return QString::fromLatin1(buffer);
}
