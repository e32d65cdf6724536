/*
 * Checks that GetVersionExW reports the platform id given to sim::setPlatformId, for the NT and 9x
 * ids alike, and fails when the declared structure size is not this platform's
 * sizeof(OSVERSIONINFOW).
 */
#include "winapi/sim.h"
#include "winapi/win32.h"

#include <QStandardPaths>
#include <QTest>

class TestVersion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { sim::enable(); }
    void cleanup() { sim::disable(); }

    void version_data()
    {
        QTest::addColumn<DWORD>("platform");
        QTest::newRow("NT") << DWORD(VER_PLATFORM_WIN32_NT);
        QTest::newRow("Windows 9x") << DWORD(VER_PLATFORM_WIN32_WINDOWS);
    }

    void version()
    {
        QFETCH(DWORD, platform);
        sim::setPlatformId(platform);
        OSVERSIONINFOW info{};
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        // With the structure's own size declared, the call succeeds and returns the chosen
        // platform.
        QVERIFY(GetVersionExW(&info));
        QCOMPARE(info.dwPlatformId, platform);
        info.dwOSVersionInfoSize = 276; // Windows' size, not this platform's
        QVERIFY(!GetVersionExW(&info));
    }
};

QTEST_GUILESS_MAIN(TestVersion)
#include "tst_Version.moc"
