/*
 * Tests reading a stored client identifier from the machine registry through the simulated Windows
 * API. The base class never reports one. Win32HTTP reads the key's default value, tries the 32-bit
 * registry view before the native one, limits the copy to the caller's buffer and reports a
 * failing registry call as nothing found. init enables the simulation and cleanup disables it, so
 * registry contents and injected failures from one test do not reach the next. Each buffer is
 * pre-filled with 'x' so a test can see which characters a call wrote.
 */
#include "comms/BaseHTTP.h"
#include "comms/win32/Win32HTTP.h"
#include "winapi/sim.h"

#include <QStandardPaths>
#include <QTest>

#include <cwchar>
#include <vector>

namespace {

// Registry key whose default (unnamed) value holds the identifier; every test writes or reads this
// path.
const QString kKey = QStringLiteral("SOFTWARE\\Solvane");
// Marker for data rows only: a view given this text gets the key created but its default value
// left unset.
const QString kKeyOnly = QStringLiteral("(the key without a default value)");

// What one registry view holds of the key: null, nothing; kKeyOnly, the bare key.
void keep(const QString &content, sim::RegistryView view)
{
    // Null leaves the view without the key; an empty but non-null string still creates the key
    // with an empty default value.
    if (content.isNull())
        return;
    sim::setMachineKey(kKey, view);
    if (content != kKeyOnly)
        sim::setMachineValue(kKey, QString(), content, view);
}

QString text(const std::vector<wchar_t> &buffer)
{
    // fromWCharArray without a length stops at the first null, so this relies on the call having
    // written a terminator inside the buffer.
    return QString::fromWCharArray(buffer.data());
}

} // namespace

class TestWin32HTTP : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { sim::enable(); }
    void cleanup() { sim::disable(); }

    // Even with a default value stored, the base class answers false and leaves the buffer's first
    // character unwritten.
    void baseStoresNothing()
    {
        sim::setMachineValue(kKey, QString(), QStringLiteral("1234"));
        BaseHTTP http;
        std::vector<wchar_t> buffer(260, L'x');
        QVERIFY(!http.getStoredClientId(buffer.data(), 260));
        QCOMPARE(buffer[0], L'x');
    }

    void storedValue_data()
    {
        QTest::addColumn<bool>("keyExists");
        QTest::addColumn<bool>("valueExists");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("found");

        QTest::newRow("no key") << false << false << QString() << false;
        QTest::newRow("key without default value") << true << false << QString() << false;
        // A present but empty default value counts as found and reads back as empty text, unlike a
        // missing value.
        QTest::newRow("empty text") << true << true << QString() << true;
        QTest::newRow("identifier") << true << true << QStringLiteral("4711") << true;
        QTest::newRow("129 characters") << true << true << QString(129, QLatin1Char('a')) << true;
        // 129 characters are accepted and 130 refused, although the caller's buffer holds 260, so
        // the limit is the reader's own and not the buffer's.
        QTest::newRow("130 characters") << true << true << QString(130, QLatin1Char('a')) << false;
        QTest::newRow("non-Latin text")
            << true << true << QString::fromUtf8("\u00e9\u20ac\u4e2d") << true;
    }

    void storedValue()
    {
        QFETCH(bool, keyExists);
        QFETCH(bool, valueExists);
        QFETCH(QString, value);
        QFETCH(bool, found);
        if (keyExists)
            sim::setMachineKey(kKey);
        if (valueExists)
            sim::setMachineValue(kKey, QString(), value);
        // A named value is not the default one.
        sim::setMachineValue(kKey, QStringLiteral("other"), QStringLiteral("99"));
        // setMachineValue above creates the key, so the "no key" row must remove it afterwards for
        // the key to be absent.
        if (!keyExists)
            sim::removeMachineKey(kKey);

        Win32HTTP http;
        std::vector<wchar_t> buffer(260, L'x');
        QCOMPARE(http.getStoredClientId(buffer.data(), 260), found);
        if (found)
            QCOMPARE(text(buffer), value);
    }

    // A 32-bit installer writes the 32-bit view; it is read first, the native view
    // only when the key is not there.
    void storedValueViews_data()
    {
        QTest::addColumn<QString>("bit32");
        QTest::addColumn<QString>("native");
        QTest::addColumn<QString>("expected"); // null: nothing found

        QTest::newRow("32-bit view only")
            << QStringLiteral("32") << QString() << QStringLiteral("32");
        QTest::newRow("native view only")
            << QString() << QStringLiteral("64") << QStringLiteral("64");
        QTest::newRow("both: the 32-bit view's wins")
            << QStringLiteral("32") << QStringLiteral("64") << QStringLiteral("32");
        QTest::newRow("neither") << QString() << QString() << QString();
        QTest::newRow("32-bit key without default value")
            << kKeyOnly << QStringLiteral("64") << QString();
    }

    void storedValueViews()
    {
        QFETCH(QString, bit32);
        QFETCH(QString, native);
        QFETCH(QString, expected);
        // In the kKeyOnly row the key is found in the 32-bit view without a default value, and the
        // native view's value is not used, so nothing is expected.
        keep(bit32, sim::RegistryView::Bit32);
        keep(native, sim::RegistryView::Native);

        Win32HTTP http;
        std::vector<wchar_t> buffer(260, L'x');
        QCOMPARE(http.getStoredClientId(buffer.data(), 260), !expected.isNull());
        if (!expected.isNull())
            QCOMPARE(text(buffer), expected);
    }

    void absentByDefault()
    {
        Win32HTTP http;
        std::vector<wchar_t> buffer(260, L'x');
        QVERIFY(!http.getStoredClientId(buffer.data(), 260));
    }

    void callerBufferLimitsTheCopy_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("expected");
        QTest::newRow("smaller than the text") << 4 << QStringLiteral("abc");
        QTest::newRow("just the terminator") << 1 << QString();
        QTest::newRow("text and terminator") << 7 << QStringLiteral("abcdef");
    }

    void callerBufferLimitsTheCopy()
    {
        QFETCH(int, size);
        QFETCH(QString, expected);
        sim::setMachineValue(kKey, QString(), QStringLiteral("abcdef"));
        Win32HTTP http;
        std::vector<wchar_t> buffer(16, L'x');
        // With "abcdef" stored, a size of 4 yields "abc" plus a terminator, a size of 1 just the
        // terminator, and a size of 7 the whole text; a cut copy still returns true.
        QVERIFY(http.getStoredClientId(buffer.data(), size));
        QCOMPARE(text(buffer), expected);
        QCOMPARE(buffer[size], L'x'); // nothing written past size
    }

    void registryFailuresReadAsNothing_data()
    {
        QTest::addColumn<QByteArray>("function");
        QTest::newRow("open") << QByteArray("RegOpenKeyExW");
        QTest::newRow("query") << QByteArray("RegQueryValueExW");
    }

    void registryFailuresReadAsNothing()
    {
        QFETCH(QByteArray, function);
        sim::setMachineValue(kKey, QString(), QStringLiteral("4711"));
        // Makes the named simulated registry function fail, so the value stored just before must
        // not be reported whether opening the key or querying the value fails.
        sim::setFailing(function.constData());
        Win32HTTP http;
        std::vector<wchar_t> buffer(260, L'x');
        QVERIFY(!http.getStoredClientId(buffer.data(), 260));
    }
};

QTEST_GUILESS_MAIN(TestWin32HTTP)
#include "tst_Win32HTTP.moc"
