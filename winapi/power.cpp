#include "winapi/power.h"
#include "winapi/Core.h"
#include "winapi/SimPower.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <algorithm>

namespace {

using sim::PowerScheme;

// What the user and the machine allow; held in memory only.
struct PowerPermissions
{
    bool canWrite = true;
    bool shutdownAllowed = true;
    bool hibernateAllowed = true;
};

PowerPermissions &permissions()
{
    return winapi_detail::resettable<PowerPermissions>();
}

// ---- the persisted power schemes ----

// Every field of a policy, in one order for writing and reading, so the state
// file holds plain numbers and no padding.
template <class F> void forEachField(POWER_ACTION_POLICY &p, F &&f)
{
    f(p.Action);
    f(p.Flags);
    f(p.EventCode);
}

template <class F> void forEachField(POWER_POLICY &p, F &&f)
{
    USER_POWER_POLICY &u = p.user;
    f(u.Revision);
    forEachField(u.IdleAc, f);
    forEachField(u.IdleDc, f);
    f(u.IdleTimeoutAc);
    f(u.IdleTimeoutDc);
    f(u.IdleSensitivityAc);
    f(u.IdleSensitivityDc);
    f(u.ThrottlePolicyAc);
    f(u.ThrottlePolicyDc);
    f(u.MaxSleepAc);
    f(u.MaxSleepDc);
    f(u.Reserved[0]);
    f(u.Reserved[1]);
    f(u.VideoTimeoutAc);
    f(u.VideoTimeoutDc);
    f(u.SpindownTimeoutAc);
    f(u.SpindownTimeoutDc);
    f(u.OptimizeForPowerAc);
    f(u.OptimizeForPowerDc);
    f(u.FanThrottleToleranceAc);
    f(u.FanThrottleToleranceDc);
    f(u.ForcedThrottleAc);
    f(u.ForcedThrottleDc);
    MACHINE_POWER_POLICY &m = p.mach;
    f(m.Revision);
    f(m.MinSleepAc);
    f(m.MinSleepDc);
    f(m.ReducedLatencySleepAc);
    f(m.ReducedLatencySleepDc);
    f(m.DozeTimeoutAc);
    f(m.DozeTimeoutDc);
    f(m.DozeS4TimeoutAc);
    f(m.DozeS4TimeoutDc);
    f(m.MinThrottleAc);
    f(m.MinThrottleDc);
    f(m.pad1[0]);
    f(m.pad1[1]);
    forEachField(m.OverThrottledAc, f);
    forEachField(m.OverThrottledDc, f);
}

template <class F> void forEachField(GLOBAL_POWER_POLICY &p, F &&f)
{
    GLOBAL_USER_POWER_POLICY &u = p.user;
    f(u.Revision);
    forEachField(u.PowerButtonAc, f);
    forEachField(u.PowerButtonDc, f);
    forEachField(u.SleepButtonAc, f);
    forEachField(u.SleepButtonDc, f);
    forEachField(u.LidCloseAc, f);
    forEachField(u.LidCloseDc, f);
    for (auto &level : u.DischargePolicy) {
        f(level.Enable);
        f(level.Spare[0]);
        f(level.Spare[1]);
        f(level.Spare[2]);
        f(level.BatteryLevel);
        forEachField(level.PowerPolicy, f);
        f(level.MinSystemState);
    }
    f(u.GlobalFlags);
    f(p.mach.Revision);
    f(p.mach.LidOpenWakeAc);
    f(p.mach.LidOpenWakeDc);
    f(p.mach.BroadcastCapacityResolution);
}

template <class P> QJsonArray toJson(P policy)
{
    QJsonArray out;
    forEachField(policy, [&](auto &field) { out.append(static_cast<double>(field)); });
    return out;
}

// False when the stored array does not have the shape of the structure.
template <class P> bool fromJson(const QJsonValue &value, P &policy)
{
    const QJsonArray in = value.toArray();
    int count = 0;
    forEachField(policy, [&](auto &) { ++count; });
    if (in.size() != count)
        return false;
    policy = P{};
    int i = 0;
    forEachField(policy, [&](auto &field) {
        using T = std::remove_reference_t<decltype(field)>;
        field = static_cast<T>(static_cast<long long>(in.at(i++).toDouble()));
    });
    return true;
}

bool byIndex(const PowerScheme &a, const PowerScheme &b)
{
    return a.index < b.index;
}

struct PowerState
{
    UINT active = 0;
    GLOBAL_POWER_POLICY global{};
    std::vector<PowerScheme> schemes; // ordered by index
    POWER_POLICY applied{};
    GLOBAL_POWER_POLICY appliedGlobal{};

