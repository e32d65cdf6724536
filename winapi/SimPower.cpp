// The stand-in's store of the power schemes: the simulated machine's persisted state.
#include "winapi/SimPower.h"
#include "winapi/Core.h"
#include "winapi/PowerStore.h"

#include <QJsonObject>
#include <QString>

namespace {

// What the user and the machine allow; held in memory only.
struct PowerPermissions
{
    bool mayWrite = true;
    bool shutdownAllowed = true;
    bool hibernateAllowed = true;
};

PowerPermissions &permissions()
{
    return winapi_detail::resettable<PowerPermissions>();
}

// Constant-initialised: used from destructors at exit too. The schemes of the XP functions
// were kept under "power"; a state with only those reads as a fresh machine.
constexpr QLatin1String schemesKey("powerSchemes");
constexpr QLatin1String legacyKey("power");

powermodel::Machine machineFrom(const QJsonObject &state)
{
    const std::optional<powermodel::Machine> m =
        powermodel::Machine::fromText(state.value(schemesKey).toString().toStdString());
    return m ? *m : powermodel::Machine::windows10();
}

void store(QJsonObject &state, const powermodel::Machine &m)
{
    state.remove(legacyKey);
    state.insert(schemesKey, QString::fromStdString(m.toText()));
}

} // namespace

namespace powermodel {

bool failing(const char *function)
{
    return winapi_detail::failing(function);
}

Machine load()
{
    const QJsonObject state = winapi_detail::readState();
    if (!state.contains(schemesKey)) {
        // A new machine: write its schemes down at once, so every run sees the same.
        QJsonObject written;
        winapi_detail::modifyState([&](QJsonObject &s) {
            if (!s.contains(schemesKey))
                store(s, Machine::windows10());
            written = s;
        });
        return machineFrom(written);
    }
    return machineFrom(state);
}

DWORD modify(const std::function<DWORD(Machine &)> &change)
{
    DWORD result = ERROR_SUCCESS;
    const bool written = winapi_detail::modifyState([&](QJsonObject &state) {
        Machine m = machineFrom(state);
        result = change(m);
        if (result == ERROR_SUCCESS || !state.contains(schemesKey))
            store(state, result == ERROR_SUCCESS ? m : machineFrom(state));
    });
    return written ? result : DWORD(ERROR_ACCESS_DENIED);
}

bool mayWriteSchemes()
{
    return permissions().mayWrite;
}

bool shutdownAllowed()
{
    return permissions().shutdownAllowed;
}

bool hibernateAllowed()
{
    return permissions().hibernateAllowed;
}

} // namespace powermodel

namespace sim {

PowerScheme makePowerScheme(const GUID &guid, const std::u16string &name, DWORD monitor, DWORD disk,
                            DWORD standby, DWORD hibernate)
{
    return {
        guid, name, u"",
        powermodel::timeouts(monitor, monitor, disk, disk, standby, standby, hibernate, hibernate)};
}

GUID guid(const char *text)
{
    return powermodel::guidFromText(text).value_or(GUID{});
}

std::vector<PowerScheme> powerSchemes()
{
    return powermodel::load().schemes;
}

void setPowerSchemes(const std::vector<PowerScheme> &schemes, const GUID &active)
{
    winapi_detail::modifyState([&](QJsonObject &state) {
        powermodel::Machine m;
        m.schemes = schemes;
        m.active = active;
        if (const PowerScheme *a = m.find(&active))
            m.applied = a->settings;
        store(state, m);
    });
}

GUID activePowerScheme()
{
    return powermodel::load().active;
}

DWORD appliedPowerValue(const GUID &subgroup, const GUID &setting, bool dc)
{
    for (const auto &s : powermodel::load().applied) {
        if (s.subgroup == subgroup && s.setting == setting)
            return dc ? s.dc : s.ac;
    }
    return 0xffffffffu;
}

void setPowerSchemeAccess(bool mayWrite)
{
    permissions().mayWrite = mayWrite;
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
