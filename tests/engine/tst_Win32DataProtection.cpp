#include "engine/win32/Win32DataProtection.h"
#include "winapi/sim.h"
#include "winapi/win32.h"

#include <QStandardPaths>
#include <QTest>

#include <vector>

namespace {

// Every call asks Windows never to show a prompt: the program runs without a person at hand.
std::vector<DWORD> quietCalls(int count)
{
    return std::vector<DWORD>(size_t(count), DWORD(CRYPTPROTECT_UI_FORBIDDEN));
}

} // namespace

class TestWin32DataProtection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { sim::enable(); }
    void cleanup() { sim::disable(); }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("bytes") << QByteArray("p\0w\xff\xc3\xbc", 6);
        QTest::newRow("empty") << QByteArray("");
    }
    // Any bytes come back as they went in, zero bytes included; each call asks for no prompt
    // and gives back the block that Windows allocated for its output.
    void roundTrip()
    {
        QFETCH(QByteArray, data);
        const QByteArray protectedData = Win32DataProtection::protect(data);
        QVERIFY(!protectedData.isEmpty());
        QVERIFY(data.isEmpty() || !protectedData.contains(data));
        QCOMPARE(sim::dataProtectionFlags(), quietCalls(1));
        QCOMPARE(sim::heldLocalBlocks(), 0);
        QCOMPARE(Win32DataProtection::unprotect(protectedData), data);
        QCOMPARE(sim::dataProtectionFlags(), quietCalls(2));
        QCOMPARE(sim::heldLocalBlocks(), 0);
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
        QCOMPARE(sim::dataProtectionFlags(), quietCalls(5));
        QCOMPARE(sim::heldLocalBlocks(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWin32DataProtection)
#include "tst_Win32DataProtection.moc"
