/*
 * Simulates run-time binding of the power library. LoadLibraryW recognises only "powrprof" and
 * returns a fixed module handle. GetProcAddress accepts only that handle and looks names up in a
 * static table that maps each export name to this program's own Power* functions. Tests can hide
 * single exports through sim::setExportMissing, and a hidden name then fails just like an unknown
 * one. Both entry points check winapi_detail::failing first, so a test can make either call fail
 * outright.
 */
#include "winapi/module.h"
#include "winapi/Core.h"
#include "winapi/SimModule.h"
#include "winapi/power.h"

#include <cstring>
#include <cwctype>
#include <set>
#include <string>

namespace {

// GCC accepts a cast between unrelated function types only through void(*)().
template <class F> FARPROC asFarProc(F *function)
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

// One row of the table that GetProcAddress searches in order with strcmp, so lookups are
// case-sensitive.
struct Export
{
    const char *name;
    FARPROC address;
};

// POWRPROF is the one library the program binds at run time.
const Export powrprofExports[] = {
    {"PowerGetActiveScheme", asFarProc(&PowerGetActiveScheme)},
    {"PowerSetActiveScheme", asFarProc(&PowerSetActiveScheme)},
    {"PowerEnumerate", asFarProc(&PowerEnumerate)},
    {"PowerReadFriendlyName", asFarProc(&PowerReadFriendlyName)},
    {"PowerReadDescription", asFarProc(&PowerReadDescription)},
    {"PowerWriteFriendlyName", asFarProc(&PowerWriteFriendlyName)},
    {"PowerWriteDescription", asFarProc(&PowerWriteDescription)},
    {"PowerReadACValueIndex", asFarProc(&PowerReadACValueIndex)},
    {"PowerReadDCValueIndex", asFarProc(&PowerReadDCValueIndex)},
    {"PowerWriteACValueIndex", asFarProc(&PowerWriteACValueIndex)},
    {"PowerWriteDCValueIndex", asFarProc(&PowerWriteDCValueIndex)},
    {"PowerDuplicateScheme", asFarProc(&PowerDuplicateScheme)},
    {"PowerDeleteScheme", asFarProc(&PowerDeleteScheme)},
    {"PowerSettingAccessCheck", asFarProc(&PowerSettingAccessCheck)},
    {"IsPwrShutdownAllowed", asFarProc(&IsPwrShutdownAllowed)},
    {"IsPwrHibernateAllowed", asFarProc(&IsPwrHibernateAllowed)},
};

// A module handle is the library's image base on Windows; any fixed value will do.
HMODULE const powrprofModule = reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x74a00000));

// Never destroyed: the stand-in is called from destructors at exit.
std::set<std::string> &missingExports()
{
    // The set is made on first use and never freed. The reset hook is registered once inside the
    // initializer, so a reset empties this same set rather than replacing it.
    static std::set<std::string> *missing = [] {
        winapi_detail::addResetHook([] { missingExports().clear(); });
        return new std::set<std::string>();
    }();
    return *missing;
}

// Only the given name is lower-cased, so known must already be lower-case. "PowrProf.DLL" matches
// "powrprof", but a full path or a name with trailing spaces does not.
bool sameLibraryName(LPCWSTR given, const wchar_t *known)
{
    std::wstring name;
    for (; *given; ++given)
        name += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(*given)));
    return name == known || name == std::wstring(known) + L".dll";
}

} // namespace

namespace sim {

// Inserting a name twice or erasing an absent one is harmless. The change affects later
// GetProcAddress calls, not addresses already handed out.
void setExportMissing(const char *function, bool missing)
{
    if (missing)
        missingExports().insert(function);
    else
        missingExports().erase(function);
}

} // namespace sim

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName)
{
    // The test-made failure is checked before the arguments, so it applies even to a valid call.
    if (winapi_detail::failing("LoadLibraryW"))
        return nullptr;
    if (lpLibFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (sameLibraryName(lpLibFileName, L"powrprof"))
        return powrprofModule;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    if (winapi_detail::failing("GetProcAddress"))
        return nullptr;
    // The handle must equal the constant exactly; any other value, null included, is an invalid
    // handle.
    if (hModule != powrprofModule) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A null name, a hidden name and an unknown name all end in ERROR_PROC_NOT_FOUND.
    if (lpProcName != nullptr && missingExports().count(lpProcName) == 0) {
        for (const auto &e : powrprofExports) {
            if (std::strcmp(e.name, lpProcName) == 0)
                return e.address;
        }
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}
