#include "engine/win32/Win32PowerSettings.h"

#include "engine/SettingsStore.h"
#include "engine/win32/Win32Privilege.h"

#include <QScopeGuard>
#include <QUuid>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// UTF-16, as the power-scheme functions take their texts.
const char16_t schemeName[] = u"Solvane";
const char16_t schemeDescription[] = u"Solvane - Power Policy";
const WCHAR shutdownPrivilege[] = L"SeShutdownPrivilege";

struct SettingId
{
    const GUID *subgroup;
    const GUID *setting;
};

// In the order of Win32PowerSettings::Setting.
const SettingId settingIds[] = {
    {&GUID_VIDEO_SUBGROUP, &GUID_VIDEO_POWERDOWN_TIMEOUT},
    {&GUID_DISK_SUBGROUP, &GUID_DISK_POWERDOWN_TIMEOUT},
    {&GUID_SLEEP_SUBGROUP, &GUID_STANDBY_TIMEOUT},
    {&GUID_SLEEP_SUBGROUP, &GUID_HIBERNATE_TIMEOUT},
};

// POWRPROF is bound at its first use, not at program start. The library and its
// functions stay bound for the life of the process; what failed to bind is
// tried again at the next call.
HMODULE powrprof = nullptr;

struct Proc
{
    const char *name;
    FARPROC address;
};

Proc powerGetActiveScheme{"PowerGetActiveScheme", nullptr};
Proc powerEnumerate{"PowerEnumerate", nullptr};
Proc powerReadFriendlyName{"PowerReadFriendlyName", nullptr};
Proc powerReadACValueIndex{"PowerReadACValueIndex", nullptr};
Proc powerReadDCValueIndex{"PowerReadDCValueIndex", nullptr};
Proc powerDuplicateScheme{"PowerDuplicateScheme", nullptr};
Proc powerWriteFriendlyName{"PowerWriteFriendlyName", nullptr};
Proc powerWriteDescription{"PowerWriteDescription", nullptr};
Proc powerWriteACValueIndex{"PowerWriteACValueIndex", nullptr};
Proc powerWriteDCValueIndex{"PowerWriteDCValueIndex", nullptr};
Proc powerSetActiveScheme{"PowerSetActiveScheme", nullptr};
Proc powerDeleteScheme{"PowerDeleteScheme", nullptr};
Proc powerSettingAccessCheck{"PowerSettingAccessCheck", nullptr};
Proc isPwrShutdownAllowed{"IsPwrShutdownAllowed", nullptr};
Proc isPwrHibernateAllowed{"IsPwrHibernateAllowed", nullptr};

// The function's address in its real type, or null when it cannot be bound.
template <class F> F bound(Proc &proc)
{
    if (proc.address == nullptr) {
        if (powrprof == nullptr)
            powrprof = LoadLibraryW(L"powrprof.dll");
        if (powrprof == nullptr)
            return nullptr;
        proc.address = GetProcAddress(powrprof, proc.name);
        if (proc.address == nullptr)
            return nullptr;
    }
    // Through void(*)(), the one cast between function types compilers accept quietly.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc.address));
}

DWORD toSeconds(int minutes)
{
    return static_cast<DWORD>(minutes) * 60;
}

// Every scheme, in the order Windows gives them; none when the enumeration fails.
std::optional<std::vector<GUID>> allSchemes()
{
    auto enumerate = bound<decltype(&PowerEnumerate)>(powerEnumerate);
    if (!enumerate)
        return std::nullopt;
    std::vector<GUID> schemes;
    for (ULONG index = 0;; ++index) {
        GUID scheme{};
        DWORD size = sizeof scheme;
        const DWORD result = enumerate(nullptr, nullptr, nullptr, ACCESS_SCHEME, index,
                                       reinterpret_cast<UCHAR *>(&scheme), &size);
        if (result == ERROR_NO_MORE_ITEMS)
            return schemes;
        if (result != ERROR_SUCCESS)
            return std::nullopt;
        schemes.push_back(scheme);
    }
}

