// The POWRPROF functions that the program calls, over the rules of PowerMachine and the store
// of PowerStore.h. The stand-in and the Wine run's powrprof.dll both compile this file.
#ifdef _WIN32
#include <windows.h>

#include <powrprof.h>
#else
#include "winapi/power.h"
#endif

#include "winapi/PowerStore.h"

using powermodel::Machine;

namespace {

// An error code for a test-made failure, as a refused call of Windows answers.
const DWORD madeToFail = ERROR_ACCESS_DENIED;

// Every scheme write made through this goes through mayWriteSchemes first, and a refusal returns
// ERROR_ACCESS_DENIED without touching the store. Otherwise the rule's result is returned
// unchanged from modify. PowerSetActiveScheme and PowerDeleteScheme call modify directly and so
// skip this check.
DWORD change(const std::function<DWORD(Machine &)> &rule)
{
    if (!powermodel::mayWriteSchemes())
        return ERROR_ACCESS_DENIED;
    return powermodel::modify(rule);
}

// A GUID handed to the caller, who frees it with LocalFree.
GUID *handedOut(const GUID &guid)
{
    // LPTR zero-fills the block and the caller owns it. A null result means the allocation failed,
    // and callers turn that into ERROR_NOT_ENOUGH_MEMORY.
    auto *out = static_cast<GUID *>(LocalAlloc(LPTR, sizeof(GUID)));
    if (out != nullptr)
        *out = guid;
    return out;
}

DWORD readText(const char *function, const GUID *scheme, const GUID *subgroup, const GUID *setting,
               powermodel::Text which, UCHAR *buffer, DWORD *size)
{
    // In every function here the test-made failure comes before any argument check. A forced
    // failure therefore reports ERROR_ACCESS_DENIED even for bad arguments.
    if (powermodel::failing(function))
        return madeToFail;
    // Only the schemes' own texts are kept.
    if (subgroup != nullptr || setting != nullptr)
        return ERROR_FILE_NOT_FOUND;
    // The size rules, and a null buffer asking for the size, are left to the store's readText.
    return powermodel::load().readText(scheme, which, buffer, size);
}

DWORD writeText(const char *function, const GUID *scheme, const GUID *subgroup, const GUID *setting,
                powermodel::Text which, const UCHAR *buffer, DWORD size)
{
    if (powermodel::failing(function))
        return madeToFail;
    if (subgroup != nullptr || setting != nullptr)
        return ERROR_FILE_NOT_FOUND;
    // Argument checks come first, then the write permission through change, then the write itself.
    return change([&](Machine &m) { return m.writeText(scheme, which, buffer, size); });
}

// Unlike the texts, values take subgroup and setting GUIDs, and the store decides which ones
// exist. dc set to true reads the battery value and false reads the AC one.
DWORD readValue(const char *function, const GUID *scheme, const GUID *subgroup, const GUID *setting,
                bool dc, DWORD *value)
{
    if (powermodel::failing(function))
        return madeToFail;
    return powermodel::load().readValue(scheme, subgroup, setting, dc, value);
}

DWORD writeValue(const char *function, const GUID *scheme, const GUID *subgroup,
                 const GUID *setting, bool dc, DWORD value)
{
    if (powermodel::failing(function))
        return madeToFail;
    return change([&](Machine &m) { return m.writeValue(scheme, subgroup, setting, dc, value); });
}

} // namespace

