/*
 * Gives the two Microsoft C run time text calls the C library here lacks. mbstowcs_s widens each
 * byte one to one into a wide buffer, with the size checks, size query and truncation of the
 * original. _wcsicmp compares wide strings after folding only A-Z to lower case.
 */
#include "winapi/crt.h"

#include <cerrno>

namespace {

wchar_t foldCase(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

} // namespace

errno_t mbstowcs_s(std::size_t *pReturnValue, wchar_t *wcstr, std::size_t sizeInWords,
                   const char *mbstr, std::size_t count)
{
    if (mbstr == nullptr || (wcstr == nullptr && sizeInWords > 0) ||
        (wcstr != nullptr && sizeInWords == 0)) {
        if (wcstr != nullptr && sizeInWords > 0)
            wcstr[0] = L'\0';
        return EINVAL;
    }
    std::size_t length = 0;
    // The length stops at the terminator, or after count bytes unless count is _TRUNCATE.
    while ((count == _TRUNCATE || length < count) && mbstr[length] != '\0')
        ++length;
    // A null buffer with size zero is a size query: the needed size, terminator included.
    if (wcstr == nullptr) {
        if (pReturnValue != nullptr)
            *pReturnValue = length + 1;
        return 0;
    }
    errno_t result = 0;
    if (length + 1 > sizeInWords) {
        if (count != _TRUNCATE) {
            wcstr[0] = L'\0';
            if (pReturnValue != nullptr)
                *pReturnValue = 0;
            return ERANGE;
        }
        // For example "abcdef" into 4 words under _TRUNCATE: length 6 needs 7, is cut to 3, giving
        // "abc", STRUNCATE and a returned size of 4.
        length = sizeInWords - 1;
        result = STRUNCATE;
    }
    for (std::size_t i = 0; i < length; ++i)
        wcstr[i] = static_cast<wchar_t>(static_cast<unsigned char>(mbstr[i]));
    wcstr[length] = L'\0';
    if (pReturnValue != nullptr)
        *pReturnValue = length + 1;
    return result;
}

int _wcsicmp(const wchar_t *string1, const wchar_t *string2)
{
    for (;; ++string1, ++string2) {
        const wchar_t a = foldCase(*string1);
        const wchar_t b = foldCase(*string2);
        // The loop stops at the first difference or at a shared terminator, so "ABC" against "abd"
        // returns -1.
        if (a != b || a == L'\0')
            return a < b ? -1 : (a > b ? 1 : 0);
    }
}
