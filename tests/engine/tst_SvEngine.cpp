#include "AppliedPCOff.h"
#include "MockClock.h"
#include "tests/support/UserData.h"

#include "engine/SvEngine.h"
#include "skin/DialogSeam.h"
#include "winapi/sim.h"

#include "SvBuildConfig.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

// QCOMPARE prints GUIDs as their text.
char *toString(const GUID &guid)
{
    return qstrdup(powermodel::toText(guid).c_str());
}

namespace {

const char *const kPowerError =
    "Error: Could not apply power settings. User not in elevated priviledge mode!";

// The user's own scheme on the machine of userMachine().
const GUID userScheme = sim::guid("5b1e2a8c-3d4f-4a6b-9c8d-7e6f5a4b3c2d");

// The time-outs in force, in seconds.
DWORD appliedMonitor(bool dc = false)
{
    return sim::appliedPowerValue(GUID_VIDEO_SUBGROUP, GUID_VIDEO_POWERDOWN_TIMEOUT, dc);
}

DWORD appliedDisk(bool dc = false)
{
    return sim::appliedPowerValue(GUID_DISK_SUBGROUP, GUID_DISK_POWERDOWN_TIMEOUT, dc);
}

// Runs this test program as the child of failingSchemeChild; its report and exit code.
QString runChild(const QString &when, int *exitCode)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SV_FAILING_SCHEME"), when);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("child did not end normally");
    *exitCode = child.exitCode();
    return QString::fromLatin1(child.readAllStandardOutput());
}

// Starts the engine with the named power times ("monitor", "disk", "pc") at one value and
// unit: read from a Custom settings file, or set through the setters after the start.
bool startWithTimes(SvEngine &engine, bool fromFile, const QStringList &times, int value,
                    bool inMinutes)
{
    if (fromFile) {
        QString adv;
        for (const QString &time : times)
            adv += QStringLiteral(" %1offtime=\"%2\" %1offinminutes=\"%3\"")
                       .arg(time)
                       .arg(value)
                       .arg(inMinutes ? 1 : 0);
        UserData::writeXml(
            QStringLiteral("<solvane><general mode=\"3\"/><adv%1 noshutdownbefore=\"\"/>"
                           "</solvane>")
                .arg(adv)
                .toLatin1());
    }
    if (!engine.initialise())
        return false;
    if (fromFile)
        return true;
    for (const QString &time : times) {
        if (time == QLatin1String("monitor"))
            engine.setMonitorOffTime(value, inMinutes);
        else if (time == QLatin1String("disk"))
            engine.setDiskOffTime(value, inMinutes);
        else
            engine.setPCOffTime(value, inMinutes);
    }
    return true;
}

// Waits for one tick of the engine's own savings clock.
bool nextTick(SvEngine &engine)
{
    engine.setTreesSaved(-1.0); // every tick sets it anew
    return QTest::qWaitFor([&] { return engine.getTreesSaved() != -1.0; }, 5000);
}

// Only the user's own scheme exists, and it is the active one.
bool onlyTheUsersScheme()
{
    return sim::activePowerScheme() == userScheme && sim::powerSchemes().size() == 1;
}

// A machine with one scheme of the user's, active, and hardware to detect. By the device
// tables (standby/active watts): the 17-inch monitor 2/36, the disk 1/8; the processor and the
// graphics card match no row of their own ("Core(TM)2" is not "Core.?2", there is no 8600
// row) and take the last rows, 45/45 and 6/6; the other devices 3/15.
void userMachine()
{
    sim::PowerScheme scheme =
        sim::makePowerScheme(userScheme, u"Home/Office Desk", 20 * 60, 30 * 60, 0, 0);
    scheme.description = u"the user's";
    sim::setPowerSchemes({scheme}, userScheme);
    sim::setMonitors({{340, 270}});
    sim::setDrive(0, true);
    sim::setDisplayDevices({QStringLiteral("NVIDIA GeForce 8600 GT")});
    sim::setCpuBrand("Intel(R) Core(TM)2 Duo CPU     E6750  @ 2.66GHz");
}

// One run of the program's engine in a child process on the machine the earlier runs left:
// ended by SIGKILL while its scheme is in force, or cleanly as the program ends.
void runEngine(bool killed)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SV_ENGINE_RUN"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForStarted(30000));
    QDeadlineTimer deadline(60000);
    while (!child.canReadLine() && child.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    QCOMPARE(child.readLine(), QByteArray("started\n"));
    std::vector<GUID> own;
    for (const auto &s : sim::powerSchemes()) {
        if (s.name == u"Solvane")
            own.push_back(s.guid);
    }
    QCOMPARE(own.size(), std::size_t(1));
    QCOMPARE(sim::activePowerScheme(), own.front());
    if (killed)
        child.kill();
    else
        child.closeWriteChannel();
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), killed ? QProcess::CrashExit : QProcess::NormalExit);
    if (!killed)
        QCOMPARE(child.exitCode(), 0);
}

} // namespace

class TestSvEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        sim::enable();
    }
    void init()
    {
        sim::reset();
        DialogSeam::reset();
        QDir(UserData::folder()).removeRecursively();
        userMachine();
    }

    void noFileStartsWithTheDefaults()
    {
        SvEngine engine;
        QVERIFY(engine.initialise());
        QVERIFY(engine.isInitialised());
        QCOMPARE(engine.getMode(), 0);
        QCOMPARE(engine.getUser(), QStringLiteral("solvane"));
        QCOMPARE(engine.getServer(), QStringLiteral(SV_SERVER_HOST));
        QCOMPARE(engine.getPort(), 80);
        QCOMPARE(appliedMonitor(), DWORD(15 * 60));
        QCOMPARE(appliedMonitor(true), DWORD(15 * 60));
        QCOMPARE(appliedDisk(), DWORD(60 * 60));
        QCOMPARE(appliedDisk(true), DWORD(60 * 60));
        // Low never switches the PC off: the action is shutdown, the program's own, at no time.
        QVERIFY(engine.isShutdownAction());
        QCOMPARE(engine.getPCOffController()->getAppliedTime(true), 0);
        QCOMPARE(appliedPCOff(), pcOffHeld(PCOff::Shutdown, 0));
        QVERIFY(DialogSeam::shownMessages().isEmpty());
        // The program's scheme is in force; the user's stays as it was.
        QVERIFY(sim::activePowerScheme() != userScheme);
        const std::vector<sim::PowerScheme> schemes = sim::powerSchemes();
        QCOMPARE(schemes.size(), std::size_t(2));
        QCOMPARE(schemes[0].guid, userScheme);
        QCOMPARE(sim::activePowerScheme(), schemes[1].guid);
        QVERIFY(schemes[1].name == u"Solvane");
        QVERIFY(schemes[1].description == u"Solvane - Power Policy");
        const sim::PowerScheme unchanged =
            sim::makePowerScheme(userScheme, u"Home/Office Desk", 20 * 60, 30 * 60, 0, 0);
        QCOMPARE(schemes[0].settings.size(), unchanged.settings.size());
        for (std::size_t i = 0; i < unchanged.settings.size(); ++i) {
            QCOMPARE(schemes[0].settings[i].ac, unchanged.settings[i].ac);
            QCOMPARE(schemes[0].settings[i].dc, unchanged.settings[i].dc);
        }

        // A second initialise does nothing more.
        engine.setMonitorOffTime(3, true);
        QVERIFY(engine.initialise());
        QCOMPARE(appliedMonitor(), DWORD(3 * 60));
        QCOMPARE(sim::powerSchemes().size(), std::size_t(2));
    }

    void damagedFileStartsWithTheDefaults()
    {
        UserData::writeRaw("PHNvbHZhbmU+PGdlbmVyYWwgbW9kZT0iMiI");
        SvEngine engine;
        QVERIFY(engine.initialise());
        QCOMPARE(engine.getMode(), 0);
        QCOMPARE(appliedMonitor(), DWORD(15 * 60));
    }

    void storedModeAndTimesApply()
    {
        UserData::writeXml("<solvane><general mode=\"1\"/><adv monitorofftime=\"7\" "
                           "monitoroffinminutes=\"1\" diskofftime=\"2\" diskoffinminutes=\"0\" "
                           "pcofftime=\"3\" pcoffinminutes=\"0\" pcoffoption=\"1\"/></solvane>");
        SvEngine engine;
        QVERIFY(engine.initialise());
        QCOMPARE(engine.getMode(), 1);
        // The stored times are written after the preset's.
        QCOMPARE(appliedMonitor(), DWORD(7 * 60));
        QCOMPARE(appliedDisk(), DWORD(2 * 3600));
        QCOMPARE(appliedPCOff(), pcOffHeld(PCOff::Hibernate, 3 * 3600));
        QVERIFY(!engine.isShutdownAction());
        QCOMPARE(engine.getPCOffController()->getConfiguredTime(false), 3);
    }

    void customFileWithoutTimesAndAFailedInit()
    {
        UserData::writeXml("<solvane><general mode=\"3\"/><myaccount user=\"u\"/></solvane>");
        sim::setFailing("PowerEnumerate");
        SvEngine engine;
        QVERIFY(!engine.initialise());
        QVERIFY(!engine.isInitialised());
        QCOMPARE(engine.getUser(), QStringLiteral("u"));
        QVERIFY(DialogSeam::shownMessages().isEmpty());
        QCOMPARE(sim::activePowerScheme(), userScheme);
        QCOMPARE(sim::powerSchemes().size(), std::size_t(1));
    }

    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("monitor");
        QTest::addColumn<int>("disk");
        QTest::addColumn<int>("idle");
        QTest::newRow("low") << 0 << 15 << 60 << 0;
        QTest::newRow("medium") << 1 << 10 << 30 << 240;
        QTest::newRow("high") << 2 << 5 << 15 << 60;
        QTest::newRow("custom") << 3 << 4 << 6 << 120;
        QTest::newRow("other") << 7 << 4 << 6 << 120;
    }
    void modes()
    {
        QFETCH(int, mode);
        QFETCH(int, monitor);
        QFETCH(int, disk);
        QFETCH(int, idle);
        SvEngine engine;
        QVERIFY(engine.initialise());
        engine.setMonitorOffTime(4, true);
        engine.setDiskOffTime(6, true);
        engine.setPCOffTime(2, false);
        engine.setPCOffOption(1);
        engine.setMode(mode);
        QCOMPARE(engine.getMode(), mode);
        QCOMPARE(appliedMonitor(), DWORD(monitor * 60));
        QCOMPARE(appliedDisk(), DWORD(disk * 60));
        QCOMPARE(engine.getPCOffController()->getAppliedTime(true), idle);
        // The presets shut down; Custom keeps the hibernate action set before.
        QCOMPARE(engine.isShutdownAction(), mode <= 2);
        QCOMPARE(appliedPCOff(),
                 pcOffHeld(mode <= 2 ? PCOff::Shutdown : PCOff::Hibernate, DWORD(idle * 60)));
    }

    // Medium gives the clock 600, 1800 and 14400 seconds: seen through the engine's own
    // ticks at idle times on both sides of them.
    void modeFeedsTheClock_data()
    {
        QTest::addColumn<int>("idleSeconds");
        QTest::addColumn<bool>("monitorTerm");
        QTest::addColumn<bool>("diskTerm");
        QTest::addColumn<bool>("pcOff");
        QTest::newRow("599") << 599 << false << false << false;
        QTest::newRow("600") << 600 << true << false << false;
        QTest::newRow("1799") << 1799 << true << false << false;
        QTest::newRow("1800") << 1800 << true << true << false;
        QTest::newRow("14400") << 14400 << true << true << true;
    }
    void modeFeedsTheClock()
    {
        QFETCH(int, idleSeconds);
        QFETCH(bool, monitorTerm);
        QFETCH(bool, diskTerm);
        QFETCH(bool, pcOff);
        const QDateTime noon(QDate(2026, 6, 1), QTime(12, 0));
        MockClock clock(noon);
        sim::setDrive(0, false);
        SvEngine engine;
        QVERIFY(engine.initialise());
        engine.setMode(1);
        const double kW = (monitorTerm ? 36 - 2 : 0) / 1000.0 + (diskTerm ? 8 - 1 : 0) / 1000.0;
        sim::setIdleMilliseconds(DWORD(idleSeconds) * 1000);
        const double before = engine.getPowerSaved();
        QVERIFY(nextTick(engine));
        QCOMPARE(engine.getPowerSaved() - before, kW / 60.0 / 60.0);
        QCOMPARE(engine.getLastShutdown().isValid(), pcOff);
        QCOMPARE(int(sim::exitWindowsCalls().size()), pcOff ? 1 : 0);
    }

    void appliers()
    {
        SvEngine engine;
        QVERIFY(engine.initialise());
        engine.setPCOffTime(4, false);
        QVERIFY(!engine.isPCOffInMinutes());
        QCOMPARE(engine.getPCOffController()->getConfiguredTime(true), 240);
        QCOMPARE(engine.getPCOffController()->getAppliedTime(true), 240);
        QCOMPARE(engine.getPCOffController()->getConfiguredTime(false), 4);
        // Low's shutdown: the program's own, at the controller's time; the scheme sleeps never.
        QVERIFY(engine.isShutdownAction());
        QCOMPARE(appliedPCOff(), pcOffHeld(PCOff::Shutdown, 0));

        engine.setMonitorOffTime(0, true);
        QCOMPARE(appliedMonitor(), DWORD(0));

        // An unknown action changes none and still writes the scheme.
        engine.setPCOffOption(1);
        QCOMPARE(appliedPCOff(), pcOffHeld(PCOff::Hibernate, 240 * 60));
        engine.setMonitorOffTime(9, true);
        engine.setPCOffOption(2);
        QCOMPARE(engine.getPCOffOption(), 2);
        QCOMPARE(appliedMonitor(), DWORD(9 * 60));
        QCOMPARE(appliedPCOff(), pcOffHeld(PCOff::Hibernate, 240 * 60));
        QVERIFY(!engine.isShutdownAction());

        // Shutdown not allowed: the scheme falls back to sleep.
        sim::setPwrShutdownAllowed(false);
        engine.setPCOffOption(0);
        QCOMPARE(appliedPCOff(), pcOffHeld(PCOff::Sleep, 240 * 60));
        QVERIFY(!engine.isShutdownAction());
        sim::setPwrShutdownAllowed(true);
        engine.setPCOffOption(0);
        QVERIFY(engine.isShutdownAction());
        QCOMPARE(appliedPCOff(), pcOffHeld(PCOff::Shutdown, 0));
        // Hibernate not allowed falls back to sleep too.
        sim::setPwrHibernateAllowed(false);
        engine.setPCOffOption(1);
        QCOMPARE(appliedPCOff(), pcOffHeld(PCOff::Sleep, 240 * 60));
        QVERIFY(!engine.isShutdownAction());
    }

    // Every power time is held within 0 ... INT_MAX seconds, the range of the clock's seconds:
    // beyond it the largest time that fits, below 0 never. Through the file and the setters
    // alike, for each of the three times in both units.
    void timesStayWithinTheClocksRange_data()
    {
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("inMinutes");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("held");
        const int intMax = std::numeric_limits<int>::max();
        for (const bool fromFile : {true, false}) {
            for (const char *time : {"monitor", "disk", "pc"}) {
                for (const bool inMinutes : {true, false}) {
                    const int largest = inMinutes ? 35791394 : 596523;
                    const QList<QPair<int, int>> values{{largest, largest},
                                                        {largest + 1, largest},
                                                        {intMax, largest},
                                                        {-1, 0},
                                                        {std::numeric_limits<int>::min(), 0}};
                    for (const auto &[value, held] : values)
                        QTest::addRow("%s, %s, %s, %d", fromFile ? "file" : "setter", time,
                                      inMinutes ? "minutes" : "hours", value)
                            << fromFile << QString::fromLatin1(time) << inMinutes << value << held;
                }
            }
        }
    }
    void timesStayWithinTheClocksRange()
    {
        QFETCH(bool, fromFile);
        QFETCH(QString, time);
        QFETCH(bool, inMinutes);
        QFETCH(int, value);
        QFETCH(int, held);
        SvEngine engine;
        QVERIFY(startWithTimes(engine, fromFile, {time}, value, inMinutes));
        const DWORD seconds = DWORD(held) * (inMinutes ? 60 : 3600);
        if (time == QLatin1String("monitor")) {
            QCOMPARE(engine.getMonitorOffTime(), held);
            QCOMPARE(engine.isMonitorOffInMinutes(), inMinutes);
            QCOMPARE(appliedMonitor(), seconds);
            QCOMPARE(appliedMonitor(true), seconds);
        } else if (time == QLatin1String("disk")) {
            QCOMPARE(engine.getDiskOffTime(), held);
            QCOMPARE(engine.isDiskOffInMinutes(), inMinutes);
            QCOMPARE(appliedDisk(), seconds);
            QCOMPARE(appliedDisk(true), seconds);
        } else {
            QCOMPARE(engine.getPCOffController()->getConfiguredTime(inMinutes), held);
            QCOMPARE(engine.getPCOffController()->getAppliedTime(inMinutes), held);
            QCOMPARE(engine.isPCOffInMinutes(), inMinutes);
            // The shutdown is the program's own, at the controller's time.
            QVERIFY(engine.isShutdownAction());
            QCOMPARE(appliedPCOff(), pcOffHeld(PCOff::Shutdown, 0));
            // Under hibernate the scheme takes the time itself, unwrapped.
            engine.setPCOffOption(1);
            QCOMPARE(appliedPCOff(), pcOffHeld(PCOff::Hibernate, seconds));
        }
        QVERIFY(DialogSeam::shownMessages().isEmpty());

        // The file keeps what the engine holds, so the next start reads the same.
        engine.saveSettings();
        QDomDocument doc;
        QVERIFY(doc.setContent(UserData::readXml()));
        QCOMPARE(doc.documentElement().firstChildElement("adv").attribute(time + "offtime"),
                 QString::number(held));
    }

    // Times whose seconds wrap in 32 bits turned negative (the user counted as idle past
    // them) or short: a working user's PC must not be switched off, nor any device counted.
    void hugeTimesLeaveTheWorkingUserAlone_data()
    {
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("inMinutes");
        QTest::newRow("file, one hour more than fits") << true << 596524 << false;
        QTest::newRow("file, minutes whose scheme seconds wrap") << true << 71582789 << true;
        QTest::newRow("setters, INT_MAX hours")
            << false << std::numeric_limits<int>::max() << false;
        QTest::newRow("setters, INT_MAX minutes")
            << false << std::numeric_limits<int>::max() << true;
    }
    void hugeTimesLeaveTheWorkingUserAlone()
    {
        QFETCH(bool, fromFile);
        QFETCH(int, value);
        QFETCH(bool, inMinutes);
        MockClock clock(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
        sim::setDrive(0, false);
        SvEngine engine;
        QVERIFY(startWithTimes(engine, fromFile, {"monitor", "disk", "pc"}, value, inMinutes));
        sim::setIdleMilliseconds(0);
        const double before = engine.getPowerSaved();
        QVERIFY(nextTick(engine));
        QVERIFY(!engine.getLastShutdown().isValid());
        QVERIFY(sim::exitWindowsCalls().empty());
        QCOMPARE(engine.getPowerSaved(), before);
        const DWORD largest = inMinutes ? 35791394UL * 60 : 596523UL * 3600;
        QCOMPARE(appliedMonitor(), largest);
        QCOMPARE(appliedDisk(), largest);
        // The program's own shutdown waits the largest time; the scheme takes it, unwrapped,
        // once it hibernates.
        QVERIFY(engine.isShutdownAction());
        QCOMPARE(engine.getPCOffController()->getAppliedTime(true), int(largest / 60));
        QCOMPARE(appliedPCOff(), pcOffHeld(PCOff::Shutdown, 0));
        engine.setPCOffOption(1);
        QCOMPARE(appliedPCOff(), pcOffHeld(PCOff::Hibernate, largest));
    }

    void defaultsKeepTheUploadBookkeeping()
    {
        SvEngine engine;
        QVERIFY(engine.initialise());
        engine.setLastLocalStats(3.25);
        engine.setLastSentStats(QStringLiteral("alpha"), 1.0);
        engine.setMode(2);
        engine.setUser(QStringLiteral("someone"));
        engine.setPassword(QStringLiteral("pw"));
        engine.setLastShutdown(QDateTime::currentDateTime());
        engine.setDefaults();
        QCOMPARE(engine.getMode(), 0);
        QCOMPARE(engine.getUser(), QStringLiteral("solvane"));
        QVERIFY(engine.getPassword().isEmpty());
        QVERIFY(engine.getAddMySavings());
        QCOMPARE(engine.getNoShutdownBefore(), QTime(0, 0));
        QCOMPARE(engine.getLastLocalStats(), 3.25);
        QCOMPARE(engine.getLastSentStats(QStringLiteral("alpha")), 1.0);
        QVERIFY(!engine.getLastShutdown().isValid());
        QCOMPARE(appliedMonitor(), DWORD(15 * 60));
        QCOMPARE(engine.getServer(), QStringLiteral(SV_SERVER_HOST));
    }

    void uninitialiseRestoresThenOnlySaves()
    {
        SvEngine engine;
        QVERIFY(engine.initialise());
        QVERIFY(sim::activePowerScheme() != userScheme);
        QVERIFY(engine.uninitialise(false));
        QVERIFY(!engine.isInitialised());
        QCOMPARE(sim::activePowerScheme(), userScheme);
        QCOMPARE(sim::powerSchemes().size(), size_t(1)); // the program's scheme is gone
        // The user's values are in force again.
        QCOMPARE(appliedMonitor(), DWORD(20 * 60));
        QCOMPARE(appliedDisk(true), DWORD(30 * 60));
        QVERIFY(!QFile::exists(UserData::path()));

        QVERIFY(engine.uninitialise(true));
        QVERIFY(QFile::exists(UserData::path()));
        QCOMPARE(sim::activePowerScheme(), userScheme);
    }

    void destructorRestoresTheUsersScheme()
    {
        {
            SvEngine engine;
            QVERIFY(engine.initialise());
            QVERIFY(sim::activePowerScheme() != userScheme);
        }
        QCOMPARE(sim::activePowerScheme(), userScheme);
        QCOMPARE(sim::powerSchemes().size(), size_t(1));
        QCOMPARE(appliedMonitor(), DWORD(20 * 60));
        // Never initialised: nothing is touched.
        {
            SvEngine idle;
        }
        QCOMPARE(sim::activePowerScheme(), userScheme);
    }

    void detectHardwareSumsTheInventory()
    {
        SvEngine engine;
        QVERIFY(engine.initialise());
        QCOMPARE(engine.getMonitorName(), QStringLiteral("1 monitor(s) measuring 17\" "));
        QCOMPARE(engine.getDiskName(), QStringLiteral("1 connected drive(s)"));
        QCOMPARE(engine.getCPUName(),
                 QStringLiteral("Intel(R) Core(TM)2 Duo CPU     E6750  @ 2.66GHz"));
        QCOMPARE(engine.getGFXName(), QStringLiteral("NVIDIA GeForce 8600 GT"));
        QCOMPARE(engine.getMonitorWatts(), 36);
        QCOMPARE(engine.getDiskWatts(), 8);
        QCOMPARE(engine.getCPUWatts(), 45);
        QCOMPARE(engine.getGFXWatts(), 6);
        QCOMPARE(engine.getOtherWatts(), 15);
        QCOMPARE(engine.getTotalWatts(), 110);
        QCOMPARE(engine.getUnoptimisedWatts(), 110);
        QCOMPARE(engine.getOptimisedWatts(), 57);
        QCOMPARE(engine.getWattsSaved(), 53);
    }

    // The sums take the inventory's graphics pair, still 0/0, not the engine's 77 W.
    void failedGraphicsDetectionKeepsItsWatts()
    {
        sim::setDisplayDevices({});
        SvEngine engine;
        QVERIFY(engine.initialise());
        engine.setGFXWatts(77);
        engine.detectHardware();
        QVERIFY(engine.getGFXName().isEmpty());
        QCOMPARE(engine.getGFXWatts(), 77);
        QCOMPARE(engine.getTotalWatts(), 36 + 8 + 45 + 0 + 15);
        QCOMPARE(engine.getOptimisedWatts(), 2 + 1 + 45 + 0 + 3);
    }

    // A scheme that cannot be written ends the program: the message, exit code 0, no
    // save, and the user's scheme back through the destructor.
    void failingSchemeEndsTheProgram_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("first");
        QTest::newRow("at start-up") << "startup"
                                     << "";
        QTest::newRow("while running") << "running"
                                       << "started, scheme in force: yes\n";
        // The scheme refuses to be written until init succeeds: the first applier ends it.
        QTest::newRow("after a failed init") << "failedinit"
                                             << "";
    }
    void failingSchemeEndsTheProgram()
    {
        QFETCH(QString, when);
        QFETCH(QString, first);
        UserData::writeXml("<solvane><general mode=\"2\"/><myaccount user=\"before\"/></solvane>");
        const QByteArray before = UserData::readRaw();
        int exitCode = -1;
        const QString out = runChild(when, &exitCode);
        QCOMPARE(out, first + QStringLiteral("shown: ") + QLatin1String(kPowerError) +
                          QStringLiteral("\nscheme in force: no\n"));
        QCOMPARE(exitCode, 0);
        QCOMPARE(UserData::readRaw(), before);
        QCOMPARE(sim::activePowerScheme(), userScheme);
        QCOMPARE(appliedMonitor(), DWORD(20 * 60));
        // The program's scheme is deleted at exit, also once the access is refused.
        const std::vector<sim::PowerScheme> schemes = sim::powerSchemes();
        QCOMPARE(schemes.size(), std::size_t(1));
        QCOMPARE(schemes.front().guid, userScheme);
    }

    void laterInitialisesKeepOneClock_data()
    {
        QTest::addColumn<int>("starts");
        QTest::newRow("first") << 1;
        QTest::newRow("second") << 2;
        QTest::newRow("third") << 3;
    }
    // After uninitialise, a later initialise starts the same clock again: each second is
    // counted once, however often the engine was started.
    void laterInitialisesKeepOneClock()
    {
        QFETCH(int, starts);
        SvEngine engine;
        QVERIFY(startWithTimes(engine, true, {QStringLiteral("monitor")}, 1, true));
        for (int i = 1; i < starts; ++i) {
            QVERIFY(engine.uninitialise(true));
            QVERIFY(engine.initialise());
        }
        sim::setIdleMilliseconds(2 * 60 * 1000);
        const double before = engine.getPowerSaved();
        QVERIFY(nextTick(engine));
        QCOMPARE(engine.getPowerSaved() - before, (36 - 2) / 1000.0 / 60.0 / 60.0);
        QVERIFY(engine.uninitialise(false));
    }

    // Once the user's scheme is back (the session's commit request), the appliers write no
    // scheme, so one that cannot be written shows nothing and ends nothing.
    void restoredSchemeTakesNoWrite()
    {
        int exitCode = -1;
        const QString out = runChild(QStringLiteral("restored"), &exitCode);
        QCOMPARE(out, QStringLiteral("started, scheme in force: yes\n"
                                     "restored, scheme in force: no\n"
                                     "not ended\n"
                                     "scheme in force: no\n"));
        QCOMPARE(exitCode, 3);
        QVERIFY(onlyTheUsersScheme());
    }

    // After the user's scheme is back, nothing installs the program's again until the next
    // successful initialise: not the never-shut-down rules, not the setters; and the clock,
    // counting on, never switches the PC off itself.
    void restoredSchemeStaysUntilTheNextInitialise()
    {
        MockClock clock(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
        SvEngine engine;
        QVERIFY(engine.initialise());
        engine.setMode(1);
        engine.setNoShutdownIf(QStringLiteral("blocker.exe"));
        QVERIFY(engine.uninitialise(true));
        QVERIFY(onlyTheUsersScheme());

        const std::vector<sim::Process> usual = sim::processes();
        std::vector<sim::Process> blocked = usual;
        blocked.push_back({4321, L"blocker.exe"});
        sim::setProcesses(blocked);
        engine.checkNoShutdown();
        QVERIFY(onlyTheUsersScheme());
        sim::setProcesses(usual);
        engine.checkNoShutdown();
        QVERIFY(onlyTheUsersScheme());

        // The setters still store.
        engine.setMode(2);
        engine.setPCOffTime(2, false);
        engine.setPCOffOption(1);
        QCOMPARE(engine.getMode(), 2);
        QCOMPARE(engine.getMonitorOffTime(), 5);
        QCOMPARE(engine.getPCOffController()->getConfiguredTime(false), 2);
        QCOMPARE(engine.getPCOffOption(), 1);
        QVERIFY(onlyTheUsersScheme());

        sim::setIdleMilliseconds(DWORD(5 * 3600) * 1000);
        const double before = engine.getPowerSaved();
        QVERIFY(nextTick(engine));
        QVERIFY(!engine.getLastShutdown().isValid());
        QVERIFY(sim::exitWindowsCalls().empty());
        QVERIFY(engine.getPowerSaved() > before);
        QVERIFY(onlyTheUsersScheme());

        // A second request finds nothing to restore.
        QVERIFY(engine.uninitialise(true));
        QVERIFY(onlyTheUsersScheme());
        QVERIFY(DialogSeam::shownMessages().isEmpty());

        sim::setIdleMilliseconds(0);
        QVERIFY(engine.initialise());
        QVERIFY(sim::activePowerScheme() != userScheme);
        // The file the second request saved: High, then its own 2 hours and hibernate.
        QCOMPARE(appliedMonitor(), DWORD(5 * 60));
        QCOMPARE(appliedPCOff(), pcOffHeld(PCOff::Hibernate, 2 * 3600));
    }

    void userSchemeAcrossRuns_data()
    {
        // Steps: "killed" and "clean" runs of the engine, "pick S" and "delete S" what the
        // user does to the schemes between runs (PowerSetActiveScheme, PowerDeleteScheme).
        // The schemes: "first" (enumerated first), "balanced" (Balanced) and "users" (the
        // active one at the start), then "other".
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");
        QTest::newRow("killed, then clean") << QStringList{"killed", "clean"} << "users";
        QTest::newRow("killed twice, then clean")
            << QStringList{"killed", "killed", "clean"} << "users";
        QTest::newRow("killed, the user picks another, clean")
            << QStringList{"killed", "pick other", "clean"} << "other";
        QTest::newRow("the user picks another between clean runs")
            << QStringList{"clean", "pick other", "clean"} << "other";
        QTest::newRow("the pick is remembered for a later kill")
            << QStringList{"clean", "pick other", "killed", "clean"} << "other";
        // Balanced, though another comes before it.
        QTest::newRow("killed, the remembered scheme deleted, clean")
            << QStringList{"killed", "delete users", "clean"} << "balanced";
        QTest::newRow("killed, the picked scheme deleted, clean")
            << QStringList{"clean", "pick other", "killed", "delete other", "clean"} << "balanced";
        // Then the first enumerated.
        QTest::newRow("killed, the remembered scheme and Balanced deleted, clean")
            << QStringList{"killed", "delete users", "delete balanced", "clean"} << "first";
    }

    void userSchemeAcrossRuns()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        QSettings(QStringLiteral("Solvane 2.0"), QStringLiteral("Settings")).clear();
        const std::map<QString, GUID> named{
            {"first", sim::guid("0a000000-0000-4000-8000-000000000001")},
            {"balanced", GUID_TYPICAL_POWER_SAVINGS},
            {"users", sim::guid("0a000000-0000-4000-8000-000000000003")},
            {"other", sim::guid("0a000000-0000-4000-8000-000000000004")}};
        // Each scheme with a monitor time of its own, so the values put back show whose it is.
        std::map<QString, DWORD> monitor;
        std::vector<sim::PowerScheme> schemes;
        for (const char *name : {"first", "balanced", "users", "other"}) {
            monitor[name] = DWORD(20 + schemes.size()) * 60;
            schemes.push_back(
                sim::makePowerScheme(named.at(name), u"Scheme", monitor[name], 30 * 60, 0, 0));
        }
        schemes[1].name = u"Balanced";
        sim::setPowerSchemes(schemes, named.at("users"));

        for (const QString &step : steps) {
            const QStringList words = step.split(QLatin1Char(' '));
            if (words[0] == QLatin1String("pick"))
                QCOMPARE(PowerSetActiveScheme(nullptr, &named.at(words[1])), DWORD(ERROR_SUCCESS));
            else if (words[0] == QLatin1String("delete"))
                QCOMPARE(PowerDeleteScheme(nullptr, &named.at(words[1])), DWORD(ERROR_SUCCESS));
            else
                runEngine(words[0] == QLatin1String("killed"));
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(sim::activePowerScheme(), named.at(expected));
        QCOMPARE(appliedMonitor(), monitor.at(expected));
        for (const auto &s : sim::powerSchemes())
            QVERIFY(s.name != u"Solvane");
    }
};

