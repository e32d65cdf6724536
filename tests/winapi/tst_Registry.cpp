/*
 * Tests the registry calls against the simulated machine registry. Keys exist only after
 * sim::setMachineValue, vanish on sim::reset, and are kept in the state read by
 * winapi_detail::readState. Key and value names match regardless of case, the native and 32-bit
 * views of SOFTWARE are kept apart, query sizes are bytes of text including its terminator, and a
 * bad handle, a null out-pointer or a forced failure each returns the error code the test names.
 */
#include "winapi/Core.h"
#include "winapi/sim.h"
#include "winapi/win32.h"

#include <QStandardPaths>
#include <QTest>

#include <vector>

namespace {

// Opens HKLM\SOFTWARE\Solvane for reading and puts the status in result; callers that only need
// the status ignore the returned key.
HKEY openSolvane(LONG *result)
{
    HKEY key = nullptr;
    *result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Solvane", 0, KEY_READ, &key);
    return key;
}

} // namespace

class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { sim::enable(); }
    void cleanup() { sim::disable(); }

    void absentUntilSet()
    {
        LONG result = 0;
        openSolvane(&result);
        QCOMPARE(result, LONG(ERROR_FILE_NOT_FOUND));

        sim::setMachineValue(QStringLiteral("SOFTWARE\\Solvane"), QString(), QStringLiteral("7"));
        HKEY key = openSolvane(&result);
        QCOMPARE(result, LONG(ERROR_SUCCESS));
        QCOMPARE(RegCloseKey(key), LONG(ERROR_SUCCESS));
        // A second close of the same handle fails, since the first close forgot it.
        QCOMPARE(RegCloseKey(key), LONG(ERROR_INVALID_HANDLE));

        // Reset clears the machine registry, so the key that just opened is gone again.
        sim::reset();
        openSolvane(&result);
        QCOMPARE(result, LONG(ERROR_FILE_NOT_FOUND));
    }

    // Kept in the machine state, so another run of the program finds it.
    void valueLivesInMachineState()
    {
        sim::setMachineValue(QStringLiteral("SOFTWARE\\Solvane"), QString(), QStringLiteral("7"));
        // Setting one value is enough for the saved state to gain its machineRegistry entry.
        QVERIFY(winapi_detail::readState().contains(QStringLiteral("machineRegistry")));
    }

    void namesIgnoreCase()
    {
        // The path and the value name are written in one letter case here and read below in
        // another.
        sim::setMachineValue(QStringLiteral("Software\\SOLVANE"), QStringLiteral("Id"),
                             QStringLiteral("x"));
        LONG result = 0;
        HKEY key = openSolvane(&result);
        QCOMPARE(result, LONG(ERROR_SUCCESS));
        WCHAR data[8] = {};
        DWORD size = sizeof data;
        QCOMPARE(
            RegQueryValueExW(key, L"ID", nullptr, nullptr, reinterpret_cast<LPBYTE>(data), &size),
            LONG(ERROR_SUCCESS));
        QCOMPARE(QString::fromWCharArray(data), QStringLiteral("x"));
        RegCloseKey(key);
    }

    // A 64-bit program's two views of SOFTWARE: KEY_WOW64_32KEY opens the 32-bit one,
    // which Windows keeps under SOFTWARE\WOW6432Node; other keys have one view.
    void views_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("native"); // the default value in each view; null: no key
        QTest::addColumn<QString>("bit32");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<REGSAM>("access");
        QTest::addColumn<QString>("found"); // null: the key does not open

        const QString solvane = QStringLiteral("SOFTWARE\\Solvane");
        const QString n = QStringLiteral("native");
        const QString b = QStringLiteral("32-bit");
        // KEY_READ with the 32-bit view added; the rows show it matters only under SOFTWARE.
        const REGSAM wow = KEY_READ | KEY_WOW64_32KEY;
        QTest::newRow("native, read natively")
            << solvane << n << QString() << solvane << KEY_READ << n;
        // A value written only to the native view is not found through the 32-bit view, which does
        // not fall back to the native one.
        QTest::newRow("native, read 32-bit")
            << solvane << n << QString() << solvane << wow << QString();
        QTest::newRow("32-bit, read natively")
            << solvane << QString() << b << solvane << KEY_READ << QString();
        QTest::newRow("32-bit, read 32-bit") << solvane << QString() << b << solvane << wow << b;
        QTest::newRow("both, read natively") << solvane << n << b << solvane << KEY_READ << n;
        QTest::newRow("both, read 32-bit") << solvane << n << b << solvane << wow << b;
        // A value set in the 32-bit view is also reached natively under SOFTWARE\WOW6432Node.
        QTest::newRow("32-bit, under WOW6432Node")
            << solvane << QString() << b << QStringLiteral("SOFTWARE\\WOW6432Node\\Solvane")
            << KEY_READ << b;
        // Outside SOFTWARE the 32-bit flag changes nothing, so the native value is found.
        QTest::newRow("outside SOFTWARE, read 32-bit")
            << QStringLiteral("SYSTEM\\Solvane") << n << QString()
            << QStringLiteral("SYSTEM\\Solvane") << wow << n;
    }

    void views()
    {
        QFETCH(QString, key);
        QFETCH(QString, native);
        QFETCH(QString, bit32);
        QFETCH(QString, opened);
        QFETCH(REGSAM, access);
        QFETCH(QString, found);
        // A null column leaves that view without the key; a value set without a view goes to the
        // native one, which the rows read with KEY_READ rely on.
        if (!native.isNull())
            sim::setMachineValue(key, QString(), native);
        if (!bit32.isNull())
            sim::setMachineValue(key, QString(), bit32, sim::RegistryView::Bit32);

        HKEY handle = nullptr;
        const std::wstring path = opened.toStdWString();
        const LONG result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, &handle);
        // A null expectation means only that the open fails with ERROR_FILE_NOT_FOUND; nothing is
        // queried.
        if (found.isNull()) {
            QCOMPARE(result, LONG(ERROR_FILE_NOT_FOUND));
            return;
        }
        QCOMPARE(result, LONG(ERROR_SUCCESS));
        WCHAR data[16] = {};
        DWORD size = sizeof data;
        // A null value name reads the key's default value, the one each row sets.
        QCOMPARE(RegQueryValueExW(handle, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(data),
                                  &size),
                 LONG(ERROR_SUCCESS));
        QCOMPARE(QString::fromWCharArray(data), found);
        RegCloseKey(handle);
    }

    // Sizes are bytes of WCHAR text with its terminator.
    void querySizes_data()
    {
        QTest::addColumn<int>("room"); // in WCHARs; -1: no data buffer
        QTest::addColumn<LONG>("result");
        // "12345" needs 6 WCHARs with its terminator, which is 12 bytes: 5 WCHARs give 10 bytes
        // and ERROR_MORE_DATA, while no buffer at all just reports the size.
        QTest::newRow("size only") << -1 << LONG(ERROR_SUCCESS);
        QTest::newRow("exact room") << 6 << LONG(ERROR_SUCCESS);
        QTest::newRow("no room for the terminator") << 5 << LONG(ERROR_MORE_DATA);
        QTest::newRow("plenty") << 64 << LONG(ERROR_SUCCESS);
    }

    void querySizes()
    {
        QFETCH(int, room);
        QFETCH(LONG, result);
        sim::setMachineValue(QStringLiteral("SOFTWARE\\Solvane"), QString(),
                             QStringLiteral("12345"));
        LONG opened = 0;
        HKEY key = openSolvane(&opened);
        QCOMPARE(opened, LONG(ERROR_SUCCESS));

        // Filled with 'x' so the text only matches if the query wrote its terminator.
        std::vector<WCHAR> data(64, L'x');
        // The room is converted to bytes: 6 WCHARs become 12.
        DWORD size = room < 0 ? 0 : DWORD(room * sizeof(WCHAR));
        DWORD type = 0;
        QCOMPARE(RegQueryValueExW(key, nullptr, nullptr, &type,
                                  room < 0 ? nullptr : reinterpret_cast<LPBYTE>(data.data()),
                                  &size),
                 result);
        // Whatever the outcome, size comes back as the 12 bytes the value needs.
        QCOMPARE(size, DWORD(6 * sizeof(WCHAR)));
        QCOMPARE(type, DWORD(REG_SZ));
        if (result == ERROR_SUCCESS && room > 0)
            QCOMPARE(QString::fromWCharArray(data.data()), QStringLiteral("12345"));
        RegCloseKey(key);
    }

    void badArguments()
    {
        sim::setMachineValue(QStringLiteral("SOFTWARE\\Solvane"), QString(), QStringLiteral("1"));
        WCHAR data[4] = {};
        DWORD size = sizeof data;
        // A handle value that no open returned is rejected with ERROR_INVALID_HANDLE.
        QCOMPARE(RegQueryValueExW(reinterpret_cast<HKEY>(std::uintptr_t(0x1234)), nullptr, nullptr,
                                  nullptr, reinterpret_cast<LPBYTE>(data), &size),
                 LONG(ERROR_INVALID_HANDLE));
        // Without a place for the key handle the open is refused with ERROR_INVALID_PARAMETER.
        QCOMPARE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Solvane", 0, KEY_READ, nullptr),
                 LONG(ERROR_INVALID_PARAMETER));
        LONG opened = 0;
        HKEY key = openSolvane(&opened);
        // A data buffer with no size pointer is refused the same way.
        QCOMPARE(RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(data),
                                  nullptr),
                 LONG(ERROR_INVALID_PARAMETER));
        RegCloseKey(key);
    }

    void failuresAreReported()
    {
        sim::setMachineValue(QStringLiteral("SOFTWARE\\Solvane"), QString(), QStringLiteral("1"));
        // The forced failure wins over the existing key and reports ERROR_ACCESS_DENIED.
        sim::setFailing("RegOpenKeyExW");
        LONG result = 0;
        openSolvane(&result);
        QCOMPARE(result, LONG(ERROR_ACCESS_DENIED));
    }
};

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_Registry.moc"