    PowerScheme *find(UINT index)
    {
        for (auto &s : schemes) {
            if (s.index == index)
                return &s;
        }
        return nullptr;
    }
};

POWER_POLICY makePolicy(UINT monitorAc, UINT monitorDc, UINT diskAc, UINT diskDc, UINT idleAc,
                        UINT idleDc, POWER_ACTION action)
{
    POWER_POLICY p{};
    USER_POWER_POLICY &u = p.user;
    u.Revision = 1;
    // Flags: query applications, allow the user interface.
    u.IdleAc = {action, 0x00000003, 0};
    u.IdleDc = {action, 0x00000003, 0};
    u.IdleTimeoutAc = idleAc * 60;
    u.IdleTimeoutDc = idleDc * 60;
    u.IdleSensitivityAc = 90;
    u.IdleSensitivityDc = 90;
    u.ThrottlePolicyAc = 0;
    u.ThrottlePolicyDc = 3;
    u.MaxSleepAc = PowerSystemSleeping3;
    u.MaxSleepDc = PowerSystemSleeping3;
    u.VideoTimeoutAc = monitorAc * 60;
    u.VideoTimeoutDc = monitorDc * 60;
    u.SpindownTimeoutAc = diskAc * 60;
    u.SpindownTimeoutDc = diskDc * 60;
    u.OptimizeForPowerAc = 0;
    u.OptimizeForPowerDc = 1;
    u.FanThrottleToleranceAc = 100;
    u.FanThrottleToleranceDc = 80;
    u.ForcedThrottleAc = 100;
    u.ForcedThrottleDc = 100;
    MACHINE_POWER_POLICY &m = p.mach;
    m.Revision = 1;
    m.MinSleepAc = PowerSystemSleeping1;
    m.MinSleepDc = PowerSystemSleeping1;
    m.ReducedLatencySleepAc = PowerSystemWorking;
    m.ReducedLatencySleepDc = PowerSystemWorking;
    m.DozeS4TimeoutDc = 3 * 60 * 60;
    m.MinThrottleAc = 100;
    m.MinThrottleDc = 20;
    m.OverThrottledAc = {PowerActionNone, 0xC0000000, 0};
    m.OverThrottledDc = {PowerActionNone, 0xC0000000, 0};
    return p;
}

// A fresh machine: the usual schemes of a desktop PC, the first one active.
PowerState defaultPowerState()
{
    PowerState s;
    const POWER_ACTION sleep = PowerActionSleep;
    s.schemes = {
        {0, L"Home/Office Desk", L"", makePolicy(20, 5, 0, 10, 0, 20, sleep)},
        {1, L"Portable/Laptop", L"", makePolicy(15, 5, 30, 5, 20, 5, sleep)},
        {2, L"Presentation", L"", makePolicy(0, 0, 0, 5, 0, 15, sleep)},
        {3, L"Always On", L"", makePolicy(20, 15, 0, 30, 0, 0, sleep)},
        {4, L"Minimal Power Management", L"", makePolicy(15, 15, 0, 15, 0, 15, sleep)},
        {5, L"Max Battery", L"", makePolicy(15, 1, 0, 3, 20, 2, sleep)},
    };
    GLOBAL_USER_POWER_POLICY &u = s.global.user;
    u.Revision = 1;
    u.PowerButtonAc = {PowerActionShutdownOff, 0x00000003, 0};
    u.PowerButtonDc = {PowerActionShutdownOff, 0x00000003, 0};
    u.SleepButtonAc = {PowerActionSleep, 0x00000003, 0};
    u.SleepButtonDc = {PowerActionSleep, 0x00000003, 0};
    u.LidCloseAc = {PowerActionNone, 0x00000003, 0};
    u.LidCloseDc = {PowerActionSleep, 0x00000003, 0};
    u.DischargePolicy[0] = {1, {0, 0, 0}, 5, {PowerActionHibernate, 0, 0}, PowerSystemHibernate};
    u.DischargePolicy[1] = {1, {0, 0, 0}, 10, {PowerActionNone, 0, 1}, PowerSystemSleeping1};
    u.GlobalFlags = 0x00000001; // show the battery meter
    s.global.mach.Revision = 1;
    s.global.mach.LidOpenWakeAc = PowerSystemWorking;
    s.global.mach.LidOpenWakeDc = PowerSystemWorking;
    s.global.mach.BroadcastCapacityResolution = 25;
    s.applied = s.schemes.front().policy;
    s.appliedGlobal = s.global;
    return s;
}

// Constant-initialised: used from destructors at exit too.
constexpr QLatin1String powerKey("power");

QJsonObject toJson(const PowerState &s)
{
    QJsonArray schemes;
    for (const auto &scheme : s.schemes) {
        schemes.append(QJsonObject{
            {QStringLiteral("index"), static_cast<double>(scheme.index)},
            {QStringLiteral("name"), QString::fromStdWString(scheme.name)},
            {QStringLiteral("description"), QString::fromStdWString(scheme.description)},
            {QStringLiteral("policy"), toJson(scheme.policy)}});
    }
    return QJsonObject{{QStringLiteral("active"), static_cast<double>(s.active)},
                       {QStringLiteral("global"), toJson(s.global)},
                       {QStringLiteral("schemes"), schemes},
                       {QStringLiteral("applied"), toJson(s.applied)},
                       {QStringLiteral("appliedGlobal"), toJson(s.appliedGlobal)}};
}

// A missing or unreadable power section counts as a fresh machine.
PowerState powerStateFrom(const QJsonObject &state)
{
    if (!state.contains(powerKey))
        return defaultPowerState();
    const QJsonObject o = state.value(powerKey).toObject();
    PowerState s;
    s.active = static_cast<UINT>(o.value(QStringLiteral("active")).toDouble());
    bool ok = fromJson(o.value(QStringLiteral("global")), s.global) &&
              fromJson(o.value(QStringLiteral("applied")), s.applied) &&
              fromJson(o.value(QStringLiteral("appliedGlobal")), s.appliedGlobal);
    for (const auto &v : o.value(QStringLiteral("schemes")).toArray()) {
        const QJsonObject so = v.toObject();
        PowerScheme scheme;
        scheme.index = static_cast<UINT>(so.value(QStringLiteral("index")).toDouble());
        scheme.name = so.value(QStringLiteral("name")).toString().toStdWString();
        scheme.description = so.value(QStringLiteral("description")).toString().toStdWString();
        ok = ok && fromJson(so.value(QStringLiteral("policy")), scheme.policy);
        s.schemes.push_back(scheme);
    }
    if (!ok)
        return defaultPowerState();
    std::sort(s.schemes.begin(), s.schemes.end(), byIndex);
    return s;
}

PowerState readPower()
{
    const QJsonObject state = winapi_detail::readState();
    if (!state.contains(powerKey)) {
        // A new machine: write its schemes down at once, so every run sees the same.
        winapi_detail::modifyState([](QJsonObject &s) {
            if (!s.contains(powerKey))
                s.insert(powerKey, toJson(defaultPowerState()));
        });
    }
    return powerStateFrom(state);
}

// Runs change on the persisted state under the state file's lock; writes the
// result back only when change succeeds. change sets the last error on failure.
bool changePower(const std::function<bool(PowerState &)> &change)
{
    bool changed = false;
    const bool written = winapi_detail::modifyState([&](QJsonObject &state) {
        PowerState s = powerStateFrom(state);
        changed = change(s);
        if (changed || !state.contains(powerKey))
            state.insert(powerKey, toJson(changed ? s : powerStateFrom(state)));
    });
    if (!written) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return changed;
}

bool isEmptyText(LPCWSTR text)
{
    return text == nullptr || *text == L'\0';
}

bool validPolicies(const GLOBAL_POWER_POLICY *global, const POWER_POLICY *policy)
{
    return (global == nullptr || (global->user.Revision == 1 && global->mach.Revision == 1)) &&
           (policy == nullptr || (policy->user.Revision == 1 && policy->mach.Revision == 1));
}

} // namespace

