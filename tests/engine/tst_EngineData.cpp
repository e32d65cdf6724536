#include "FakePowerSettings.h"

#include "engine/PCOffController.h"
#include "engine/SvEngine.h"

#include <QStandardPaths>
#include <QTest>

class TestEngineData : public QObject
{
    Q_OBJECT

private slots:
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

        engine.setLastSentStats(QStringLiteral("alpha"), 1.5);
        engine.setLastSentStats(QStringLiteral("alpha"), 2.0);
        QCOMPARE(engine.getLastSentStatsMap().size(), 1);
        QCOMPARE(engine.getLastSentStats(QStringLiteral("alpha")), 2.0);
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
        QCOMPARE(engine.getNoShutdownIf(), (QStringList{"b.exe", "a.exe"}));
    }

    void controllerAppliesOnlyOnSuccess()
    {
        FakePowerSettings power;
        PCOffController controller;
        QVERIFY(!controller.apply(30)); // no scheme yet
        controller.setPowerSettings(&power);
        controller.setConfiguredTime(90);
        QCOMPARE(controller.getConfiguredTime(true), 90);
        QCOMPARE(controller.getConfiguredTime(false), 1);

        QVERIFY(controller.apply(240));
        QCOMPARE(power.calls, (QStringList{"idle 240", "apply"}));
        QCOMPARE(controller.getAppliedTime(true), 240);
        QCOMPARE(controller.getAppliedTime(false), 4);

        power.applyOk = false;
        QVERIFY(!controller.apply(0));
        QCOMPARE(controller.getAppliedTime(true), 240);
        power.applyOk = true;
        QVERIFY(controller.apply(0));
        QCOMPARE(controller.getAppliedTime(true), 0);
    }

    void presets_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("pcOffHours");
        QTest::newRow("low") << 0 << QStringList{"monitor 15", "apply", "disk 60",  "apply",
                                                 "idle 0",     "apply", "shutdown", "apply"}
                             << 0;
        QTest::newRow("medium") << 1 << QStringList{"monitor 10", "apply", "disk 30",  "apply",
                                                    "idle 240",   "apply", "shutdown", "apply"}
                                << 4;
        QTest::newRow("high") << 2 << QStringList{"monitor 5", "apply", "disk 15",  "apply",
                                                  "idle 60",   "apply", "shutdown", "apply"}
                              << 1;
        QTest::newRow("custom") << 3 << QStringList() << 0;
        QTest::newRow("other") << 7 << QStringList() << 0;
    }
    void presets()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, calls);
        QFETCH(int, pcOffHours);
        FakePowerSettings power;
        SvEngine engine;
        engine.getPCOffController()->setPowerSettings(&power);
        engine.setMode(mode);
        QCOMPARE(engine.getMode(), mode);
        QCOMPARE(power.calls, calls);
        QCOMPARE(engine.getPCOffController()->getConfiguredTime(false), pcOffHours);
        QCOMPARE(engine.getPCOffController()->getAppliedTime(true), pcOffHours * 60);
    }

    void pcOffOption_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("shutdown") << 0 << QStringList{"shutdown", "apply"};
        QTest::newRow("hibernate") << 1 << QStringList{"hibernate", "apply"};
        QTest::newRow("other") << 2 << QStringList{"apply"};
    }
    void pcOffOption()
    {
        QFETCH(int, option);
        QFETCH(QStringList, calls);
        FakePowerSettings power;
        SvEngine engine;
        engine.getPCOffController()->setPowerSettings(&power);
        engine.setPCOffOption(option);
        QCOMPARE(engine.getPCOffOption(), option);
        QCOMPARE(power.calls, calls);
    }

    void pcOffTimeInHours()
    {
        FakePowerSettings power;
        SvEngine engine;
        engine.getPCOffController()->setPowerSettings(&power);
        engine.setPCOffTime(4, false);
        QVERIFY(!engine.isPCOffInMinutes());
        QCOMPARE(engine.getPCOffController()->getConfiguredTime(true), 240);
        QCOMPARE(engine.getPCOffController()->getAppliedTime(true), 240);
        QCOMPARE(engine.getPCOffController()->getConfiguredTime(false), 4);
        QCOMPARE(power.idle, 240);
    }

    void defaults()
    {
        FakePowerSettings power;
        SvEngine engine;
        engine.getPCOffController()->setPowerSettings(&power);
        engine.setLastLocalStats(3.25);
        engine.setLastSentStats(QStringLiteral("alpha"), 1.0);
        engine.setMode(2);
        engine.setLastShutdown(QDateTime::currentDateTime());
        engine.setDefaults();
        QCOMPARE(engine.getMode(), 0);
        QCOMPARE(engine.getUser(), QStringLiteral("solvane"));
        QVERIFY(engine.getPassword().isEmpty());
        QVERIFY(engine.getAddMySavings());
        QCOMPARE(engine.getNoShutdownBefore(), QTime(0, 0));
        QVERIFY(engine.getNoShutdownBefore().isValid());
        QCOMPARE(engine.getLastLocalStats(), 3.25);
        QCOMPARE(engine.getLastSentStats(QStringLiteral("alpha")), 1.0);
        QVERIFY(!engine.getLastShutdown().isValid());
        QCOMPARE(engine.getMonitorOffTime(), 15);
        QVERIFY(engine.isMonitorOffInMinutes());
        QCOMPARE(engine.getDiskOffTime(), 1);
        QVERIFY(!engine.isDiskOffInMinutes());
        QCOMPARE(engine.getPCOffController()->getConfiguredTime(true), 0);
        QCOMPARE(engine.getUrlLogin(),
                 QStringLiteral("/client/clientLogin?username=%s&password=%S&clientId=%i"));
        QCOMPARE(engine.getUrlStats(),
                 QStringLiteral("/client/clientStats?username=%s&kWh=%s&clientId=%d&kWhLocal=%s"));
    }
};

QTEST_GUILESS_MAIN(TestEngineData)
#include "tst_EngineData.moc"
