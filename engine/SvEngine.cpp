/*
 * Holds the engine's state and drives the power services: initialise puts the program's power
 * scheme in force, starts the one-second savings clock, gives the PC-off controller the power
 * settings, loads the registry values and then the settings file (or the defaults), and detects
 * the hardware last. The time setters bound each time with PowerTime, give the clock seconds and
 * the scheme minutes, and then write the scheme. The restored flag is set only by uninitialise and
 * cleared only by a successful init. While it is set, the setters and checkNoShutdown store values
 * without applying them. A scheme that cannot be written ends the program through powerFailure.
 */
#include "engine/SvEngine.h"

#include "engine/Clock.h"
#include "engine/SettingsFile.h"
#include "engine/SettingsStore.h"
#include "skin/mbox.h"

#include <QApplication>
#include <QtGlobal>

#include <cstdlib>
#include <limits>

SvEngine::SvEngine() : initialised(false), restored(false), clientId(0) {}

SvEngine::~SvEngine()
{
    // Only a scheme this object put in force is restored; restored is not set because the object
    // is going away.
    if (initialised && powerSettings.restore())
        initialised = false;
}

bool SvEngine::initialise()
{
    // A second call returns at once, without reloading or detecting again.
    if (initialised)
        return true;
    // When init fails, loading and detection still run, but the result is false.
    if (powerSettings.init()) {
        initialised = true;
        restored = false;
    }
    statCalc.start(this);
    // This must come before loadSettings, because the setters that loadSettings or setDefaults
    // runs call the controller's apply.
    data.pcOffController.setPowerSettings(&powerSettings);
    loadServerSettings();
    loadSettings();
    // Detection runs after loading, so the detected watts replace the figures the file supplied.
    detectHardware();
    return initialised;
}

bool SvEngine::uninitialise(bool save)
{
    if (initialised && powerSettings.restore()) {
        initialised = false;
        // From here on the setters only store values, until the next successful init.
        restored = true;
    }
    // The file is written whether or not the restore succeeded.
    if (save)
        saveSettings();
    // This is also true when nothing was in force to begin with.
    return !initialised;
}

void SvEngine::detectHardware()
{
    QString text;
    if (hwInfo.detectMonitors(text)) {
        data.monitorName = text;
        data.monitorWatts = hwInfo.monitorWatts(false);
    } else {
        data.monitorName.clear();
    }
    // A detect call that fails may leave the text untouched, so the text is emptied between
    // devices; otherwise one device's name could pass to the next.
    text.clear();
    if (hwInfo.detectDisks(text)) {
        data.diskName = text;
        data.diskWatts = hwInfo.diskWatts(false);
    } else {
        data.diskName.clear();
    }
    text.clear();
    if (hwInfo.detectCPU(text)) {
        data.cpuName = text;
        data.cpuWatts = hwInfo.cpuWatts(false);
    } else {
        data.cpuName.clear();
    }
    text.clear();
    if (hwInfo.detectGFX(text)) {
        data.gfxName = text;
        data.gfxWatts = hwInfo.gfxWatts(false);
    } else {
        data.gfxName.clear();
    }
    if (hwInfo.detectOther())
        data.otherWatts = hwInfo.otherWatts(false);

    // The clock treats watts(false) minus watts(true) as the saving, so false is the active figure
    // and true the standby one. Example: monitor 40/1, disk 10/2, CPU 65/5, graphics 30/5 and
    // other 20/2 give high 165, low 15 and wattsSaved 150.
    const int high = hwInfo.monitorWatts(false) + hwInfo.diskWatts(false) + hwInfo.cpuWatts(false) +
                     hwInfo.gfxWatts(false) + hwInfo.otherWatts(false);
    const int low = hwInfo.monitorWatts(true) + hwInfo.diskWatts(true) + hwInfo.cpuWatts(true) +
                    hwInfo.gfxWatts(true) + hwInfo.otherWatts(true);
    data.totalWatts = high;
    data.unoptimisedWatts = high;
    data.optimisedWatts = low;
    data.wattsSaved = high - low;
}