// ---- sim controls ----

namespace sim {

POWER_POLICY makePowerPolicy(UINT monitorMinutes, UINT diskMinutes, UINT idleMinutes,
                             POWER_ACTION idleAction)
{
    return makePolicy(monitorMinutes, monitorMinutes, diskMinutes, diskMinutes, idleMinutes,
                      idleMinutes, idleAction);
}

std::vector<PowerScheme> powerSchemes()
{
    return readPower().schemes;
}

void setPowerSchemes(const std::vector<PowerScheme> &schemes, UINT active)
{
    winapi_detail::modifyState([&](QJsonObject &state) {
        PowerState s = powerStateFrom(state);
        s.schemes = schemes;
        std::stable_sort(s.schemes.begin(), s.schemes.end(), byIndex);
        s.active = active;
        if (const PowerScheme *a = s.find(active))
            s.applied = a->policy;
        state.insert(powerKey, toJson(s));
    });
}

UINT activePowerScheme()
{
    return readPower().active;
}

POWER_POLICY appliedPowerPolicy()
{
    return readPower().applied;
}

GLOBAL_POWER_POLICY appliedGlobalPowerPolicy()
{
    return readPower().appliedGlobal;
}

void setCanUserWritePwrScheme(bool canWrite)
{
    permissions().canWrite = canWrite;
}

void setPwrShutdownAllowed(bool allowed)
{
    permissions().shutdownAllowed = allowed;
}

void setPwrHibernateAllowed(bool allowed)
{
    permissions().hibernateAllowed = allowed;
}

} // namespace sim