// The root key is ignored. On success the caller frees the returned GUID with LocalFree.
DWORD WINAPI PowerGetActiveScheme(HKEY, GUID **ActivePolicyGuid)
{
    if (powermodel::failing("PowerGetActiveScheme"))
        return madeToFail;
    if (ActivePolicyGuid == nullptr)
        return ERROR_INVALID_PARAMETER;
    *ActivePolicyGuid = handedOut(powermodel::load().active);
    // If the allocation fails, the out pointer is left null and the call reports
    // ERROR_NOT_ENOUGH_MEMORY.
    return *ActivePolicyGuid ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

DWORD WINAPI PowerSetActiveScheme(HKEY, const GUID *SchemeGuid)
{
    if (powermodel::failing("PowerSetActiveScheme"))
        return madeToFail;
    // This skips mayWriteSchemes, so a user who may not write schemes can still switch the active
    // one, subject only to the store's own rules.
    return powermodel::modify([&](Machine &m) { return m.setActive(SchemeGuid); });
}

// The scheme and subgroup GUIDs are ignored, because only the list of schemes is enumerated.
DWORD WINAPI PowerEnumerate(HKEY, const GUID *, const GUID *, POWER_DATA_ACCESSOR AccessFlags,
                            ULONG Index, UCHAR *Buffer, DWORD *BufferSize)
{
    if (powermodel::failing("PowerEnumerate"))
        return madeToFail;
    // Only the schemes are enumerated; their subgroups and settings are not kept.
    if (AccessFlags != ACCESS_SCHEME)
        return ERROR_INVALID_PARAMETER;
    // Index counts from 0. For example, with three schemes, Index 2 gives the last one and Index 3
    // gives ERROR_NO_MORE_ITEMS.
    return powermodel::load().enumerateScheme(Index, Buffer, BufferSize);
}

DWORD WINAPI PowerReadFriendlyName(HKEY, const GUID *SchemeGuid,
                                   const GUID *SubGroupOfPowerSettingsGuid,
                                   const GUID *PowerSettingGuid, PUCHAR Buffer, LPDWORD BufferSize)
{
    // This string is the key that tests pass to make this function fail, so it must stay equal to
    // the exported name.
    return readText("PowerReadFriendlyName", SchemeGuid, SubGroupOfPowerSettingsGuid,
                    PowerSettingGuid, powermodel::Text::Name, Buffer, BufferSize);
}

DWORD WINAPI PowerReadDescription(HKEY, const GUID *SchemeGuid,
                                  const GUID *SubGroupOfPowerSettingsGuid,
                                  const GUID *PowerSettingGuid, PUCHAR Buffer, LPDWORD BufferSize)
{
    return readText("PowerReadDescription", SchemeGuid, SubGroupOfPowerSettingsGuid,
                    PowerSettingGuid, powermodel::Text::Description, Buffer, BufferSize);
}

DWORD WINAPI PowerWriteFriendlyName(HKEY, const GUID *SchemeGuid,
                                    const GUID *SubGroupOfPowerSettingsGuid,
                                    const GUID *PowerSettingGuid, UCHAR *Buffer, DWORD BufferSize)
{
    return writeText("PowerWriteFriendlyName", SchemeGuid, SubGroupOfPowerSettingsGuid,
                     PowerSettingGuid, powermodel::Text::Name, Buffer, BufferSize);
}

DWORD WINAPI PowerWriteDescription(HKEY, const GUID *SchemeGuid,
                                   const GUID *SubGroupOfPowerSettingsGuid,
                                   const GUID *PowerSettingGuid, UCHAR *Buffer, DWORD BufferSize)
{
    return writeText("PowerWriteDescription", SchemeGuid, SubGroupOfPowerSettingsGuid,
                     PowerSettingGuid, powermodel::Text::Description, Buffer, BufferSize);
}

DWORD WINAPI PowerReadACValueIndex(HKEY, const GUID *SchemeGuid,
                                   const GUID *SubGroupOfPowerSettingsGuid,
                                   const GUID *PowerSettingGuid, LPDWORD AcValueIndex)
{
    // false selects the AC value; the DC twin below passes true.
    return readValue("PowerReadACValueIndex", SchemeGuid, SubGroupOfPowerSettingsGuid,
                     PowerSettingGuid, false, AcValueIndex);
}

DWORD WINAPI PowerReadDCValueIndex(HKEY, const GUID *SchemeGuid,
                                   const GUID *SubGroupOfPowerSettingsGuid,
                                   const GUID *PowerSettingGuid, LPDWORD DcValueIndex)
{
    return readValue("PowerReadDCValueIndex", SchemeGuid, SubGroupOfPowerSettingsGuid,
                     PowerSettingGuid, true, DcValueIndex);
}

DWORD WINAPI PowerWriteACValueIndex(HKEY, const GUID *SchemeGuid,
                                    const GUID *SubGroupOfPowerSettingsGuid,
                                    const GUID *PowerSettingGuid, DWORD AcValueIndex)
{
    return writeValue("PowerWriteACValueIndex", SchemeGuid, SubGroupOfPowerSettingsGuid,
                      PowerSettingGuid, false, AcValueIndex);
}

DWORD WINAPI PowerWriteDCValueIndex(HKEY, const GUID *SchemeGuid,
                                    const GUID *SubGroupOfPowerSettingsGuid,
                                    const GUID *PowerSettingGuid, DWORD DcValueIndex)
{
    return writeValue("PowerWriteDCValueIndex", SchemeGuid, SubGroupOfPowerSettingsGuid,
                      PowerSettingGuid, true, DcValueIndex);
}

// There are two cases. If *DestinationSchemeGuid points to a GUID, that GUID names the copy,
// nothing is allocated and the caller keeps ownership. If it is null, a new GUID names the copy
// and a LocalAlloc block holding it is handed back after success.
DWORD WINAPI PowerDuplicateScheme(HKEY, const GUID *SourceSchemeGuid, GUID **DestinationSchemeGuid)
{
    if (powermodel::failing("PowerDuplicateScheme"))
        return madeToFail;
    if (DestinationSchemeGuid == nullptr)
        return ERROR_INVALID_PARAMETER;
    // The caller's GUID names the copy; a null one gets a new GUID in a block of ours.
    const bool given = *DestinationSchemeGuid != nullptr;
    const GUID copy = given ? **DestinationSchemeGuid : powermodel::newGuid();
    // The existence check and the copy run inside one rule, so both see the same store. A GUID
    // that already names a scheme gets ERROR_ALREADY_EXISTS. Going through change also requires
    // write permission.
    const DWORD result = change([&](Machine &m) {
        if (m.find(&copy) != nullptr)
            return DWORD(ERROR_ALREADY_EXISTS);
        return m.duplicate(SourceSchemeGuid, copy);
    });
    // On failure, and whenever the caller supplied the GUID, the out pointer is not written.
    if (result != ERROR_SUCCESS || given)
        return result;
    *DestinationSchemeGuid = handedOut(copy);
    return *DestinationSchemeGuid ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

DWORD WINAPI PowerDeleteScheme(HKEY, const GUID *SchemeGuid)
{
    if (powermodel::failing("PowerDeleteScheme"))
        return madeToFail;
    // Whoever made a scheme may delete it again, as the program does at exit.
    return powermodel::modify([&](Machine &m) { return m.remove(SchemeGuid); });
}

// Both arguments are ignored, so every accessor gets the same answer from mayWriteSchemes.
DWORD WINAPI PowerSettingAccessCheck(POWER_DATA_ACCESSOR, const GUID *)
{
    if (powermodel::failing("PowerSettingAccessCheck"))
        return madeToFail;
    return powermodel::mayWriteSchemes() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

BOOLEAN WINAPI IsPwrShutdownAllowed()
{
    // A test-made failure returns FALSE, which the caller cannot tell apart from "not allowed".
    if (powermodel::failing("IsPwrShutdownAllowed"))
        return FALSE;
    return powermodel::shutdownAllowed() ? TRUE : FALSE;
}

BOOLEAN WINAPI IsPwrHibernateAllowed()
{
    if (powermodel::failing("IsPwrHibernateAllowed"))
        return FALSE;
    return powermodel::hibernateAllowed() ? TRUE : FALSE;
}