void SvEngine::checkNoShutdown()
{
    if (restored)
        return;
    const bool running = isNoShutdownProcessRunning();
    const bool inMinutes = data.pcOffInMinutes;
    // A null time is earlier than every time of day.
    const int before =
        data.noShutdownBefore.isValid() ? data.noShutdownBefore.msecsSinceStartOfDay() : -1;
    // The comparison is strict. With 08:00 set, 07:30 (27 000 000 ms) is not past 28 800 000 ms,
    // so the PC-off time is disarmed, and it is armed again from 08:00:00.001. The defaults' 00:00
    // disarms only for the exact first millisecond of the day.
    if (!running && Clock::currentTime().msecsSinceStartOfDay() > before) {
        // The time is re-armed only when it was disarmed and a non-zero time is configured; the
        // configured minutes are passed to apply.
        if (data.pcOffController.getAppliedTime(inMinutes) == 0 &&
            data.pcOffController.getConfiguredTime(inMinutes) != 0)
            data.pcOffController.apply(data.pcOffController.getConfiguredTime(true));
        return;
    }
    // A blocking process, or a time before the limit, sets the applied time to 0. Disarming an
    // already disarmed time is skipped.
    if (data.pcOffController.getAppliedTime(inMinutes) != 0)
        data.pcOffController.apply(0);
}

bool SvEngine::isNoShutdownProcessRunning()
{
    // One pass over the processes for the whole list, not one per name.
    QByteArrayList names;
    names.reserve(data.noShutdownIf.size());
    for (const QString &name : data.noShutdownIf)
        names.append(name.toLatin1());
    // The result is a negative index when none of the names is running.
    return processTest.indexOfRunning(names) >= 0;
}

bool SvEngine::isShutdownAction()
{
    return powerSettings.isIdleActionShutdown();
}

void SvEngine::powerFailure()
{
    mbox box(QApplication::activeWindow(),
             "Error: Could not apply power settings. User not in elevated priviledge mode!");
    box.exec();
    // The values stay in memory only; exit runs the exit list, so the destructors bring
    // the user's scheme back.
    std::exit(0);
}

void SvEngine::applyScheme()
{
    // This check is what makes the setters only store after uninitialise.
    if (!restored && !powerSettings.apply())
        powerFailure();
}

void SvEngine::setMode(int mode)
{
    // The mode is stored even when it matches no preset; such a mode changes nothing else.
    data.mode = mode;
    switch (mode) {
    case LowMode:
        applyLowPreset();
        break;
    case MediumMode:
        applyMediumPreset();
        break;
    case HighMode:
        applyHighPreset();
        break;
    default:
        break;
    }
}

namespace {

// Through the applying setters, so the scheme is written once per setter, in this order.
void applyPreset(SvEngine &engine, const Preset &preset)
{
    engine.setMonitorOffTime(preset.monitorOff.time, preset.monitorOff.inMinutes);
    engine.setDiskOffTime(preset.diskOff.time, preset.diskOff.inMinutes);
    engine.setPCOffTime(preset.pcOff.time, preset.pcOff.inMinutes);
    engine.setPCOffOption(preset.pcOffOption);
}

} // namespace

void SvEngine::applyLowPreset()
{
    applyPreset(*this, presets[LowMode]);
}

void SvEngine::applyMediumPreset()
{
    applyPreset(*this, presets[MediumMode]);
}

void SvEngine::applyHighPreset()
{
    applyPreset(*this, presets[HighMode]);
}

void SvEngine::setDefaults()
{
    data.mode = DefaultMode;
    // The mode is stored first, then the default preset is applied, which writes the scheme like
    // any other preset.
    applyPreset(*this, presets[DefaultMode]);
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
    // An empty string splits into one empty name, which is dropped, so the list ends up empty.
    setNoShutdownIf(QString());
    data.signedIn = false;
    data.user = QLatin1String(DefaultUser);
    data.password.clear();
    data.accountTrees = 0.0;
    data.accountOil = 0.0;
    data.accountPower = 0.0;
    data.addMySavings = DefaultAddMySavings;
    data.accountRank = 0;
    data.accountPCCount = 0;
    data.urlLogin = QLatin1String(DefaultUrlLogin);
    data.urlStats = QLatin1String(DefaultUrlStats);
    // With no shutdown moment recorded, the clock counts no off period at the next tick. The
    // server, port and sent-stats records are left as they are.
    data.lastShutdown = QDateTime();
}

