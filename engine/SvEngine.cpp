#include "engine/SvEngine.h"

#include "engine/PowerSettings.h"
#include "engine/SettingsFile.h"

#include <QtGlobal>

#include <cstdlib>

SvEngine::SvEngine() : initialised(false), clientId(0) {}

SvEngine::~SvEngine() {}

PowerSettings *SvEngine::scheme()
{
    return data.pcOffController.powerSettings;
}

void SvEngine::powerFailure()
{
    qCritical("Error: Could not apply power settings. User not in elevated priviledge mode!");
    // The values stay in memory only; exit runs the exit list, so the user's scheme
    // comes back through the destructors.
    std::exit(0);
}

void SvEngine::setMode(int mode)
{
    data.mode = mode;
    switch (mode) {
    case 0:
        applyLowPreset();
        break;
    case 1:
        applyMediumPreset();
        break;
    case 2:
        applyHighPreset();
        break;
    default:
        break;
    }
}

void SvEngine::applyLowPreset()
{
    setMonitorOffTime(15, true);
    setDiskOffTime(1, false);
    setPCOffTime(0, false);
    setPCOffOption(0);
}

void SvEngine::applyMediumPreset()
{
    setMonitorOffTime(10, true);
    setDiskOffTime(30, true);
    setPCOffTime(4, false);
    setPCOffOption(0);
}

void SvEngine::applyHighPreset()
{
    setMonitorOffTime(5, true);
    setDiskOffTime(15, true);
    setPCOffTime(1, false);
    setPCOffOption(0);
}

void SvEngine::setDefaults()
{
    data.mode = 0;
    applyLowPreset();
    data.treesSaved = 0.0;
    data.oilSaved = 0.0;
    data.powerSaved = 0.0;
    data.unoptimisedWatts = 0;
    data.optimisedWatts = 0;
    data.wattsSaved = 0;
    data.monitorName.clear();
    data.diskName.clear();
    data.cpuName.clear();
    data.gfxName.clear();
    data.monitorWatts = 0;
    data.diskWatts = 0;
    data.cpuWatts = 0;
    data.gfxWatts = 0;
    data.otherWatts = 0;
    data.totalWatts = 0;
    data.noShutdownBefore = QTime(0, 0, 0, 0);
    setNoShutdownIf(QString());
    data.signedIn = false;
    data.user = QStringLiteral("solvane");
    data.password.clear();
    data.accountTrees = 0.0;
    data.accountOil = 0.0;
    data.accountPower = 0.0;
    data.addMySavings = true;
    data.accountRank = 0;
    data.accountPCCount = 0;
    data.urlLogin = QStringLiteral("/client/clientLogin?username=%s&password=%S&clientId=%i");
    data.urlStats =
        QStringLiteral("/client/clientStats?username=%s&kWh=%s&clientId=%d&kWhLocal=%s");
    data.lastShutdown = QDateTime();
}

static int toSeconds(int time, bool inMinutes)
{
    return inMinutes ? time * 60 : time * 3600;
}

static int toMinutes(int time, bool inMinutes)
{
    return inMinutes ? time : time * 60;
}

void SvEngine::setMonitorOffTime(int time, bool inMinutes)
{
    data.monitorOffTime = time;
    data.monitorOffInMinutes = inMinutes;
    (void)toSeconds(time, inMinutes); // the savings clock takes the seconds
    PowerSettings *power = scheme();
    if (!power)
        return powerFailure();
    power->setMonitorTimeout(toMinutes(time, inMinutes));
    if (!power->apply())
        powerFailure();
}

void SvEngine::setDiskOffTime(int time, bool inMinutes)
{
    data.diskOffTime = time;
    data.diskOffInMinutes = inMinutes;
    (void)toSeconds(time, inMinutes);
    PowerSettings *power = scheme();
    if (!power)
        return powerFailure();
    power->setDiskTimeout(toMinutes(time, inMinutes));
    if (!power->apply())
        powerFailure();
}

void SvEngine::setPCOffTime(int time, bool inMinutes)
{
    data.pcOffInMinutes = inMinutes;
    (void)toSeconds(time, inMinutes);
    data.pcOffController.setConfiguredTime(toMinutes(time, inMinutes));
    if (!data.pcOffController.apply(toMinutes(time, inMinutes)))
        powerFailure();
}

void SvEngine::setPCOffOption(int option)
{
    data.pcOffOption = option;
    PowerSettings *power = scheme();
    if (!power)
        return powerFailure();
    if (option == 0)
        power->setShutdownAction();
    else if (option == 1)
        power->setHibernateAction();
    if (!power->apply())
        powerFailure();
}

void SvEngine::setNoShutdownIf(const QString &names)
{
    setNoShutdownIfList(names.split(QLatin1Char(',')));
}

void SvEngine::setNoShutdownIfList(const QStringList &names)
{
    QStringList list;
    for (const QString &name : names) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            list.append(trimmed);
    }
    data.noShutdownIf = list;
}

void SvEngine::saveSettings()
{
    SettingsFile file;
    if (!file.open(true))
        return;
    file.save(this);
    file.close();
}

void SvEngine::loadSettings()
{
    SettingsFile file;
    if (file.open(false) && file.load(this)) {
        file.close();
        return;
    }
    setDefaults();
}

void SvEngine::loadServerSettings() {}

void SvEngine::setClientId(int id)
{
    clientId = id;
}
