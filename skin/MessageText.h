#pragma once

#include <QString>

#include <cstdarg>

// The dialogs' message buffer: 512 bytes, so at most 511 characters; a longer text is cut,
// never written past the buffer. The bytes are read as Latin-1.
QString formatMessageText(const char *format, va_list args) __attribute__((format(printf, 1, 0)));