// The engine of the children below. It is static, as the program's is, so exit runs its
// destructor; the reports of failingSchemeChild run around it.
static SvEngine *childEngine()
{
    static SvEngine engine;
    return &engine;
}

static void reportMessages()
{
    for (const QString &text : DialogSeam::shownMessages())
        std::printf("shown: %s\n", qPrintable(text.trimmed()));
    std::fflush(stdout);
}

static void reportScheme()
{
    std::printf("scheme in force: %s\n", sim::activePowerScheme() != userScheme ? "yes" : "no");
    std::fflush(stdout);
}

static int failingSchemeChild(const QByteArray &when)
{
    QStandardPaths::setTestModeEnabled(true);
    sim::enable();
    userMachine();
    std::atexit(reportScheme); // after the engine's destructor
    SvEngine *engine = childEngine();
    std::atexit(reportMessages); // before it
    DialogSeam::setAnswer(0);
    if (when == "startup") {
        sim::setPowerSchemeAccess(false);
        engine->initialise();
    } else if (when == "failedinit") {
        sim::setFailing("PowerEnumerate");
        engine->initialise();
    } else if (when == "restored") {
        if (!engine->initialise())
            return 2;
        std::printf("started, ");
        reportScheme();
        engine->uninitialise(true);
        std::printf("restored, ");
        reportScheme();
        sim::setPowerSchemeAccess(false);
        engine->setMode(1);
        engine->setPCOffTime(3, false);
    } else {
        if (!engine->initialise())
            return 2;
        std::printf("started, ");
        reportScheme();
        sim::setPowerSchemeAccess(false);
        engine->setMode(1);
    }
    std::printf("not ended\n");
    return 3;
}

// The child of userSchemeAcrossRuns: one run of the program on the machine that earlier runs
// left. It says when its scheme is in force and, once its input closes, ends as the program
// does: the engine uninitialises, and its static destructor runs at exit.
static int engineRunChild()
{
    QStandardPaths::setTestModeEnabled(true);
    sim::enableKeepingState();
    DialogSeam::setAnswer(0);
    SvEngine *engine = childEngine();
    if (!engine->initialise())
        return 2;
    std::printf("started\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    engine->uninitialise(true);
    return 0;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("SV_FAILING_SCHEME"))
        return failingSchemeChild(qgetenv("SV_FAILING_SCHEME"));
    if (qEnvironmentVariableIsSet("SV_ENGINE_RUN"))
        return engineRunChild();
    TestSvEngine test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SvEngine.moc"
