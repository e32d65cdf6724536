#include "engine/win32/Win32PowerSettings.h"

#include "engine/SettingsStore.h"
#include "engine/win32/Win32Privilege.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>

namespace {

const WCHAR schemeName[] = L"Solvane";
const WCHAR schemeDescription[] = L"Solvane - Power Policy";
const WCHAR shutdownPrivilege[] = L"SeShutdownPrivilege";

// POWRPROF is bound at its first use, not at program start. The library and its
// functions stay bound for the life of the process; what failed to bind is
// tried again at the next call.
HMODULE powrprof = nullptr;

struct Proc
{
    const char *name;
    FARPROC address;
};

Proc enumPwrSchemes{"EnumPwrSchemes", nullptr};
Proc getActivePwrScheme{"GetActivePwrScheme", nullptr};
Proc readPwrScheme{"ReadPwrScheme", nullptr};
Proc readGlobalPwrPolicy{"ReadGlobalPwrPolicy", nullptr};
Proc canUserWritePwrScheme{"CanUserWritePwrScheme", nullptr};
Proc writePwrScheme{"WritePwrScheme", nullptr};
Proc setActivePwrScheme{"SetActivePwrScheme", nullptr};
Proc deletePwrScheme{"DeletePwrScheme", nullptr};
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

ULONG toSeconds(int minutes)
{
    return static_cast<ULONG>(minutes) * 60;
}

} // namespace

Win32PowerSettings::Win32PowerSettings()
    : highestIndex(0), ownIndex(0), ownPolicy(), ownGlobalPolicy(), previousIndex(0),
      previousPolicy(), previousGlobalPolicy(), initialised(false)
{
}

Win32PowerSettings::~Win32PowerSettings()
{
    if (!initialised)
        return;
    auto setActive = bound<decltype(&SetActivePwrScheme)>(setActivePwrScheme);
    if (setActive && setActive(previousIndex, &previousGlobalPolicy, &previousPolicy))
        Win32PowerSettings::deleteScheme();
}

BOOLEAN CALLBACK Win32PowerSettings::enumSchemeCallback(UINT index, DWORD nameSize, LPWSTR name,
                                                        DWORD descriptionSize, LPWSTR description,
                                                        PPOWER_POLICY policy, LPARAM context)
{
    (void)nameSize;
    (void)descriptionSize;
    (void)description;
    (void)policy;
    auto *self = reinterpret_cast<Win32PowerSettings *>(context);
    if (self == nullptr)
        return TRUE;
    if (index > self->highestIndex)
        self->highestIndex = index;
    // Exact and case-sensitive; when several schemes bear the name, the last wins.
    if (name != nullptr && std::wcscmp(name, schemeName) == 0)
        self->ownIndex = index;
    else
        self->otherSchemes.append(index);
    return TRUE;
}

bool Win32PowerSettings::init()
{
    // Wanted only while init reads the user's scheme.
    const auto release = qScopeGuard([this] { otherSchemes = QList<UINT>(); });
    auto enumSchemes = bound<decltype(&EnumPwrSchemes)>(enumPwrSchemes);
    if (!enumSchemes ||
        !enumSchemes(&Win32PowerSettings::enumSchemeCallback, reinterpret_cast<LPARAM>(this)))
        return false;
    if (!readActiveScheme())
        return false;
    // A scheme left by an earlier run is reused; otherwise take the next free index.
    if (ownIndex == 0)
        ownIndex = highestIndex + 1;
    initialised = true;
    return true;
}

bool Win32PowerSettings::readActiveScheme()
{
    auto getActive = bound<decltype(&GetActivePwrScheme)>(getActivePwrScheme);
    if (!getActive || !getActive(&previousIndex))
        return false;
    // A run that ended without restoring (killed, crashed, the power lost) left the own scheme
    // active: that is not the user's.
    const bool ownLeftActive = ownIndex != 0 && previousIndex == ownIndex;
    if (ownLeftActive)
        previousIndex = userSchemeLeftBehind();
    auto readScheme = bound<decltype(&ReadPwrScheme)>(readPwrScheme);
    if (!readScheme || !readScheme(previousIndex, &previousPolicy))
        return false;
    auto readGlobal = bound<decltype(&ReadGlobalPwrPolicy)>(readGlobalPwrPolicy);
    if (!readGlobal || !readGlobal(&previousGlobalPolicy))
        return false;
    std::memcpy(&ownPolicy, &previousPolicy, sizeof ownPolicy);
    // Remembered before the own scheme first becomes active, so that a run killed at any later
    // moment leaves it for the next. A store that cannot be written costs only that.
    if (!ownLeftActive && otherSchemes.contains(previousIndex))
        SettingsStore().setUserScheme(previousIndex);
    return true;
}