namespace {

// A power time in the user's unit, held within 0 ... INT_MAX seconds, the range of the
// clock's signed seconds (the scheme's 32-bit fields hold as much): a longer time becomes
// the longest that fits, a negative one never. Its seconds and minutes cannot overflow.
struct PowerTime
{
    // The unit is 60 seconds when inMinutes is set and 3600 otherwise. Example: 600000 hours are
    // cut to INT_MAX/3600 = 596523; -5 becomes 0.
    PowerTime(int time, bool inMinutes)
        : unit(inMinutes ? 60 : 3600), time(qBound(0, time, std::numeric_limits<int>::max() / unit))
    {
    }
    // time is at most INT_MAX/unit, so the product cannot overflow.
    int seconds() const { return time * unit; }
    // unit is a multiple of 60, so the minutes are exact. Example: 2 hours give 7200 seconds and
    // 120 minutes.
    int minutes() const { return time * unit / 60; }

    int unit; // seconds per unit
    int time;
};

} // namespace

void SvEngine::setMonitorOffTime(int time, bool inMinutes)
{
    const PowerTime held(time, inMinutes);
    // The time is stored bounded, so a later save writes the value that was actually applied.
    data.monitorOffTime = held.time;
    data.monitorOffInMinutes = inMinutes;
    statCalc.setMonitorOffSeconds(held.seconds());
    powerSettings.setMonitorTimeout(held.minutes());
    applyScheme();
}

void SvEngine::setDiskOffTime(int time, bool inMinutes)
{
    const PowerTime held(time, inMinutes);
    data.diskOffTime = held.time;
    data.diskOffInMinutes = inMinutes;
    statCalc.setDiskOffSeconds(held.seconds());
    powerSettings.setDiskTimeout(held.minutes());
    applyScheme();
}

void SvEngine::setPCOffTime(int time, bool inMinutes)
{
    const PowerTime held(time, inMinutes);
    data.pcOffInMinutes = inMinutes;
    // The PC-off time goes to the controller rather than the scheme; the controller stores the
    // configured minutes and applies them directly.
    statCalc.setPCOffSeconds(held.seconds());
    data.pcOffController.setConfiguredTime(held.minutes());
    // The time is armed here, but the next tick's checkNoShutdown may disarm it again.
    if (!restored && !data.pcOffController.apply(held.minutes()))
        powerFailure();
}

void SvEngine::setPCOffOption(int option)
{
    data.pcOffOption = option;
    // Option 0 selects shutdown and option 1 hibernate; any other value leaves the idle action as
    // it was, but the scheme is still written.
    if (option == 0)
        powerSettings.setShutdownAction();
    else if (option == 1)
        powerSettings.setHibernateAction();
    applyScheme();
}

void SvEngine::setNoShutdownIf(const QString &names)
{
    setNoShutdownIfList(names.split(QLatin1Char(',')));
}

void SvEngine::setNoShutdownIfList(const QStringList &names)
{
    QStringList list;
    for (const QString &name : names) {
        // Example: " a , ,b" becomes ["a", "b"]. Duplicate names are kept.
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            list.append(trimmed);
    }
    data.noShutdownIf = list;
}

void SvEngine::saveSettings()
{
    SettingsFile file;
    // When the file cannot be opened for writing, nothing is saved and nothing is reported.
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
    // Whether the file failed to open or failed to load, every value is reset and the default
    // preset is applied.
    setDefaults();
}

void SvEngine::loadServerSettings()
{
    // The temporary store's load writes back any missing defaults, which are flushed when the
    // store is destroyed at the end of this statement.
    const SettingsStore::Values stored = SettingsStore().load();
    data.server = stored.server;
    data.port = stored.port;
    clientId = stored.clientId;
}

void SvEngine::setClientId(int id)
{
    // The store is flushed when it goes out of scope at the end of this method, after the member
    // has been updated.
    SettingsStore store;
    clientId = id;
    store.setClientId(id);
}