// ---- POWRPROF ----

BOOLEAN WINAPI EnumPwrSchemes(PWRSCHEMESENUMPROC lpfn, LPARAM lParam)
{
    if (winapi_detail::failing("EnumPwrSchemes"))
        return FALSE;
    if (lpfn == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const PowerState s = readPower();
    for (const auto &scheme : s.schemes) {
        // The callback gets copies it may scribble on, as with Windows' buffers.
        std::wstring name = scheme.name;
        std::wstring description = scheme.description;
        POWER_POLICY policy = scheme.policy;
        const DWORD nameBytes = static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR));
        const DWORD descriptionBytes = static_cast<DWORD>((description.size() + 1) * sizeof(WCHAR));
        if (!lpfn(scheme.index, nameBytes, name.data(), descriptionBytes, description.data(),
                  &policy, lParam))
            break;
    }
    return TRUE;
}

BOOLEAN WINAPI GetActivePwrScheme(PUINT puiID)
{
    if (winapi_detail::failing("GetActivePwrScheme"))
        return FALSE;
    if (puiID == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *puiID = readPower().active;
    return TRUE;
}

BOOLEAN WINAPI ReadPwrScheme(UINT uiID, PPOWER_POLICY pPowerPolicy)
{
    if (winapi_detail::failing("ReadPwrScheme"))
        return FALSE;
    if (pPowerPolicy == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PowerState s = readPower();
    const PowerScheme *scheme = s.find(uiID);
    if (scheme == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    *pPowerPolicy = scheme->policy;
    return TRUE;
}

BOOLEAN WINAPI ReadGlobalPwrPolicy(PGLOBAL_POWER_POLICY pGlobalPowerPolicy)
{
    if (winapi_detail::failing("ReadGlobalPwrPolicy"))
        return FALSE;
    if (pGlobalPowerPolicy == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pGlobalPowerPolicy = readPower().global;
    return TRUE;
}

BOOLEAN WINAPI CanUserWritePwrScheme()
{
    if (winapi_detail::failing("CanUserWritePwrScheme"))
        return FALSE;
    if (!permissions().canWrite) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

BOOLEAN WINAPI WritePwrScheme(PUINT puiID, LPCWSTR lpszSchemeName, LPCWSTR lpszDescription,
                              PPOWER_POLICY lpScheme)
{
    if (winapi_detail::failing("WritePwrScheme"))
        return FALSE;
    if (!permissions().canWrite) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (puiID == nullptr || isEmptyText(lpszSchemeName) || lpScheme == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!validPolicies(nullptr, lpScheme)) {
        SetLastError(ERROR_REVISION_MISMATCH);
        return FALSE;
    }
    const UINT index = *puiID;
    const POWER_POLICY policy = *lpScheme;
    const std::wstring name = lpszSchemeName;
    const std::wstring description = lpszDescription ? lpszDescription : L"";
    return changePower([&](PowerState &s) {
        // The scheme of that index is replaced, or created.
        if (PowerScheme *existing = s.find(index)) {
            *existing = {index, name, description, policy};
        } else {
            s.schemes.push_back({index, name, description, policy});
            std::sort(s.schemes.begin(), s.schemes.end(), byIndex);
        }
        return true;
    });
}

BOOLEAN WINAPI SetActivePwrScheme(UINT uiID, PGLOBAL_POWER_POLICY lpGlobalPowerPolicy,
                                  PPOWER_POLICY lpPowerPolicy)
{
    if (winapi_detail::failing("SetActivePwrScheme"))
        return FALSE;
    if (!validPolicies(lpGlobalPowerPolicy, lpPowerPolicy)) {
        SetLastError(ERROR_REVISION_MISMATCH);
        return FALSE;
    }
    return changePower([&](PowerState &s) {
        const PowerScheme *scheme = s.find(uiID);
        if (scheme == nullptr) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return false;
        }
        // The policies given are put in force; without them, the scheme's own and
        // the stored global policy are.
        s.active = uiID;
        s.applied = lpPowerPolicy ? *lpPowerPolicy : scheme->policy;
        s.appliedGlobal = lpGlobalPowerPolicy ? *lpGlobalPowerPolicy : s.global;
        return true;
    });
}

BOOLEAN WINAPI DeletePwrScheme(UINT uiID)
{
    if (winapi_detail::failing("DeletePwrScheme"))
        return FALSE;
    return changePower([&](PowerState &s) {
        if (uiID == s.active) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        const auto it =
            std::find_if(s.schemes.begin(), s.schemes.end(),
                         [&](const PowerScheme &scheme) { return scheme.index == uiID; });
        if (it == s.schemes.end()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return false;
        }
        s.schemes.erase(it);
        return true;
    });
}

BOOLEAN WINAPI IsPwrShutdownAllowed()
{
    if (winapi_detail::failing("IsPwrShutdownAllowed"))
        return FALSE;
    return permissions().shutdownAllowed ? TRUE : FALSE;
}

BOOLEAN WINAPI IsPwrHibernateAllowed()
{
    if (winapi_detail::failing("IsPwrHibernateAllowed"))
        return FALSE;
    return permissions().hibernateAllowed ? TRUE : FALSE;
}
