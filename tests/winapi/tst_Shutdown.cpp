/*
 * Tests the simulated ExitWindowsEx: it refuses without the shutdown privilege, records the flags
 * and reason of each allowed call instead of acting on them, and can be forced to fail. The helper
 * enables the privilege as a Win32 program would, by opening the process token, looking up the
 * privilege's LUID, adjusting the token and closing it again.
 */
#include "winapi/sim.h"
#include "winapi/win32.h"

#include <QStandardPaths>
#include <QTest>

namespace {

// Returns false when the token does not open or the lookup or adjustment fails; the token is
// closed on every path after it opened.
bool enableShutdownPrivilege()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return false;
    TOKEN_PRIVILEGES privileges;
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    const bool ok =
        LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid) &&
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    CloseHandle(token);
    return ok;
}

} // namespace

class TestShutdown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        sim::enable();
        // Reset in init as well, so a privilege enabled by an earlier test does not carry over
        // into the next.
        sim::reset();
    }
    void cleanup() { sim::disable(); }

    void needsThePrivilege()
    {
        // Without the privilege the call fails with ERROR_PRIVILEGE_NOT_HELD and nothing is
        // recorded.
        QCOMPARE(ExitWindowsEx(EWX_SHUTDOWN | EWX_FORCE, SHTDN_REASON_FLAG_PLANNED), FALSE);
        QCOMPARE(GetLastError(), DWORD(ERROR_PRIVILEGE_NOT_HELD));
        QVERIFY(sim::exitWindowsCalls().empty());
    }

    void callsAreRecordedNeverCarriedOut()
    {
        QVERIFY(enableShutdownPrivilege());
        QCOMPARE(ExitWindowsEx(EWX_SHUTDOWN | EWX_FORCE, SHTDN_REASON_FLAG_PLANNED), TRUE);
        QCOMPARE(ExitWindowsEx(EWX_SHUTDOWN, 0), TRUE);
        const std::vector<sim::ExitWindowsCall> calls = sim::exitWindowsCalls();
        QCOMPARE(int(calls.size()), 2);
        // EWX_SHUTDOWN is 1 and EWX_FORCE is 4, so the first call's flags are 5;
        // SHTDN_REASON_FLAG_PLANNED is 0x80000000.
        QCOMPARE(calls[0].flags, UINT(5));
        QCOMPARE(calls[0].reason, DWORD(0x80000000));
        QCOMPARE(calls[1].flags, UINT(1));
        QCOMPARE(calls[1].reason, DWORD(0));
        sim::reset();
        QVERIFY(sim::exitWindowsCalls().empty());
    }

    void canBeMadeToFail()
    {
        QVERIFY(enableShutdownPrivilege());
        // A forced failure reports ERROR_ACCESS_DENIED and records no call, even with the
        // privilege held.
        sim::setFailing("ExitWindowsEx");
        QCOMPARE(ExitWindowsEx(EWX_SHUTDOWN, 0), FALSE);
        QCOMPARE(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
        QVERIFY(sim::exitWindowsCalls().empty());
    }
};

QTEST_GUILESS_MAIN(TestShutdown)
#include "tst_Shutdown.moc"
