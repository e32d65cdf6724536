#pragma once

#include "engine/PowerSettings.h"
#include "winapi/win32.h"

#include <QList>

// The power scheme over the power-profile functions of POWRPROF.
class Win32PowerSettings : public PowerSettings
{
public:
    Win32PowerSettings();
    // After a successful init, makes the user's scheme active again and deletes
    // the own scheme, also when restore() has run: covers exits that bypass it.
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
    bool readActiveScheme();
    // The user's scheme when a run that ended without restoring left the own scheme active:
    // the one remembered in the settings store while it still exists and is not named
    // "Solvane", else the lowest-index scheme not so named, else the active one.
    UINT userSchemeLeftBehind() const;
    bool enablePrivilege(const WCHAR *privilege);
    static BOOLEAN CALLBACK enumSchemeCallback(UINT index, DWORD nameSize, LPWSTR name,
                                               DWORD descriptionSize, LPWSTR description,
                                               PPOWER_POLICY policy, LPARAM context);

    UINT highestIndex;
    UINT ownIndex; // 0: not known yet
    POWER_POLICY ownPolicy;
    GLOBAL_POWER_POLICY ownGlobalPolicy; // kept zero
    UINT previousIndex;
    POWER_POLICY previousPolicy;
    GLOBAL_POWER_POLICY previousGlobalPolicy;
    // Until init succeeds the user's scheme is unknown: no scheme may change.
    bool initialised;
    // The schemes not named "Solvane" that the enumeration found, while init runs.
    QList<UINT> otherSchemes;
};
