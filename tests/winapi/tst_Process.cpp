/*
 * Tests the process functions in two modes: against a simulated process table given to
 * sim::setProcesses, and, with the simulation off, against the host's own processes found through
 * getpid. The simulated cases cover enumeration into a buffer that is too small, refused and
 * unknown process ids, module listing, base names cut to fit the buffer, handles that stop working
 * after CloseHandle, and the simulated current process id. The host case finds this test's process
 * and checks that its first module carries the executable's file name.
 */
#include "winapi/sim.h"
#include "winapi/win32.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>
#include <vector>

class TestProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { sim::enable(); }
    void cleanup() { sim::disable(); }

    void enumerationFillsWhatFits()
    {
        // The entry for id 4, with both flags false, cannot be opened; ids 8 and 12 keep the
        // default flags.
        sim::setProcesses({{4, L"System", false, false}, {8, L"a.exe"}, {12, L"b.exe"}});
        DWORD ids[2] = {};
        DWORD bytes = 0;
        // Only two of the three ids fit, so bytes reports the 8 bytes written rather than the 12
        // the full list would need, and the ids keep the order given to setProcesses.
        QVERIFY(EnumProcesses(ids, sizeof ids, &bytes));
        QCOMPARE(bytes, DWORD(2 * sizeof(DWORD)));
        QCOMPARE(ids[0], DWORD(4));
        QCOMPARE(ids[1], DWORD(8));
        // setFailing makes the named function fail on its next calls, whatever its arguments.
        sim::setFailing("EnumProcesses");
        QVERIFY(!EnumProcesses(ids, sizeof ids, &bytes));
    }

    void openAndReadModules()
    {
        sim::setProcesses(
            {{4, L"System", false, false}, {8, L"notepad.exe"}, {12, L"hidden.exe", true, false}});
        // A listed process that refuses opening gives ERROR_ACCESS_DENIED, while id 99, which is
        // not in the table, gives ERROR_INVALID_PARAMETER.
        QCOMPARE(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, 4), nullptr);
        QCOMPARE(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
        QCOMPARE(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, 99), nullptr);
        QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

        HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, 8);
        QVERIFY(h != nullptr);
        HMODULE module = nullptr;
        DWORD needed = 0;
        QVERIFY(EnumProcessModules(h, &module, sizeof module, &needed));
        QCOMPARE(needed, DWORD(sizeof(HMODULE)));
        wchar_t name[MAX_PATH] = {};
        // The count excludes the terminator: "notepad.exe" has 11 characters.
        QCOMPARE(GetModuleBaseNameW(h, module, name, MAX_PATH), DWORD(11));
        QCOMPARE(QString::fromWCharArray(name), QStringLiteral("notepad.exe"));
        // A short buffer gets the truncated name, as on Windows.
        QCOMPARE(GetModuleBaseNameW(h, module, name, 4), DWORD(3));
        // A size of 4 leaves room for three characters plus the terminator, and 3 is returned.
        QCOMPARE(QString::fromWCharArray(name), QStringLiteral("not"));
        QVERIFY(CloseHandle(h));
        // The closed handle is no longer known, so the call fails with ERROR_INVALID_HANDLE.
        QVERIFY(!EnumProcessModules(h, &module, sizeof module, &needed));
        QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

        // The module list needs both access rights.
        h = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 8);
        QVERIFY(!EnumProcessModules(h, &module, sizeof module, &needed));
        QVERIFY(CloseHandle(h));

        // Id 12, whose first flag is true and second false, opens with both rights but still lists
        // no modules.
        h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, 12);
        QVERIFY(h != nullptr);
        QVERIFY(!EnumProcessModules(h, &module, sizeof module, &needed));
        QVERIFY(CloseHandle(h));
    }

    void currentProcess()
    {
        // The simulation reports 1000 until another id is set, and reset brings 1000 back.
        QCOMPARE(GetCurrentProcessId(), DWORD(1000));
        sim::setCurrentProcessId(77);
        QCOMPARE(GetCurrentProcessId(), DWORD(77));
        sim::reset();
        QCOMPARE(GetCurrentProcessId(), DWORD(1000));
    }

    // The host-backed side, on processes this test owns.
    void hostProcesses()
    {
        // Turned off inside the test so the calls reach the host; cleanup turns it off again
        // without harm.
        sim::disable();
        QCOMPARE(GetCurrentProcessId(), DWORD(::getpid()));
        // 65536 slots leave room for the whole host list; bytes then tells how many of them were
        // filled.
        std::vector<DWORD> ids(65536);
        DWORD bytes = 0;
        QVERIFY(EnumProcesses(ids.data(), DWORD(ids.size() * sizeof(DWORD)), &bytes));
        ids.resize(bytes / sizeof(DWORD));
        QVERIFY(std::find(ids.begin(), ids.end(), DWORD(::getpid())) != ids.end());

        HANDLE h =
            OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, DWORD(::getpid()));
        QVERIFY(h != nullptr);
        HMODULE module = nullptr;
        DWORD needed = 0;
        QVERIFY(EnumProcessModules(h, &module, sizeof module, &needed));
        wchar_t name[MAX_PATH] = {};
        QVERIFY(GetModuleBaseNameW(h, module, name, MAX_PATH) > 0);
        QCOMPARE(QString::fromWCharArray(name),
                 QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        QVERIFY(CloseHandle(h));

        // For an id that no running process has, the host side also answers
        // ERROR_INVALID_PARAMETER.
        QCOMPARE(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, 0x7FFFFFF0),
                 nullptr);
        QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
};

QTEST_GUILESS_MAIN(TestProcess)
#include "tst_Process.moc"
