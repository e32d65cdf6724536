/*
 * Models process-token privileges in memory. GetCurrentProcess gives a pseudo-handle, and
 * OpenProcessToken turns it into a token handle that records the requested access.
 * LookupPrivilegeValueW maps a privilege name to a LUID from a fixed table, and
 * AdjustTokenPrivileges uses those LUIDs to enable or disable privileges the user holds. The held
 * and enabled sets and the list of opened tokens live in one resettable object. The sim functions
 * let tests change what is held, ask what is enabled and count the tokens still open.
 */
#include "winapi/privilege.h"
#include "winapi/Core.h"
#include "winapi/SimPrivilege.h"

#include <algorithm>
#include <cwctype>
#include <set>
#include <vector>

namespace {

// AdjustTokenPrivileges checks the access mask given at opening for TOKEN_ADJUST_PRIVILEGES.
struct TokenObject : winapi_detail::HandleObject
{
    DWORD access = 0;
};

// The user's privileges, kept lower-case; held in memory only.
struct Privileges
{
    // Enabled always stays a subset of held. Removing a held privilege also disables it, and
    // AdjustTokenPrivileges only enables held ones. At the start, SeShutdownPrivilege is held but
    // disabled.
    std::set<std::wstring> held{L"seshutdownprivilege", L"sechangenotifyprivilege"};
    std::set<std::wstring> enabled{L"sechangenotifyprivilege"};
    // This holds every token handle given out. Closed ones stay until openTokenCount prunes them.
    std::vector<HANDLE> tokens;
};

Privileges &privileges()
{
    return winapi_detail::resettable<Privileges>();
}

std::wstring lowered(const std::wstring &text)
{
    std::wstring out = text;
    for (auto &c : out)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return out;
}

struct PrivilegeName
{
    const wchar_t *name;
    DWORD luid;
};

// These LUID low parts are what LookupPrivilegeValueW hands out and what privilegeByLuid matches,
// always with HighPart 0.
const PrivilegeName privilegeNames[] = {
    {L"SeShutdownPrivilege", 19},     {L"SeDebugPrivilege", 20},
    {L"SeChangeNotifyPrivilege", 23}, {L"SeRemoteShutdownPrivilege", 24},
    {L"SeUndockPrivilege", 25},
};

// Both sides are lower-cased, so "SESHUTDOWNPRIVILEGE" finds the SeShutdownPrivilege row.
const PrivilegeName *privilegeByName(const std::wstring &name)
{
    const std::wstring key = lowered(name);
    for (const auto &p : privilegeNames) {
        if (lowered(p.name) == key)
            return &p;
    }
    return nullptr;
}

const PrivilegeName *privilegeByLuid(const LUID &luid)
{
    for (const auto &p : privilegeNames) {
        // A non-zero HighPart never matches any row.
        if (luid.HighPart == 0 && luid.LowPart == p.luid)
            return &p;
    }
    return nullptr;
}

// OpenProcessToken accepts only this value, so handles from OpenProcess are refused.
HANDLE const currentProcessPseudoHandle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

} // namespace

// ---- sim controls ----

namespace sim {

// Making a privilege held does not enable it; that still needs AdjustTokenPrivileges.
void setPrivilegeHeld(const std::wstring &name, bool held)
{
    const std::wstring key = lowered(name);
    if (held) {
        privileges().held.insert(key);
    } else {
        privileges().held.erase(key);
        privileges().enabled.erase(key);
    }
}

bool isPrivilegeEnabled(const std::wstring &name)
{
    return privileges().enabled.count(lowered(name)) != 0;
}

int openTokenCount()
{
    auto &tokens = privileges().tokens;
    // Handles that no longer resolve to a token, such as closed ones, are dropped, so the count
    // covers only open tokens.
    tokens.erase(
        std::remove_if(tokens.begin(), tokens.end(),
                       [](HANDLE h) { return winapi_detail::handleAs<TokenObject>(h) == nullptr; }),
        tokens.end());
    return static_cast<int>(tokens.size());
}

} // namespace sim

// ---- token privileges ----

HANDLE WINAPI GetCurrentProcess()
{
    return currentProcessPseudoHandle;
}

BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle)
{
    if (winapi_detail::failing("OpenProcessToken"))
        return FALSE;
    if (ProcessHandle != currentProcessPseudoHandle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (TokenHandle == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The token is also recorded in tokens so that openTokenCount can see it.
    auto token = std::make_unique<TokenObject>();
    token->access = DesiredAccess;
    *TokenHandle = winapi_detail::newHandle(std::move(token));
    privileges().tokens.push_back(*TokenHandle);
    return TRUE;
}

BOOL WINAPI LookupPrivilegeValueW(LPCWSTR lpSystemName, LPCWSTR lpName, PLUID lpLuid)
{
    if (winapi_detail::failing("LookupPrivilegeValueW"))
        return FALSE;
    // Only this machine's privileges are known.
    const bool local = lpSystemName == nullptr || *lpSystemName == L'\0';
    if (!local || lpName == nullptr || lpLuid == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const PrivilegeName *p = privilegeByName(lpName);
    if (p == nullptr) {
        SetLastError(ERROR_NO_SUCH_PRIVILEGE);
        return FALSE;
    }
    lpLuid->LowPart = p->luid;
    lpLuid->HighPart = 0;
    return TRUE;
}

BOOL WINAPI AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges,
                                  PTOKEN_PRIVILEGES NewState, DWORD BufferLength,
                                  PTOKEN_PRIVILEGES PreviousState, PDWORD ReturnLength)
{
    (void)BufferLength;
    (void)ReturnLength;
    if (winapi_detail::failing("AdjustTokenPrivileges"))
        return FALSE;
    const auto *token = winapi_detail::handleAs<TokenObject>(TokenHandle);
    if (token == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A token opened with only TOKEN_QUERY fails here with ERROR_ACCESS_DENIED.
    if ((token->access & TOKEN_ADJUST_PRIVILEGES) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The previous state is not modelled; the program asks for none.
    if (PreviousState != nullptr || (!DisableAllPrivileges && NewState == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto &s = privileges();
    if (DisableAllPrivileges) {
        // With DisableAllPrivileges, NewState is ignored and every privilege is disabled.
        s.enabled.clear();
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    bool notAll = false;
    // For example, with the LUID 19 entry marked enabled and the LUID 20 entry marked enabled, 19
    // is held and gets enabled. 20 is not held, so it sets notAll and is skipped while the loop
    // goes on.
    for (DWORD i = 0; i < NewState->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES &entry = NewState->Privileges[i];
        const PrivilegeName *p = privilegeByLuid(entry.Luid);
        const std::wstring key = p ? lowered(p->name) : std::wstring();
        if (p == nullptr || s.held.count(key) == 0) {
            notAll = true;
            continue;
        }
        // Any attributes without SE_PRIVILEGE_ENABLED disable the privilege.
        if (entry.Attributes & SE_PRIVILEGE_ENABLED)
            s.enabled.insert(key);
        else
            s.enabled.erase(key);
    }
    // Success even when some were not assigned; only the last error tells.
    SetLastError(notAll ? ERROR_NOT_ALL_ASSIGNED : ERROR_SUCCESS);
    return TRUE;
}
