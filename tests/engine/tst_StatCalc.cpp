/*
 * Drives StatCalc one second at a time on a simulated machine to check how idle time becomes
 * energy saved, and how the PC-off time is applied, held and released. Each Fixture builds an
 * engine on the simulated power scheme, monitor and drive, with a MockClock at noon supplying the
 * time the code sees, and starts the calculator on that engine. times() sets each time-out in
 * minutes on the engine and in seconds on the calculator, and tick() runs the one-second handler
 * once and returns the kWh it added. init resets the simulation and deletes the user data folder,
 * so a saved shutdown moment reaches another fixture only where a test builds two.
 */
#include "AppliedPCOff.h"
#include "MockClock.h"
#include "tests/support/UserData.h"

#include "engine/StatCalc.h"
#include "engine/SvEngine.h"
#include "winapi/sim.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

namespace {

// Every fixture's clock starts here, and the last-shutdown checks compare against it exactly.
const QDateTime kNoon(QDate(2026, 6, 1), QTime(12, 0, 0, 0));

// One monitor of 340 x 270 mm (17 inches) and one disk: by the device tables 2 W standby and
// 36 W active for the monitor, 1 W and 8 W for the disk.
void machine()
{
    const GUID user = sim::guid("5b1e2a8c-3d4f-4a6b-9c8d-7e6f5a4b3c2d");
    sim::setPowerSchemes({sim::makePowerScheme(user, u"Home/Office Desk", 20 * 60, 30 * 60, 0, 0)},
                         user);
    sim::setMonitors({{340, 270}});
    // The second argument is whether the drive is on; monitorAndDiskTerms sets it false to have
    // the disk counted as off.
    sim::setDrive(0, true);
}

void idle(int seconds)
{
    // The simulated idle time is kept in milliseconds as a DWORD; the largest value used, 1000000
    // s, is 10^9 ms and fits.
    sim::setIdleMilliseconds(DWORD(seconds) * 1000);
}

// An engine started on the simulated machine with times of the test's choosing, and a
// clock of the test's own that it ticks by hand.
struct Fixture
{
    // Members are built in declaration order, clock first, so the engine is initialised while the
    // mock clock already holds noon.
    Fixture() : clock(kNoon)
    {
        initialised = engine.initialise();
        // A limit of midnight holds the PC-off time off only at 00:00:00.000 exactly, so at noon
        // the time-out is in force.
        engine.setNoShutdownBefore(QTime(0, 0));
        calc.start(&engine);
    }
    // A value of 0 means never: no monitor or disk credit, and no PC-off handling at all.
    void times(int monitorMinutes, int diskMinutes, int pcOffMinutes)
    {
        engine.setMonitorOffTime(monitorMinutes, true);
        engine.setDiskOffTime(diskMinutes, true);
        engine.setPCOffTime(pcOffMinutes, true);
        calc.setMonitorOffSeconds(monitorMinutes * 60);
        calc.setDiskOffSeconds(diskMinutes * 60);
        calc.setPCOffSeconds(pcOffMinutes * 60);
    }
    // The change in getPowerSaved is the kWh credited for this one second.
    double tick()
    {
        const double before = engine.getPowerSaved();
        calc.onOneSecondTimeout();
        return engine.getPowerSaved() - before;
    }
    MockClock clock;
    SvEngine engine;
    StatCalc calc;
    bool initialised = false;
};

} // namespace

