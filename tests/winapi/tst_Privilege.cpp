/*
 * Exercises the simulated privilege calls: a name lookup to a LUID that ignores letter case, an
 * unknown name failing with ERROR_NO_SUCH_PRIVILEGE, enabling a privilege through a token opened
 * for adjusting, a privilege not held, and a token opened only for query. The simulation is
 * switched on before each test and off after it, and sim::openTokenCount shows the token handles
 * still open.
 */
#include "winapi/sim.h"
#include "winapi/win32.h"

#include <QStandardPaths>
#include <QTest>

class TestPrivilege : public QObject
{
    Q_OBJECT

private slots:
    // Qt's test mode sends writable standard locations to test folders, so state kept there stays
    // apart from the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { sim::enable(); }
    void cleanup() { sim::disable(); }

    void privileges()
    {
        LUID luid{};
        QVERIFY(LookupPrivilegeValueW(nullptr, L"seshutdownprivilege", &luid));
        QCOMPARE(luid.LowPart, DWORD(19));
        LUID unknown{};
        QVERIFY(!LookupPrivilegeValueW(nullptr, L"SeNoSuchPrivilege", &unknown));
        QCOMPARE(GetLastError(), DWORD(ERROR_NO_SUCH_PRIVILEGE));

        HANDLE token = nullptr;
        QVERIFY(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
        QCOMPARE(sim::openTokenCount(), 1);
        TOKEN_PRIVILEGES tp{1, {{luid, SE_PRIVILEGE_ENABLED}}};
        QVERIFY(!sim::isPrivilegeEnabled(SE_SHUTDOWN_NAME));
        // Success here only means the call ran; the GetLastError check after it is what shows
        // every requested privilege was assigned.
        QVERIFY(AdjustTokenPrivileges(token, FALSE, &tp, sizeof tp, nullptr, nullptr));
        QCOMPARE(GetLastError(), DWORD(ERROR_SUCCESS));
        QVERIFY(sim::isPrivilegeEnabled(SE_SHUTDOWN_NAME));

        // A privilege the user does not hold: the call succeeds, the last error tells.
        LUID debug{};
        QVERIFY(LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &debug));
        TOKEN_PRIVILEGES dp{1, {{debug, SE_PRIVILEGE_ENABLED}}};
        QVERIFY(AdjustTokenPrivileges(token, FALSE, &dp, sizeof dp, nullptr, nullptr));
        QCOMPARE(GetLastError(), DWORD(ERROR_NOT_ALL_ASSIGNED));
        QVERIFY(!sim::isPrivilegeEnabled(L"SeDebugPrivilege"));
        QVERIFY(CloseHandle(token));
        QCOMPARE(sim::openTokenCount(), 0);

        // Adjusting needs the access right.
        QVERIFY(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
        QVERIFY(!AdjustTokenPrivileges(token, FALSE, &tp, sizeof tp, nullptr, nullptr));
        QCOMPARE(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
        QVERIFY(CloseHandle(token));

        // Reset drops the privileges enabled on tokens along with the rest of the simulated state.
        sim::reset();
        QVERIFY(!sim::isPrivilegeEnabled(SE_SHUTDOWN_NAME));
    }
};

QTEST_GUILESS_MAIN(TestPrivilege)
#include "tst_Privilege.moc"
