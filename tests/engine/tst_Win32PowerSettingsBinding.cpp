// POWRPROF is bound once per process, at first use: each step below is the
// first use of the functions it exercises, so the order of the slots matters.
#include "engine/win32/Win32PowerSettings.h"
#include "winapi/sim.h"

#include <QStandardPaths>
#include <QTest>

#include <new>

namespace {

int schemesNamedSolvane()
{
    int n = 0;
    for (const auto &s : sim::powerSchemes())
        n += s.name == L"Solvane";
    return n;
}

} // namespace

class TestWin32PowerSettingsBinding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        sim::enable();
    }
    void cleanupTestCase() { sim::disable(); }

    void libraryMissingThenFound()
    {
        sim::setFailing("LoadLibraryW");
        // Never destroyed: its destructor would bind what the next step needs unbound.
        alignas(Win32PowerSettings) unsigned char storage[sizeof(Win32PowerSettings)];
        Win32PowerSettings &power = *new (storage) Win32PowerSettings;
        QVERIFY(!power.init());
        QVERIFY(!power.apply());
        // An allowed-action question that cannot be asked answers no: sleep.
        power.setShutdownAction();
        QVERIFY(!power.isIdleActionShutdown());

        sim::clearFailures();
        QVERIFY(power.init());
        power.setShutdownAction();
        QVERIFY(power.isIdleActionShutdown());
    }

    void functionMissingThenFound()
    {
        Win32PowerSettings power;
        QVERIFY(power.init());
        sim::setExportMissing("WritePwrScheme");
        QVERIFY(!power.apply());
        QCOMPARE(schemesNamedSolvane(), 0);

        sim::setExportMissing("IsPwrHibernateAllowed");
        power.setHibernateAction();

        sim::setExportMissing("WritePwrScheme", false);
        QVERIFY(power.apply());
        QCOMPARE(schemesNamedSolvane(), 1);
        POWER_POLICY written{};
        QVERIFY(ReadPwrScheme(6, &written));
        QCOMPARE(written.user.IdleAc.Action, PowerActionSleep);

        sim::setExportMissing("IsPwrHibernateAllowed", false);
        power.setHibernateAction();
        QVERIFY(power.apply());
        QVERIFY(ReadPwrScheme(6, &written));
        QCOMPARE(written.user.IdleAc.Action, PowerActionHibernate);

        sim::setExportMissing("DeletePwrScheme");
        QVERIFY(!power.restore());
        QCOMPARE(schemesNamedSolvane(), 1);
        sim::setExportMissing("DeletePwrScheme", false);
        QVERIFY(power.restore());
        QCOMPARE(schemesNamedSolvane(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWin32PowerSettingsBinding)
#include "tst_Win32PowerSettingsBinding.moc"