class TestStatCalc : public QObject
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
        machine();
        // Deleting the folder drops any last-shutdown moment saved by an earlier test, so the file
        // check in pcOffIsReachedOnce starts from none.
        QDir(UserData::folder()).removeRecursively();
    }

    void conversions()
    {
        // Factors per kWh of 0.053 trees and 0.48 oil, so 100 kWh gives 5.3 and 48.
        QCOMPARE(kWhToTrees(100.0), 5.3);
        QCOMPARE(kWhToOil(100.0), 48.0);
        QCOMPARE(kWhToTrees(0.0), 0.0);
    }

    // The watts saved are the active less the standby watts: 34 for the monitor, 7 for the disk.
    void monitorAndDiskTerms_data()
    {
        QTest::addColumn<int>("monitorMinutes");
        QTest::addColumn<int>("diskMinutes");
        QTest::addColumn<int>("idleSeconds");
        QTest::addColumn<bool>("diskOff");
        QTest::addColumn<int>("wattsSaved");
        // The monitor counts from the second the idle time reaches its time-out: 5 minutes is 300
        // s, and 299 s saves nothing.
        QTest::newRow("monitor at its time-out") << 5 << 0 << 300 << true << 34;
        QTest::newRow("monitor below it") << 5 << 0 << 299 << true << 0;
        QTest::newRow("monitor never") << 0 << 0 << 1000000 << true << 0;
        QTest::newRow("disk reached and off") << 0 << 15 << 900 << true << 7;
        QTest::newRow("disk reached, still on") << 0 << 15 << 900 << false << 0;
        QTest::newRow("disk below") << 0 << 15 << 899 << true << 0;
        // At 901 s both the 300 s monitor and the 900 s disk thresholds are passed, 34 + 7 = 41 W.
        QTest::newRow("both") << 5 << 15 << 901 << true << 41;
    }
    void monitorAndDiskTerms()
    {
        QFETCH(int, monitorMinutes);
        QFETCH(int, diskMinutes);
        QFETCH(int, idleSeconds);
        QFETCH(bool, diskOff);
        QFETCH(int, wattsSaved);
        Fixture f;
        QVERIFY(f.initialised);
        f.times(monitorMinutes, diskMinutes, 0);
        sim::setDrive(0, !diskOff);
        idle(idleSeconds);
        // One second at W watts adds W / 1000 / 3600 kWh, so 34 W adds about 9.44e-6.
        QCOMPARE(f.tick(), wattsSaved / 1000.0 / 3600.0);
        // Trees and oil follow the running total at the factors checked in conversions().
        QCOMPARE(f.engine.getTreesSaved(), f.engine.getPowerSaved() * 0.053);
        QCOMPARE(f.engine.getOilSaved(), f.engine.getPowerSaved() * 0.48);
    }

    void pcOffIsReachedOnce_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("shutdowns");
        QTest::newRow("shutdown") << 0 << 1;
        QTest::newRow("hibernate") << 1 << 0;
    }
    void pcOffIsReachedOnce()
    {
        QFETCH(int, option);
        QFETCH(int, shutdowns);
        Fixture f;
        f.times(0, 0, 60);
        f.engine.setPCOffOption(option);
        // 3599 s is one short of the 60-minute time, so no moment is recorded and no user data
        // file is written.
        idle(3599);
        f.tick();
        QVERIFY(!f.engine.getLastShutdown().isValid());
        QVERIFY(!QFile::exists(UserData::path()));

        // At 3600 s the moment is set to the clock's noon; under shutdown the program ends the
        // session itself, and under hibernate it makes no such call.
        idle(3600);
        f.tick();
        QCOMPARE(f.engine.getLastShutdown(), kNoon);
        QVERIFY(QFile::exists(UserData::path())); // saved, so the moment outlives a shutdown
        std::vector<sim::ExitWindowsCall> calls = sim::exitWindowsCalls();
        QCOMPARE(int(calls.size()), shutdowns);
        if (shutdowns) {
            QCOMPARE(calls[0].flags, UINT(5));
            QCOMPARE(calls[0].reason, DWORD(0x80000000));
        }

        // A second later, still idle past the time-out, nothing is credited and no second call is
        // made for the same recorded moment.
        f.clock.set(kNoon.addSecs(1));
        idle(3601);
        QCOMPARE(f.tick(), 0.0);
        QCOMPARE(f.engine.getLastShutdown(), kNoon);
        QCOMPARE(int(sim::exitWindowsCalls().size()), shutdowns);
    }

    // The first run's moment is saved to user data and loaded by the next fixture; when the user
    // returns, the whole gap is credited at the total watts and the moment is cleared.
    void spanIsCountedAfterARestart()
    {
        {
            Fixture f;
            f.times(0, 0, 60);
            idle(3600);
            f.tick();
            QCOMPARE(f.engine.getLastShutdown(), kNoon);
        }
        // The next run, two hours later, the user is back.
        Fixture g;
        g.calc.setPCOffSeconds(3600);
        QCOMPARE(g.engine.getLastShutdown(), kNoon);
        g.engine.setTotalWatts(110);
        g.clock.set(kNoon.addSecs(7200));
        idle(0);
        // 7200 s at 110 W is 792000 Ws, which is 0.22 kWh.
        QCOMPARE(g.tick(), 7200 * 110 / 1000.0 / 60.0 / 60.0);
        QVERIFY(!g.engine.getLastShutdown().isValid());
        // With the moment cleared, the next second adds nothing.
        QCOMPARE(g.tick(), 0.0);
    }

    // The credit is seconds × watts / 3.6e6 kWh taken as it is: a clock set back 600 s gives a
    // negative amount, and 200 days at 500 W is 17280000 s × 500 = 8.64e9 Ws, beyond 32 bits,
    // which comes to 2400 kWh.
    void spans_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<int>("watts");
        QTest::newRow("two hours") << qint64(7200) << 110;
        QTest::newRow("clock set back") << qint64(-600) << 110;
        QTest::newRow("beyond 32 bits") << qint64(200) * 24 * 3600 << 500;
    }
    void spans()
    {
        QFETCH(qint64, seconds);
        QFETCH(int, watts);
        Fixture f;
        f.times(0, 0, 60);
        f.engine.setTotalWatts(watts);
        f.engine.setLastShutdown(kNoon.addSecs(-seconds));
        // An idle time of 10 s, far below the 60-minute PC-off time, is enough to end the span.
        idle(10);
        QCOMPARE(f.tick(), double(seconds * watts) / 1000.0 / 60.0 / 60.0);
        QVERIFY(!f.engine.getLastShutdown().isValid());
    }

    // With no PC-off time, the recorded moment is neither credited nor cleared, however long the
    // idle time.
    void pcOffNeverLeavesTheMoment()
    {
        Fixture f;
        f.times(0, 0, 0);
        f.engine.setTotalWatts(110);
        const QDateTime moment = kNoon.addSecs(-3600);
        f.engine.setLastShutdown(moment);
        idle(0);
        QCOMPARE(f.tick(), 0.0);
        idle(100000);
        QCOMPARE(f.tick(), 0.0);
        QCOMPARE(f.engine.getLastShutdown(), moment);
        // Once a PC-off time is set again, the whole span counts at once.
        f.times(0, 0, 60);
        idle(0);
        // 3600 s at 110 W is 0.11 kWh.
        QCOMPARE(f.tick(), 3600 * 110 / 1000.0 / 60.0 / 60.0);
    }

    // While a listed process runs the PC-off time is lifted, and put back once it ends: the
    // program's own shutdown and, under hibernate, the scheme's time alike.
    void listedProcessHoldsThePCOn_data()
    {
        QTest::addColumn<int>("option");
        QTest::newRow("shutdown") << 0;
        QTest::newRow("hibernate") << 1;
    }
    void listedProcessHoldsThePCOn()
    {
        QFETCH(int, option);
        const PCOff action = option == 1 ? PCOff::Hibernate : PCOff::Shutdown;
        Fixture f;
        f.engine.setPCOffTime(4, false);
        f.engine.setPCOffOption(option);
        f.calc.setPCOffSeconds(4 * 3600);
        // Names are comma-separated and matched without regard to case, so Game.EXE matches the
        // running game.exe, and nothere.exe matches nothing.
        f.engine.setNoShutdownIf(QStringLiteral("nothere.exe, Game.EXE"));
        // Before any tick, the 4-hour setting is already in the scheme as 240 × 60 = 14400 for the
        // action in use.
        QCOMPARE(appliedPCOff(), pcOffHeld(action, 240 * 60));
        std::vector<sim::Process> procs = sim::processes();
        procs.push_back({4242, L"game.exe", true, true});
        sim::setProcesses(procs);

        idle(5 * 3600);
        f.tick();
        // While the process runs, the applied time is 0; even after 5 hours idle, no moment is
        // recorded and no shutdown call is made.
        QCOMPARE(f.engine.getPCOffController()->getAppliedTime(true), 0);
        QCOMPARE(appliedPCOff(), pcOffHeld(action, 0));
        QVERIFY(!f.engine.getLastShutdown().isValid());
        f.tick();
        QVERIFY(sim::exitWindowsCalls().empty());

        procs.pop_back();
        sim::setProcesses(procs);
        idle(0);
        f.tick();
        // Once it ends, 240 minutes are applied again and the scheme holds 14400 once more.
        QCOMPARE(f.engine.getPCOffController()->getAppliedTime(true), 240);
        QCOMPARE(appliedPCOff(), pcOffHeld(action, 240 * 60));
        // The engine reports a shutdown action only for option 0.
        QCOMPARE(f.engine.isShutdownAction(), option == 0);
    }

    // Names that match no running process, and an empty list, both leave the 1-hour setting
    // applied as 60 minutes.
    void unknownNamesAndEmptyListKeepItInForce()
    {
        Fixture f;
        f.engine.setPCOffTime(1, false);
        f.engine.setNoShutdownIf(QStringLiteral("nothere.exe"));
        f.tick();
        QCOMPARE(f.engine.getPCOffController()->getAppliedTime(true), 60);
        f.engine.setNoShutdownIf(QString());
        f.tick();
        QCOMPARE(f.engine.getPCOffController()->getAppliedTime(true), 60);
    }

    // The hold lasts up to and including the limit and ends from the next millisecond; a limit of
    // midnight holds only at 00:00:00.000, and a null limit never holds.
    void noShutdownBefore_data()
    {
        QTest::addColumn<QTime>("before");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<bool>("inForce");
        QTest::newRow("17:59") << QTime(18, 0) << QTime(17, 59) << false;
        QTest::newRow("18:00:00.000") << QTime(18, 0) << QTime(18, 0) << false;
        QTest::newRow("18:00:00.001") << QTime(18, 0) << QTime(18, 0, 0, 1) << true;
        QTest::newRow("midnight itself") << QTime(0, 0) << QTime(0, 0) << false;
        QTest::newRow("just after midnight") << QTime(0, 0) << QTime(0, 0, 0, 1) << true;
        QTest::newRow("last millisecond") << QTime(0, 0) << QTime(23, 59, 59, 999) << true;
        QTest::newRow("null time") << QTime() << QTime(0, 0) << true;
    }
    void noShutdownBefore()
    {
        QFETCH(QTime, before);
        QFETCH(QTime, now);
        QFETCH(bool, inForce);
        Fixture f;
        f.engine.setPCOffTime(4, false);
        f.engine.setNoShutdownBefore(before);
        f.clock.set(QDateTime(QDate(2026, 6, 1), now));
        f.tick();
        QCOMPARE(f.engine.getPCOffController()->getAppliedTime(true), inForce ? 240 : 0);
        // And back once the time has passed.
        f.clock.set(QDateTime(QDate(2026, 6, 1), QTime(23, 59, 59, 999)));
        // The last millisecond of the day is past a 23:00 limit, so every row ends with 240
        // applied.
        f.engine.setNoShutdownBefore(QTime(23, 0));
        f.tick();
        QCOMPARE(f.engine.getPCOffController()->getAppliedTime(true), 240);
    }

    // With scheme access refused, lifting for the 18:00 limit fails and 240 stays applied; the
    // next tick, with access back, lifts it to 0 with no further call from the test.
    void failedApplyIsRetriedSilently()
    {
        Fixture f;
        f.engine.setPCOffTime(4, false);
        f.engine.setNoShutdownBefore(QTime(18, 0));
        sim::setPowerSchemeAccess(false);
        f.tick();
        QCOMPARE(f.engine.getPCOffController()->getAppliedTime(true), 240);
        sim::setPowerSchemeAccess(true);
        f.tick();
        QCOMPARE(f.engine.getPCOffController()->getAppliedTime(true), 0);
    }
};

QTEST_GUILESS_MAIN(TestStatCalc)
#include "tst_StatCalc.moc"
