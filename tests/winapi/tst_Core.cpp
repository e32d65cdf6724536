/*
 * Qt tests for the core of the simulated Windows layer: base type widths, handle lifetime, named
 * failure injection, the JSON state kept on disk, and reset hooks. Each test runs between
 * sim::enable() in init() and sim::disable() in cleanup(). initTestCase turns on QStandardPaths
 * test mode, so the state file resolves under the test data location that statePersistsUntilReset
 * checks against. The winapi_detail functions are called directly, and the sim:: calls drive them
 * from outside.
 */
#include "winapi/Core.h"
#include "winapi/sim.h"
#include "winapi/win32.h"

#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTest>

class TestCore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { sim::enable(); }
    void cleanup() { sim::disable(); }

    void baseTypesHaveWindowsWidths()
    {
        static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(UINT) == 4);
        static_assert(sizeof(BOOL) == 4 && sizeof(WORD) == 2 && sizeof(BYTE) == 1);
        static_assert(sizeof(ULONGLONG) == 8);
        const WCHAR *wide = L"Solvane";
        QCOMPARE(QString::fromWCharArray(wide), QStringLiteral("Solvane"));
    }

    void handlesCloseOnce()
    {
        // newHandle takes ownership of the object and registers it, so lookupHandle finds it until
        // CloseHandle drops it.
        HANDLE h = winapi_detail::newHandle(std::make_unique<winapi_detail::HandleObject>());
        QVERIFY(winapi_detail::lookupHandle(h) != nullptr);
        QCOMPARE(CloseHandle(h), TRUE);
        // A second close of the same handle fails and sets ERROR_INVALID_HANDLE, so a handle is
        // usable for exactly one close.
        QCOMPARE(CloseHandle(h), FALSE);
        QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        QCOMPARE(CloseHandle(INVALID_HANDLE_VALUE), FALSE);
    }

    void failuresAreNamedAndCleared()
    {
        QVERIFY(!winapi_detail::failing("EnumProcesses"));
        sim::setFailing("EnumProcesses");
        QVERIFY(winapi_detail::failing("EnumProcesses"));
        // After the failing query for the marked name, the last error reads ERROR_ACCESS_DENIED.
        QCOMPARE(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
        // Failure is tracked per name: marking EnumProcesses leaves OpenProcess working.
        QVERIFY(!winapi_detail::failing("OpenProcess"));
        sim::reset();
        QVERIFY(!winapi_detail::failing("EnumProcesses"));
    }

    void statePersistsUntilReset()
    {
        QVERIFY(winapi_detail::readState().isEmpty());
        // Each modifyState call adds to the stored object, so the second call below keeps the
        // first one's "schemes" key.
        QVERIFY(winapi_detail::modifyState([](QJsonObject &s) {
            s.insert("schemes", QJsonArray{1, 2});
        }));
        QVERIFY(winapi_detail::modifyState([](QJsonObject &s) { s.insert("active", 2); }));
        const QJsonObject state = winapi_detail::readState();
        QCOMPARE(state.value("schemes").toArray().size(), 2);
        QCOMPARE(state.value("active").toInt(), 2);
        // The state file lives under the writable generic data location, which test mode
        // redirects.
        QVERIFY(winapi_detail::stateFilePath().startsWith(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
        sim::reset();
        QVERIFY(winapi_detail::readState().isEmpty());
    }

    void resetRunsHooks()
    {
        // Static so the captureless lambda can reach it. The check counts from before, because
        // only the increment from this one reset is asserted.
        static int calls = 0;
        winapi_detail::addResetHook([] { ++calls; });
        const int before = calls;
        sim::reset();
        QCOMPARE(calls, before + 1);
    }
};

QTEST_GUILESS_MAIN(TestCore)
#include "tst_Core.moc"
