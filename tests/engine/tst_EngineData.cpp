/*
 * Checks SvEngine's stored data and PCOffController with Qt Test. It covers the values of a newly
 * constructed engine, the per-user last-sent maps, parsing of the no-shutdown program list from
 * text or from a list, and how the controller records times through a FakePowerSettings. Each slot
 * builds its own objects, so no state passes between tests. Each _data slot feeds rows to the slot
 * of the same name.
 */
#include "FakePowerSettings.h"

#include "engine/PCOffController.h"
#include "engine/SvEngine.h"

#include <QStandardPaths>
#include <QTest>

class TestEngineData : public QObject
{
    Q_OBJECT

private slots:
    // Test mode points QStandardPaths' writable locations at test directories, so engine code that
    // touches settings cannot reach the user's real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void freshEngineHoldsConstructionValues()
    {
        SvEngine engine;
        QVERIFY(!engine.isInitialised());
        QCOMPARE(engine.getClientId(), 0);
        QCOMPARE(engine.getPowerSaved(), 0.0);
        QCOMPARE(engine.getMode(), 0);
        QVERIFY(engine.getUser().isEmpty());
        QVERIFY(!engine.getLastShutdown().isValid());
        QVERIFY(engine.getNoShutdownBefore().isNull());
        QVERIFY(engine.getNoShutdownIf().isEmpty());
        QVERIFY(!engine.getAddMySavings());
        QVERIFY(!engine.isMonitorOffInMinutes());
        // The flag picks the unit: true returns the stored value and false that value divided by
        // 60, as controllerAppliesOnlyOnSuccess shows.
        QCOMPARE(engine.getPCOffController()->getConfiguredTime(true), 0);
        QCOMPARE(engine.getPCOffController()->getAppliedTime(true), 0);
        QVERIFY(engine.getLastSentStatsMap().isEmpty());
        QVERIFY(engine.getLastSentStatsTimeMap().isEmpty());
    }

    void perUserMaps()
    {
        SvEngine engine;
        QCOMPARE(engine.getLastSentStats(QStringLiteral("alpha")), 0.0);
        QVERIFY(engine.getLastSentStatsTime(QStringLiteral("alpha")).isEmpty());
        QVERIFY(engine.getLastSentStatsMap().isEmpty());
        QVERIFY(engine.getLastSentStatsTimeMap().isEmpty());

        // A second set for the same user replaces the first value rather than adding an entry, so
        // the map size stays 1.
        engine.setLastSentStats(QStringLiteral("alpha"), 1.5);
        engine.setLastSentStats(QStringLiteral("alpha"), 2.0);
        QCOMPARE(engine.getLastSentStatsMap().size(), 1);
        QCOMPARE(engine.getLastSentStats(QStringLiteral("alpha")), 2.0);
        // Keys are case-sensitive, and reading an absent user returns 0.0 without inserting it;
        // the size check that follows proves nothing was added.
        QCOMPARE(engine.getLastSentStats(QStringLiteral("Alpha")), 0.0);
        QCOMPARE(engine.getLastSentStatsMap().size(), 1);

        engine.setLastSentStatsTime(QStringLiteral("alpha"), QStringLiteral("Mon Jan 5 2009"));
        QCOMPARE(engine.getLastSentStatsTime(QStringLiteral("alpha")),
                 QStringLiteral("Mon Jan 5 2009"));
        QVERIFY(engine.getLastSentStatsTime(QStringLiteral("ALPHA")).isEmpty());
        QCOMPARE(engine.getLastSentStatsTimeMap().size(), 1);
    }

    void noShutdownIfText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        // Text is split on commas, each piece is trimmed and empty pieces are dropped; blanks
        // inside a name, as in "my game.exe", survive.
        QTest::newRow("two commas") << "a.exe,,b.exe" << QStringList{"a.exe", "b.exe"};
        QTest::newRow("comma blank") << "a.exe, b.exe" << QStringList{"a.exe", "b.exe"};
        QTest::newRow("blanks around") << "  a.exe  ,b.exe " << QStringList{"a.exe", "b.exe"};
        QTest::newRow("inner blank kept") << "my game.exe" << QStringList{"my game.exe"};
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("commas and blanks") << " , ,, " << QStringList();
    }
    void noShutdownIfText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        SvEngine engine;
        engine.setNoShutdownIf(text);
        QCOMPARE(engine.getNoShutdownIf(), names);
        // Joined for the file and split again, the list stays as it is.
        engine.setNoShutdownIf(engine.getNoShutdownIf().join(QLatin1String(", ")));
        QCOMPARE(engine.getNoShutdownIf(), names);
    }

    void noShutdownIfList()
    {
        SvEngine engine;
        engine.setNoShutdownIfList({" b.exe", "", "  ", "a.exe "});
        // Entries are trimmed and blank ones removed, while the given order is kept rather than
        // sorted.
        QCOMPARE(engine.getNoShutdownIf(), (QStringList{"b.exe", "a.exe"}));
    }

    void controllerAppliesOnlyOnSuccess()
    {
        FakePowerSettings power;
        PCOffController controller;
        // apply fails while no power settings are set.
        QVERIFY(!controller.apply(30)); // no scheme yet
        controller.setPowerSettings(&power);
        controller.setConfiguredTime(90);
        QCOMPARE(controller.getConfiguredTime(true), 90);
        // Stored 90 with false gives 1: 90 / 60 rounded down.
        QCOMPARE(controller.getConfiguredTime(false), 1);

        QVERIFY(controller.apply(240));
        // The fake records every call, so this fixes the order: idle time first, then apply.
        QCOMPARE(power.calls, (QStringList{"idle 240", "apply"}));
        QCOMPARE(controller.getAppliedTime(true), 240);
        QCOMPARE(controller.getAppliedTime(false), 4);

        power.applyOk = false;
        // A failed apply leaves the last applied time at 240; only a successful apply, like the
        // one with 0 that follows, replaces it.
        QVERIFY(!controller.apply(0));
        QCOMPARE(controller.getAppliedTime(true), 240);
        power.applyOk = true;
        QVERIFY(controller.apply(0));
        QCOMPARE(controller.getAppliedTime(true), 0);
    }
};

// Runs every private slot under a QCoreApplication; the .moc include is needed because Q_OBJECT is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestEngineData)
#include "tst_EngineData.moc"