UINT Win32PowerSettings::userSchemeLeftBehind() const
{
    const std::optional<quint32> remembered = SettingsStore().userScheme();
    if (remembered && otherSchemes.contains(*remembered))
        return *remembered;
    if (!otherSchemes.isEmpty())
        return *std::min_element(otherSchemes.begin(), otherSchemes.end());
    return previousIndex;
}

bool Win32PowerSettings::apply()
{
    if (!initialised)
        return false;
    auto canWrite = bound<decltype(&CanUserWritePwrScheme)>(canUserWritePwrScheme);
    if (!canWrite)
        return false;
    if (!canWrite()) {
        enablePrivilege(shutdownPrivilege);
        return false;
    }
    // Writable copies: MinGW-w64 declares the two texts writable (LPTSTR), the Windows SDK
    // constant (LPCWSTR); both take these.
    WCHAR name[std::size(schemeName)];
    WCHAR description[std::size(schemeDescription)];
    std::wmemcpy(name, schemeName, std::size(schemeName));
    std::wmemcpy(description, schemeDescription, std::size(schemeDescription));
    auto write = bound<decltype(&WritePwrScheme)>(writePwrScheme);
    if (!write || !write(&ownIndex, name, description, &ownPolicy))
        return false;
    // The global policy read at init goes with it; ownGlobalPolicy stays unused.
    auto setActive = bound<decltype(&SetActivePwrScheme)>(setActivePwrScheme);
    return setActive && setActive(ownIndex, &previousGlobalPolicy, &ownPolicy);
}

bool Win32PowerSettings::restore()
{
    if (!initialised)
        return false;
    auto setActive = bound<decltype(&SetActivePwrScheme)>(setActivePwrScheme);
    // The own scheme stays when the user's cannot be made active again.
    if (!setActive || !setActive(previousIndex, &previousGlobalPolicy, &previousPolicy))
        return false;
    return deleteScheme();
}

bool Win32PowerSettings::deleteScheme()
{
    if (!initialised)
        return false;
    auto remove = bound<decltype(&DeletePwrScheme)>(deletePwrScheme);
    return remove && remove(ownIndex);
}

void Win32PowerSettings::setDiskTimeout(int minutes)
{
    ownPolicy.user.SpindownTimeoutAc = toSeconds(minutes);
    ownPolicy.user.SpindownTimeoutDc = toSeconds(minutes);
}

void Win32PowerSettings::setMonitorTimeout(int minutes)
{
    ownPolicy.user.VideoTimeoutAc = toSeconds(minutes);
    ownPolicy.user.VideoTimeoutDc = toSeconds(minutes);
}

void Win32PowerSettings::setIdleTimeout(int minutes)
{
    ownPolicy.user.IdleTimeoutAc = toSeconds(minutes);
    ownPolicy.user.IdleTimeoutDc = toSeconds(minutes);
}

void Win32PowerSettings::setShutdownAction()
{
    auto allowed = bound<decltype(&IsPwrShutdownAllowed)>(isPwrShutdownAllowed);
    const POWER_ACTION action = (allowed && allowed()) ? PowerActionShutdown : PowerActionSleep;
    ownPolicy.user.IdleAc.Action = action;
    ownPolicy.user.IdleDc.Action = action;
}

void Win32PowerSettings::setHibernateAction()
{
    auto allowed = bound<decltype(&IsPwrHibernateAllowed)>(isPwrHibernateAllowed);
    const POWER_ACTION action = (allowed && allowed()) ? PowerActionHibernate : PowerActionSleep;
    ownPolicy.user.IdleAc.Action = action;
    ownPolicy.user.IdleDc.Action = action;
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
    return ownPolicy.user.IdleAc.Action == PowerActionShutdown;
}

bool Win32PowerSettings::enablePrivilege(const WCHAR *privilege)
{
    return Win32Privilege::enable(privilege);
}
