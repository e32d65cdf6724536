// POWRPROF is bound once per process, at first use: each step below is the
// first use of the functions it exercises, so the order of the slots matters.
#include "engine/win32/Win32PowerSettings.h"
#include "winapi/sim.h"

#include <QStandardPaths>
#include <QTest>

#include <new>

namespace {

// Counts the schemes named Solvane in sim's list: 0 before any apply, 1 once apply has made the
// program's own scheme, and 0 again after restore has removed it.
int schemesNamed()
{
    int n = 0;
    for (const auto &s : sim::powerSchemes())
        n += s.name == u"Solvane";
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
        // Placement new leaves destruction to the caller, and nothing here calls it, so no
        // destructor runs when this slot returns.
        Win32PowerSettings &power = *new (storage) Win32PowerSettings;
        QVERIFY(!power.init());
        QVERIFY(!power.apply());
        // An allowed-action question that cannot be asked answers no: sleep.
        power.setShutdownAction();
        QVERIFY(!power.isIdleActionShutdown());

        // With LoadLibraryW working again, a second init on the same object binds the library, and
        // the shutdown question now answers yes.
        sim::clearFailures();
        QVERIFY(power.init());
        power.setShutdownAction();
        QVERIFY(power.isIdleActionShutdown());
    }

    void functionMissingThenFound()
    {
        Win32PowerSettings power;
        QVERIFY(power.init());
        // With PowerDuplicateScheme gone, apply fails before any copy is made, so no Solvane
        // scheme exists afterwards.
        sim::setExportMissing("PowerDuplicateScheme");
        QVERIFY(!power.apply());
        QCOMPARE(schemesNamed(), 0);

        // IsPwrHibernateAllowed is missing while the hibernate action is chosen, so the apply
        // below writes only the standby timeout: setIdleTimeout(10) comes out as 600, a factor of
        // 60.
        sim::setExportMissing("IsPwrHibernateAllowed");
        power.setIdleTimeout(10);
        power.setHibernateAction();

        sim::setExportMissing("PowerDuplicateScheme", false);
        QVERIFY(power.apply());
        QCOMPARE(schemesNamed(), 1);
        const GUID own = sim::activePowerScheme();
        DWORD standby = 0, hibernate = 0;
        QCOMPARE(PowerReadACValueIndex(nullptr, &own, &GUID_SLEEP_SUBGROUP, &GUID_STANDBY_TIMEOUT,
                                       &standby),
                 DWORD(ERROR_SUCCESS));
        QCOMPARE(standby, DWORD(600));

        // Once the export is back, choosing hibernate again lets apply write the same 600 as the
        // hibernate timeout.
        sim::setExportMissing("IsPwrHibernateAllowed", false);
        power.setHibernateAction();
        QVERIFY(power.apply());
        QCOMPARE(PowerReadACValueIndex(nullptr, &own, &GUID_SLEEP_SUBGROUP, &GUID_HIBERNATE_TIMEOUT,
                                       &hibernate),
                 DWORD(ERROR_SUCCESS));
        QCOMPARE(hibernate, DWORD(600));

        // restore fails while PowerDeleteScheme is missing and leaves the own scheme in place;
        // after it returns, a second restore removes it.
        sim::setExportMissing("PowerDeleteScheme");
        QVERIFY(!power.restore());
        QCOMPARE(schemesNamed(), 1);
        sim::setExportMissing("PowerDeleteScheme", false);
        QVERIFY(power.restore());
        QCOMPARE(schemesNamed(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWin32PowerSettingsBinding)
#include "tst_Win32PowerSettingsBinding.moc"
