#include "engine/win32/Win32DataProtection.h"
#include "winapi/sim.h"

#include <QStandardPaths>
#include <QTest>

class TestWin32DataProtection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { sim::enable(); }
    void cleanup() { sim::disable(); }

    // Any bytes come back as they went in, zero bytes included.
    void roundTrip()
    {
        const QByteArray data("p\0w\xff\xc3\xbc", 6);
        const QByteArray protectedData = Win32DataProtection::protect(data);
        QVERIFY(!protectedData.isEmpty());
        QVERIFY(!protectedData.contains(data));
        QCOMPARE(Win32DataProtection::unprotect(protectedData), data);
    }

    void failuresGiveEmpty()
    {
        const QByteArray protectedData = Win32DataProtection::protect("secret");
        QByteArray damaged = protectedData;
        damaged[damaged.size() - 1] = char(damaged.at(damaged.size() - 1) ^ 1);
        QVERIFY(Win32DataProtection::unprotect(damaged).isEmpty());
        QVERIFY(Win32DataProtection::unprotect(protectedData.left(8)).isEmpty());

        sim::setFailing("CryptProtectData");
        QVERIFY(Win32DataProtection::protect("secret").isEmpty());
        sim::setFailing("CryptUnprotectData");
        QVERIFY(Win32DataProtection::unprotect(protectedData).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWin32DataProtection)
#include "tst_Win32DataProtection.moc"
