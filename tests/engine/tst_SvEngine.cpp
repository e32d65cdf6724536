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

namespace {

const char *const kPowerError =
    "Error: Could not apply power settings. User not in elevated priviledge mode!";

const USER_POWER_POLICY &applied()
{
    static POWER_POLICY policy;
    policy = sim::appliedPowerPolicy();
    return policy.user;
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
    return sim::activePowerScheme() == 0 && sim::powerSchemes().size() == 1;
}

// A machine with one scheme of the user's, active, and hardware to detect. By the device
// tables (standby/active watts): the 17-inch monitor 2/36, the disk 1/8; the processor and the
// graphics card match no row of their own ("Core(TM)2" is not "Core.?2", there is no 8600
// row) and take the last rows, 45/45 and 6/6; the other devices 3/15.
void userMachine()
{
    sim::PowerScheme scheme;
    scheme.index = 0;
    scheme.name = L"Home/Office Desk";
    scheme.description = L"the user's";
    scheme.policy = sim::makePowerPolicy(20, 30, 0, PowerActionSleep);
    sim::setPowerSchemes({scheme}, 0);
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
    std::vector<UINT> own;
    for (const auto &s : sim::powerSchemes()) {
        if (s.name == L"Solvane")
            own.push_back(s.index);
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
        QCOMPARE(applied().VideoTimeoutAc, ULONG(15 * 60));
        QCOMPARE(applied().SpindownTimeoutAc, ULONG(60 * 60));
        QCOMPARE(applied().IdleTimeoutAc, ULONG(0));
        QCOMPARE(applied().IdleAc.Action, PowerActionShutdown);
        QVERIFY(DialogSeam::shownMessages().isEmpty());
        // The program's scheme is in force; the user's stays as it was.
        QVERIFY(sim::activePowerScheme() != 0);

        // A second initialise does nothing more.
        engine.setMonitorOffTime(3, true);
        QVERIFY(engine.initialise());
        QCOMPARE(applied().VideoTimeoutAc, ULONG(3 * 60));
    }

    void damagedFileStartsWithTheDefaults()
    {
        UserData::writeRaw("PHNvbHZhbmU+PGdlbmVyYWwgbW9kZT0iMiI");
        SvEngine engine;
        QVERIFY(engine.initialise());
        QCOMPARE(engine.getMode(), 0);
        QCOMPARE(applied().VideoTimeoutAc, ULONG(15 * 60));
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
        QCOMPARE(applied().VideoTimeoutAc, ULONG(7 * 60));
        QCOMPARE(applied().SpindownTimeoutAc, ULONG(2 * 3600));
        QCOMPARE(applied().IdleTimeoutAc, ULONG(3 * 3600));
        QCOMPARE(applied().IdleAc.Action, PowerActionHibernate);
        QCOMPARE(engine.getPCOffController()->getConfiguredTime(false), 3);
    }

    void customFileWithoutTimesAndAFailedInit()
    {
        UserData::writeXml("<solvane><general mode=\"3\"/><myaccount user=\"u\"/></solvane>");
        sim::setFailing("EnumPwrSchemes");
        SvEngine engine;
        QVERIFY(!engine.initialise());
        QVERIFY(!engine.isInitialised());
        QCOMPARE(engine.getUser(), QStringLiteral("u"));
        QVERIFY(DialogSeam::shownMessages().isEmpty());
        QCOMPARE(sim::activePowerScheme(), UINT(0));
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
        QCOMPARE(applied().VideoTimeoutAc, ULONG(monitor * 60));
        QCOMPARE(applied().SpindownTimeoutAc, ULONG(disk * 60));
        QCOMPARE(applied().IdleTimeoutAc, ULONG(idle * 60));
        QCOMPARE(engine.getPCOffController()->getAppliedTime(true), idle);
        QCOMPARE(applied().IdleAc.Action, mode <= 2 ? PowerActionShutdown : PowerActionHibernate);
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
        QCOMPARE(applied().IdleTimeoutAc, ULONG(240 * 60));

        engine.setMonitorOffTime(0, true);
        QCOMPARE(applied().VideoTimeoutAc, ULONG(0));

        // An unknown action changes none and still writes the scheme.
        engine.setPCOffOption(1);
        engine.setMonitorOffTime(9, true);
        engine.setPCOffOption(2);
        QCOMPARE(engine.getPCOffOption(), 2);
        QCOMPARE(applied().IdleAc.Action, PowerActionHibernate);

        // Shutdown not allowed: the scheme falls back to sleep.
        sim::setPwrShutdownAllowed(false);
        engine.setPCOffOption(0);
        QCOMPARE(applied().IdleAc.Action, PowerActionSleep);
        QVERIFY(!engine.isShutdownAction());
        sim::setPwrShutdownAllowed(true);
        engine.setPCOffOption(0);
        QVERIFY(engine.isShutdownAction());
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
        const ULONG seconds = ULONG(held) * (inMinutes ? 60 : 3600);
        if (time == QLatin1String("monitor")) {
            QCOMPARE(engine.getMonitorOffTime(), held);
            QCOMPARE(engine.isMonitorOffInMinutes(), inMinutes);
            QCOMPARE(applied().VideoTimeoutAc, seconds);
            QCOMPARE(applied().VideoTimeoutDc, seconds);
        } else if (time == QLatin1String("disk")) {
            QCOMPARE(engine.getDiskOffTime(), held);
            QCOMPARE(engine.isDiskOffInMinutes(), inMinutes);
            QCOMPARE(applied().SpindownTimeoutAc, seconds);
            QCOMPARE(applied().SpindownTimeoutDc, seconds);
        } else {
            QCOMPARE(engine.getPCOffController()->getConfiguredTime(inMinutes), held);
            QCOMPARE(engine.getPCOffController()->getAppliedTime(inMinutes), held);
            QCOMPARE(engine.isPCOffInMinutes(), inMinutes);
            QCOMPARE(applied().IdleTimeoutAc, seconds);
            QCOMPARE(applied().IdleTimeoutDc, seconds);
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
        const ULONG largest = inMinutes ? 35791394UL * 60 : 596523UL * 3600;
        QCOMPARE(applied().VideoTimeoutAc, largest);
        QCOMPARE(applied().SpindownTimeoutAc, largest);
        QCOMPARE(applied().IdleTimeoutAc, largest);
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
        QCOMPARE(applied().VideoTimeoutAc, ULONG(15 * 60));
        QCOMPARE(engine.getServer(), QStringLiteral(SV_SERVER_HOST));
    }

    void uninitialiseRestoresThenOnlySaves()
    {
        SvEngine engine;
        QVERIFY(engine.initialise());
        QVERIFY(sim::activePowerScheme() != 0);
        QVERIFY(engine.uninitialise(false));
        QVERIFY(!engine.isInitialised());
        QCOMPARE(sim::activePowerScheme(), UINT(0));
        QCOMPARE(sim::powerSchemes().size(), size_t(1)); // the program's scheme is gone
        QVERIFY(!QFile::exists(UserData::path()));

        QVERIFY(engine.uninitialise(true));
        QVERIFY(QFile::exists(UserData::path()));
        QCOMPARE(sim::activePowerScheme(), UINT(0));
    }

    void destructorRestoresTheUsersScheme()
    {
        {
            SvEngine engine;
            QVERIFY(engine.initialise());
            QVERIFY(sim::activePowerScheme() != 0);
        }
        QCOMPARE(sim::activePowerScheme(), UINT(0));
        QCOMPARE(sim::powerSchemes().size(), size_t(1));
        // Never initialised: nothing is touched.
        {
            SvEngine idle;
        }
        QCOMPARE(sim::activePowerScheme(), UINT(0));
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
        QVERIFY(onlyTheUsersScheme());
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
        QVERIFY(sim::activePowerScheme() != 0);
        QCOMPARE(applied().IdleTimeoutAc, ULONG(2 * 3600));
    }

    void userSchemeAcrossRuns_data()
    {
        // Steps: "killed" and "clean" runs of the engine, "pick N" and "delete N" what the
        // user does to the schemes between runs.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<UINT>("expected");
        QTest::newRow("killed, then clean") << QStringList{"killed", "clean"} << UINT(3);
        QTest::newRow("killed twice, then clean")
            << QStringList{"killed", "killed", "clean"} << UINT(3);
        QTest::newRow("killed, the user picks another, clean")
            << QStringList{"killed", "pick 2", "clean"} << UINT(2);
        QTest::newRow("the user picks another between clean runs")
            << QStringList{"clean", "pick 2", "clean"} << UINT(2);
        QTest::newRow("the pick is remembered for a later kill")
            << QStringList{"clean", "pick 2", "killed", "clean"} << UINT(2);
        // The lowest index not named "Solvane".
        QTest::newRow("killed, the remembered scheme deleted, clean")
            << QStringList{"killed", "delete 3", "clean"} << UINT(0);
    }

    void userSchemeAcrossRuns()
    {
        QFETCH(QStringList, steps);
        QFETCH(UINT, expected);
        QSettings(QStringLiteral("Solvane 2.0"), QStringLiteral("Settings")).clear();
        // Each scheme with a monitor time of its own, so the policy put back shows whose it is.
        std::vector<sim::PowerScheme> schemes;
        for (UINT index : {0u, 2u, 3u})
            schemes.push_back({index, L"Scheme", L"", sim::makePowerPolicy(20 + index, 30, 0)});
        sim::setPowerSchemes(schemes, 3);

        for (const QString &step : steps) {
            const QStringList words = step.split(QLatin1Char(' '));
            if (words[0] == QLatin1String("pick"))
                QVERIFY(SetActivePwrScheme(words[1].toUInt(), nullptr, nullptr));
            else if (words[0] == QLatin1String("delete"))
                QVERIFY(DeletePwrScheme(words[1].toUInt()));
            else
                runEngine(words[0] == QLatin1String("killed"));
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(sim::activePowerScheme(), expected);
        QCOMPARE(applied().VideoTimeoutAc, ULONG(20 + expected) * 60);
        for (const auto &s : sim::powerSchemes())
            QVERIFY(s.name != L"Solvane");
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
    std::printf("scheme in force: %s\n", sim::activePowerScheme() != 0 ? "yes" : "no");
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
        sim::setCanUserWritePwrScheme(false);
        engine->initialise();
    } else if (when == "failedinit") {
        sim::setFailing("EnumPwrSchemes");
        engine->initialise();
    } else if (when == "restored") {
        if (!engine->initialise())
            return 2;
        std::printf("started, ");
        reportScheme();
        engine->uninitialise(true);
        std::printf("restored, ");
        reportScheme();
        sim::setCanUserWritePwrScheme(false);
        engine->setMode(1);
        engine->setPCOffTime(3, false);
    } else {
        if (!engine->initialise())
            return 2;
        std::printf("started, ");
        reportScheme();
        sim::setCanUserWritePwrScheme(false);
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