std::optional<GUID> activeScheme()
{
    auto getActive = bound<decltype(&PowerGetActiveScheme)>(powerGetActiveScheme);
    GUID *active = nullptr;
    if (!getActive || getActive(nullptr, &active) != ERROR_SUCCESS || active == nullptr)
        return std::nullopt;
    const GUID scheme = *active;
    LocalFree(active);
    return scheme;
}

bool setActive(const GUID &scheme)
{
    auto activate = bound<decltype(&PowerSetActiveScheme)>(powerSetActiveScheme);
    return activate && activate(nullptr, &scheme) == ERROR_SUCCESS;
}

// Unreadable names count as not "Solvane".
bool isNamedSolvane(const GUID &scheme)
{
    auto read = bound<decltype(&PowerReadFriendlyName)>(powerReadFriendlyName);
    DWORD size = 0;
    if (!read || read(nullptr, &scheme, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return false;
    // Zero-filled and one unit longer, so the text ends within the buffer whatever comes back.
    std::u16string text(size / sizeof(char16_t) + 1, u'\0');
    if (read(nullptr, &scheme, nullptr, nullptr, reinterpret_cast<UCHAR *>(&text[0]), &size) !=
        ERROR_SUCCESS)
        return false;
    return std::u16string(text.c_str()) == schemeName;
}

// Writable copies: the functions take the texts as UCHAR *.
template <class F> bool writeText(F write, const GUID &scheme, const char16_t *text)
{
    std::u16string copy(text);
    const DWORD size = static_cast<DWORD>((copy.size() + 1) * sizeof(char16_t));
    return write && write(nullptr, &scheme, nullptr, nullptr, reinterpret_cast<UCHAR *>(&copy[0]),
                          size) == ERROR_SUCCESS;
}

QUuid toUuid(const GUID &g)
{
    return QUuid(g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                 g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}

bool contains(const std::vector<GUID> &schemes, const GUID &scheme)
{
    return std::find(schemes.begin(), schemes.end(), scheme) != schemes.end();
}

} // namespace

Win32PowerSettings::Win32PowerSettings()
    : previousScheme(), acSeconds(), dcSeconds(), idleAcSeconds(0), idleDcSeconds(0),
      userHibernateAcSeconds(0), userHibernateDcSeconds(0), idleAction(PowerActionSleep),
      ownSchemeStale(false), initialised(false)
{
}

Win32PowerSettings::~Win32PowerSettings()
{
    if (initialised && setActive(previousScheme))
        Win32PowerSettings::deleteScheme();
}

bool Win32PowerSettings::init()
{
    // Wanted only while init reads the user's scheme.
    const auto release = qScopeGuard([this] { otherSchemes = std::vector<GUID>(); });
    const std::optional<std::vector<GUID>> schemes = allSchemes();
    if (!schemes)
        return false;
    for (const GUID &scheme : *schemes) {
        // Exact and case-sensitive; when several schemes bear the name, the last wins.
        if (isNamedSolvane(scheme))
            ownScheme = scheme;
        else
            otherSchemes.push_back(scheme);
    }
    if (!readActiveScheme())
        return false;
    // Found, it is a copy of whatever scheme was active when an earlier run made it.
    ownSchemeStale = ownScheme.has_value();
    initialised = true;
    return true;
}

bool Win32PowerSettings::readActiveScheme()
{
    const std::optional<GUID> active = activeScheme();
    if (!active)
        return false;
    previousScheme = *active;
    // A run that ended without restoring (killed, crashed, the power lost) left the own scheme
    // active: that is not the user's.
    const bool ownLeftActive = ownScheme && previousScheme == *ownScheme;
    if (ownLeftActive) {
        previousScheme = userSchemeLeftBehind();
        // Nothing else to go back to: the scheme is the user's now, and never written.
        if (previousScheme == *ownScheme)
            ownScheme.reset();
    }
    auto readAc = bound<decltype(&PowerReadACValueIndex)>(powerReadACValueIndex);
    auto readDc = bound<decltype(&PowerReadDCValueIndex)>(powerReadDCValueIndex);
    if (!readAc || !readDc)
        return false;
    for (int i = 0; i < SettingCount; ++i) {
        if (readAc(nullptr, &previousScheme, settingIds[i].subgroup, settingIds[i].setting,
                   &acSeconds[i]) != ERROR_SUCCESS ||
            readDc(nullptr, &previousScheme, settingIds[i].subgroup, settingIds[i].setting,
                   &dcSeconds[i]) != ERROR_SUCCESS)
            return false;
    }
    // Under the sleep action the PC-off time is the standby time.
    idleAcSeconds = acSeconds[Standby];
    idleDcSeconds = dcSeconds[Standby];
    userHibernateAcSeconds = acSeconds[Hibernate];
    userHibernateDcSeconds = dcSeconds[Hibernate];
    // Remembered before the own scheme first becomes active, so that a run killed at any later
    // moment leaves it for the next. A store that cannot be written costs only that.
    if (!ownLeftActive && contains(otherSchemes, previousScheme))
        SettingsStore().setUserScheme(toUuid(previousScheme));
    return true;
}

GUID Win32PowerSettings::userSchemeLeftBehind() const
{
    if (const std::optional<QUuid> remembered = SettingsStore().userScheme()) {
        for (const GUID &scheme : otherSchemes) {
            if (toUuid(scheme) == *remembered)
                return scheme;
        }
    }
    if (contains(otherSchemes, GUID_TYPICAL_POWER_SAVINGS))
        return GUID_TYPICAL_POWER_SAVINGS;
    if (!otherSchemes.empty())
        return otherSchemes.front();
    return previousScheme;
}

bool Win32PowerSettings::apply()
{
    if (!initialised)
        return false;
    auto accessCheck = bound<decltype(&PowerSettingAccessCheck)>(powerSettingAccessCheck);
    if (!accessCheck)
        return false;
    if (accessCheck(ACCESS_CREATE_SCHEME, nullptr) != ERROR_SUCCESS) {
        enablePrivilege(shutdownPrivilege);
        return false;
    }
    if (!dropOutdatedScheme())
        return false;
    if (!ownScheme && !createOwnScheme())
        return false;
    auto writeAc = bound<decltype(&PowerWriteACValueIndex)>(powerWriteACValueIndex);
    auto writeDc = bound<decltype(&PowerWriteDCValueIndex)>(powerWriteDCValueIndex);
    if (!writeAc || !writeDc)
        return false;
    for (int i = 0; i < SettingCount; ++i) {
        if (writeAc(nullptr, &*ownScheme, settingIds[i].subgroup, settingIds[i].setting,
                    acSeconds[i]) != ERROR_SUCCESS ||
            writeDc(nullptr, &*ownScheme, settingIds[i].subgroup, settingIds[i].setting,
                    dcSeconds[i]) != ERROR_SUCCESS)
            return false;
    }
    // Windows puts what is written to the active scheme in force only when it is made active.
    return setActive(*ownScheme);
}

bool Win32PowerSettings::dropOutdatedScheme()
{
    if (!ownScheme)
        return true;
    if (ownSchemeStale) {
        // Windows refuses to delete the active scheme.
        const std::optional<GUID> active = activeScheme();
        if (!active || (*active == *ownScheme && !setActive(previousScheme)) || !deleteScheme())
            return false;
        ownSchemeStale = false;
        return true;
    }
    // The user may have deleted it in Power Options meanwhile.
    const std::optional<std::vector<GUID>> schemes = allSchemes();
    if (!schemes)
        return false;
    if (!contains(*schemes, *ownScheme))
        ownScheme.reset();
    return true;
}

bool Win32PowerSettings::createOwnScheme()
{
    auto duplicate = bound<decltype(&PowerDuplicateScheme)>(powerDuplicateScheme);
    GUID *copy = nullptr;
    if (!duplicate || duplicate(nullptr, &previousScheme, &copy) != ERROR_SUCCESS ||
        copy == nullptr)
        return false;
    // Known from here on, so that restoring deletes it even when naming it fails.
    ownScheme = *copy;
    LocalFree(copy);
    return writeText(bound<decltype(&PowerWriteFriendlyName)>(powerWriteFriendlyName), *ownScheme,
                     schemeName) &&
           writeText(bound<decltype(&PowerWriteDescription)>(powerWriteDescription), *ownScheme,
                     schemeDescription);
}

bool Win32PowerSettings::restore()
{
    if (!initialised)
        return false;
    // Windows refuses to delete the active scheme: the user's goes first. The own scheme
    // stays when the user's cannot be made active again.
    if (!setActive(previousScheme))
        return false;
    return deleteScheme();
}

bool Win32PowerSettings::deleteScheme()
{
    if (!initialised || !ownScheme)
        return false;
    auto remove = bound<decltype(&PowerDeleteScheme)>(powerDeleteScheme);
    if (!remove || remove(nullptr, &*ownScheme) != ERROR_SUCCESS)
        return false;
    ownScheme.reset();
    return true;
}

void Win32PowerSettings::setDiskTimeout(int minutes)
{
    acSeconds[Disk] = dcSeconds[Disk] = toSeconds(minutes);
}

void Win32PowerSettings::setMonitorTimeout(int minutes)
{
    acSeconds[Monitor] = dcSeconds[Monitor] = toSeconds(minutes);
}

void Win32PowerSettings::setIdleTimeout(int minutes)
{
    idleAcSeconds = idleDcSeconds = toSeconds(minutes);
    placeIdleTimeout();
}

void Win32PowerSettings::setShutdownAction()
{
    auto allowed = bound<decltype(&IsPwrShutdownAllowed)>(isPwrShutdownAllowed);
    idleAction = (allowed && allowed()) ? PowerActionShutdown : PowerActionSleep;
    placeIdleTimeout();
}

void Win32PowerSettings::setHibernateAction()
{
    auto allowed = bound<decltype(&IsPwrHibernateAllowed)>(isPwrHibernateAllowed);
    idleAction = (allowed && allowed()) ? PowerActionHibernate : PowerActionSleep;
    placeIdleTimeout();
}

void Win32PowerSettings::placeIdleTimeout()
{
    switch (idleAction) {
    case PowerActionHibernate:
        // Where Windows counts "hibernate after" from sleep, the PC sleeps at the PC-off time and
        // hibernates that long after; where it counts from the last input, it hibernates then.
        // Either way the PC is off at the PC-off time, and never before.
        acSeconds[Standby] = acSeconds[Hibernate] = idleAcSeconds;
        dcSeconds[Standby] = dcSeconds[Hibernate] = idleDcSeconds;
        break;
    case PowerActionShutdown:
        acSeconds[Standby] = acSeconds[Hibernate] = 0;
        dcSeconds[Standby] = dcSeconds[Hibernate] = 0;
        break;
    default:
        // A sleeping PC still hibernates when the user's scheme says so, before the battery
        // runs down.
        acSeconds[Standby] = idleAcSeconds;
        dcSeconds[Standby] = idleDcSeconds;
        acSeconds[Hibernate] = userHibernateAcSeconds;
        dcSeconds[Hibernate] = userHibernateDcSeconds;
        break;
    }
}

int Win32PowerSettings::getIdleSeconds()
{
    LASTINPUTINFO info;
    info.cbSize = sizeof(LASTINPUTINFO);
    info.dwTime = 0;
    // A failure must never make the PC look idle (and so lead to a shutdown).
    if (!GetLastInputInfo(&info))
        return 0;
    // Unsigned 32-bit subtraction: right across the tick count's wrap.
    const DWORD idleMilliseconds = GetTickCount() - info.dwTime;
    // The last input "is not guaranteed to be incremental": SendInput stamps its own
    // time, which can lie ahead of the tick count and then reads as ~49 days. Half the
    // wrap or more is such a stamp, and counts as input just now.
    if (idleMilliseconds >= 0x80000000u)
        return 0;
    return static_cast<int>(idleMilliseconds / 1000);
}

bool Win32PowerSettings::isIdleActionShutdown()
{
    return idleAction == PowerActionShutdown;
}

bool Win32PowerSettings::enablePrivilege(const WCHAR *privilege)
{
    return Win32Privilege::enable(privilege);
}
