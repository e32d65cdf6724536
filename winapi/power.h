#pragma once

// Power schemes (POWRPROF, <powrprof.h>): the functions of Windows Vista and later, which the
// program binds at run time through LoadLibraryW.
#include "winapi/base.h"
#include "winapi/memory.h"
#include "winapi/registry.h"

typedef enum _POWER_ACTION
{
    PowerActionNone = 0,
    PowerActionReserved,
    PowerActionSleep,
    PowerActionHibernate,
    PowerActionShutdown,
    PowerActionShutdownReset,
    PowerActionShutdownOff,
    PowerActionWarmEject,
    PowerActionDisplayOff
} POWER_ACTION;

typedef enum _POWER_DATA_ACCESSOR
{
    ACCESS_AC_POWER_SETTING_INDEX = 0,
    ACCESS_DC_POWER_SETTING_INDEX,
    ACCESS_FRIENDLY_NAME,
    ACCESS_DESCRIPTION,
    ACCESS_POSSIBLE_POWER_SETTING,
    ACCESS_POSSIBLE_POWER_SETTING_FRIENDLY_NAME,
    ACCESS_POSSIBLE_POWER_SETTING_DESCRIPTION,
    ACCESS_DEFAULT_AC_POWER_SETTING,
    ACCESS_DEFAULT_DC_POWER_SETTING,
    ACCESS_POSSIBLE_VALUE_MIN,
    ACCESS_POSSIBLE_VALUE_MAX,
    ACCESS_POSSIBLE_VALUE_INCREMENT,
    ACCESS_POSSIBLE_VALUE_UNITS,
    ACCESS_ICON_RESOURCE,
    ACCESS_DEFAULT_SECURITY_DESCRIPTOR,
    ACCESS_ATTRIBUTES,
    ACCESS_SCHEME,
    ACCESS_SUBGROUP,
    ACCESS_INDIVIDUAL_SETTING,
    ACCESS_ACTIVE_SCHEME,
    ACCESS_CREATE_SCHEME
} POWER_DATA_ACCESSOR;

// The schemes of a new Windows 10: Balanced, High performance, Power saver.
extern const GUID GUID_TYPICAL_POWER_SAVINGS;
extern const GUID GUID_MIN_POWER_SAVINGS;
extern const GUID GUID_MAX_POWER_SAVINGS;
// The settings the program writes, each under its subgroup; values in seconds, 0 = never.
extern const GUID GUID_VIDEO_SUBGROUP;
extern const GUID GUID_VIDEO_POWERDOWN_TIMEOUT;
extern const GUID GUID_DISK_SUBGROUP;
extern const GUID GUID_DISK_POWERDOWN_TIMEOUT;
extern const GUID GUID_SLEEP_SUBGROUP;
extern const GUID GUID_STANDBY_TIMEOUT;
extern const GUID GUID_HIBERNATE_TIMEOUT;

// Each answers ERROR_SUCCESS or an error code. The root keys are null (the system's). Names and
// descriptions are null-terminated UTF-16 and their sizes in bytes; a null buffer asks for the
// size. The GUIDs that PowerGetActiveScheme, and PowerDuplicateScheme given a null
// destination, hand out are freed with LocalFree.
DWORD WINAPI PowerGetActiveScheme(HKEY UserRootPowerKey, GUID **ActivePolicyGuid);
DWORD WINAPI PowerSetActiveScheme(HKEY UserRootPowerKey, const GUID *SchemeGuid);
// With ACCESS_SCHEME, the scheme of that index; ERROR_NO_MORE_ITEMS past the last.
DWORD WINAPI PowerEnumerate(HKEY RootPowerKey, const GUID *SchemeGuid,
                            const GUID *SubGroupOfPowerSettingsGuid,
                            POWER_DATA_ACCESSOR AccessFlags, ULONG Index, UCHAR *Buffer,
                            DWORD *BufferSize);
DWORD WINAPI PowerReadFriendlyName(HKEY RootPowerKey, const GUID *SchemeGuid,
                                   const GUID *SubGroupOfPowerSettingsGuid,
                                   const GUID *PowerSettingGuid, PUCHAR Buffer, LPDWORD BufferSize);
DWORD WINAPI PowerReadDescription(HKEY RootPowerKey, const GUID *SchemeGuid,
                                  const GUID *SubGroupOfPowerSettingsGuid,
                                  const GUID *PowerSettingGuid, PUCHAR Buffer, LPDWORD BufferSize);
DWORD WINAPI PowerWriteFriendlyName(HKEY RootPowerKey, const GUID *SchemeGuid,
                                    const GUID *SubGroupOfPowerSettingsGuid,
                                    const GUID *PowerSettingGuid, UCHAR *Buffer, DWORD BufferSize);
DWORD WINAPI PowerWriteDescription(HKEY RootPowerKey, const GUID *SchemeGuid,
                                   const GUID *SubGroupOfPowerSettingsGuid,
                                   const GUID *PowerSettingGuid, UCHAR *Buffer, DWORD BufferSize);
DWORD WINAPI PowerReadACValueIndex(HKEY RootPowerKey, const GUID *SchemeGuid,
                                   const GUID *SubGroupOfPowerSettingsGuid,
                                   const GUID *PowerSettingGuid, LPDWORD AcValueIndex);
DWORD WINAPI PowerReadDCValueIndex(HKEY RootPowerKey, const GUID *SchemeGuid,
                                   const GUID *SubGroupOfPowerSettingsGuid,
                                   const GUID *PowerSettingGuid, LPDWORD DcValueIndex);
DWORD WINAPI PowerWriteACValueIndex(HKEY RootPowerKey, const GUID *SchemeGuid,
                                    const GUID *SubGroupOfPowerSettingsGuid,
                                    const GUID *PowerSettingGuid, DWORD AcValueIndex);
DWORD WINAPI PowerWriteDCValueIndex(HKEY RootPowerKey, const GUID *SchemeGuid,
                                    const GUID *SubGroupOfPowerSettingsGuid,
                                    const GUID *PowerSettingGuid, DWORD DcValueIndex);
DWORD WINAPI PowerDuplicateScheme(HKEY RootPowerKey, const GUID *SourceSchemeGuid,
                                  GUID **DestinationSchemeGuid);
// Windows refuses to delete the active scheme.
DWORD WINAPI PowerDeleteScheme(HKEY RootPowerKey, const GUID *SchemeGuid);
// ERROR_SUCCESS when the user has that access (ACCESS_CREATE_SCHEME: may make schemes).
DWORD WINAPI PowerSettingAccessCheck(POWER_DATA_ACCESSOR AccessFlags, const GUID *PowerGuid);
BOOLEAN WINAPI IsPwrShutdownAllowed();
BOOLEAN WINAPI IsPwrHibernateAllowed();
