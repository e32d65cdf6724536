#pragma once

#include "engine/PowerSettings.h"
#include "winapi/win32.h"

#include <optional>
#include <vector>

// The power scheme over the power-scheme functions of POWRPROF (Windows Vista and later): the
// own scheme is a copy of the user's with the program's times written into it.
class Win32PowerSettings : public PowerSettings
{
public:
    Win32PowerSettings();
    // After a successful init, makes the user's scheme active again and deletes the own
    // scheme, also when restore() has run: covers exits that bypass it.
    ~Win32PowerSettings() override;

    bool init() override;
    bool restore() override;
    bool apply() override;
    bool deleteScheme() override;
    void setDiskTimeout(int minutes) override;
    void setMonitorTimeout(int minutes) override;
    void setIdleTimeout(int minutes) override;
    void setShutdownAction() override;
    void setHibernateAction() override;
    int getIdleSeconds() override;
    bool isIdleActionShutdown() override;

private:
    // The settings the program writes, in the order of `acSeconds` and `dcSeconds`.
    enum Setting
    {
        Monitor,
        Disk,
        Standby,
        Hibernate,
        SettingCount
    };

    bool readActiveScheme();
    // The user's scheme when a run that ended without restoring left the own scheme active:
    // the one remembered in the settings store while it still exists and is not named
    // "Solvane", else Balanced, else the first scheme not so named, else the active one.
    GUID userSchemeLeftBehind() const;
    // Before the times are written: a scheme left by an earlier run is deleted, and one that is
    // gone is forgotten, so that the own scheme is a fresh copy of the user's.
    bool dropOutdatedScheme();
    bool createOwnScheme();
    // The PC-off time goes to standby, and under hibernate to hibernate too; sleep keeps the
    // user's hibernate time; shutdown takes neither, as the program shuts the PC down itself.
    void placeIdleTimeout();
    bool enablePrivilege(const WCHAR *privilege);

    // The own scheme; none until it is found at init or made by the first apply.
    std::optional<GUID> ownScheme;
    // The scheme that was active at init (the user's scheme); never written.
    GUID previousScheme;
    // The own times in seconds, 0 = never: the user's scheme's until a setter changes them.
    DWORD acSeconds[SettingCount];
    DWORD dcSeconds[SettingCount];
    DWORD idleAcSeconds;
    DWORD idleDcSeconds;
    // The user's scheme's, as read at init.
    DWORD userHibernateAcSeconds;
    DWORD userHibernateDcSeconds;
    POWER_ACTION idleAction;
    // The own scheme was left by an earlier run: replaced by a fresh copy at the first apply.
    bool ownSchemeStale;
    // Until init succeeds the user's scheme is unknown: no scheme may change.
    bool initialised;
    // The schemes not named "Solvane" that the enumeration found, in its order, while init runs.
    std::vector<GUID> otherSchemes;
};
