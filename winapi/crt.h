#pragma once

// The Microsoft C run time's text calls that the process test uses, which the
// C library here does not have (declared by <stdlib.h> and <wchar.h> on Windows).
#include <cstddef>

typedef int errno_t;
#define _TRUNCATE (static_cast<std::size_t>(-1))
#define STRUNCATE 80

// The C run time's conversion: here every byte becomes the character of that
// code (Latin-1), whatever the C locale.
errno_t mbstowcs_s(std::size_t *pReturnValue, wchar_t *wcstr, std::size_t sizeInWords,
                   const char *mbstr, std::size_t count);
// Case-insensitive comparison as in the "C" locale: only A-Z fold.
int _wcsicmp(const wchar_t *string1, const wchar_t *string2);
