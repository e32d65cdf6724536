#include "comms/win32/Win32HTTP.h"

#include "winapi/win32.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace {

// The value holds at most 129 characters and the terminator.
constexpr DWORD kMaxValueChars = 130;

} // namespace

Win32HTTP::~Win32HTTP() = default;

bool Win32HTTP::getStoredClientId(wchar_t *buffer, int size)
{
    // Twice the room that is read, all zero, so the text is terminated even
    // when the registry data is not.
    std::vector<WCHAR> work(2 * kMaxValueChars, 0);

    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Solvane", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD bytes = kMaxValueChars * sizeof(WCHAR);
    const LONG result = RegQueryValueExW(key, nullptr, nullptr, nullptr,
                                         reinterpret_cast<LPBYTE>(work.data()), &bytes);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return false;

    if (!buffer || size <= 0)
        return false;
    const size_t length = std::min(std::wcslen(work.data()), static_cast<size_t>(size) - 1);
    std::copy_n(work.data(), length, buffer);
    buffer[length] = L'\0';
    return true;
}
