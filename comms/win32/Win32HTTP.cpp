#include "comms/win32/Win32HTTP.h"

#include "winapi/win32.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace {

// The value holds at most 129 characters and the terminator.
constexpr DWORD kMaxValueChars = 130;
constexpr const WCHAR *kKeyPath = L"SOFTWARE\\Solvane";

} // namespace

Win32HTTP::~Win32HTTP() = default;

bool Win32HTTP::getStoredClientId(wchar_t *buffer, int size)
{
    // Twice the room that is read, all zero, so the text is terminated even
    // when the registry data is not.
    std::vector<WCHAR> work(2 * kMaxValueChars, 0);

    // The installer is 32-bit and writes the 32-bit view, which a 64-bit build sees
    // only with KEY_WOW64_32KEY (32-bit Windows ignores the flag). The native view is
    // read only when that key is not there: a key without the value means none stored.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_READ | KEY_WOW64_32KEY, &key) !=
            ERROR_SUCCESS &&
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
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
