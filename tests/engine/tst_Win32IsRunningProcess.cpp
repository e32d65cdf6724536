/*
 * Checks how Win32IsRunningProcess finds a running program by file name among the processes the
 * simulated Windows API lists, with this process given id 1000 in init. isRunning says whether a
 * process with a matching module base name exists, ignoring letter case, and writes its id;
 * otherwise it leaves the id alone. indexOfRunning returns the position of the first listed name
 * that matches, or -1. Names with path or wildcard characters, empty names and a 260-character
 * name match nothing. Processes that cannot be opened or read are passed over, the own process
 * never counts, and only the first 1024 processes are looked at.
 */
#include "engine/win32/Win32IsRunningProcess.h"
#include "winapi/sim.h"

#include <QStandardPaths>
#include <QTest>

#include <string>
#include <vector>

using Processes = std::vector<sim::Process>;
Q_DECLARE_METATYPE(Processes)

namespace {

// Set as the current process id in init; a process with this id is skipped even when its name
// matches.
const DWORD self = 1000;
// Preset in the id output: finding it afterwards shows isRunning wrote nothing. As expectedId, it
// marks rows that find no process.
const DWORD untouched = 0xDEADBEEF;

// By default a process can be opened and its modules read; clearing the flags makes one that must
// be passed over.
sim::Process proc(DWORD id, const std::wstring &name, bool canOpen = true,
                  bool modulesReadable = true)
{
    return {id, name, canOpen, modulesReadable};
}

} // namespace

class TestWin32IsRunningProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        sim::enable();
        sim::setCurrentProcessId(self);
    }
    void cleanup() { sim::disable(); }

    void isRunning_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<Processes>("processes");
        QTest::addColumn<DWORD>("expectedId");

        // The System entry cannot be examined and the own process comes before notepad, so a match
        // must look past both.
        const Processes notepad{proc(4, L"System", false, false), proc(self, L"Solvane2.exe"),
                                proc(2000, L"notepad.exe")};
        QTest::newRow("other letter case") << QByteArray("NOTEPAD.EXE") << notepad << DWORD(2000);
        QTest::newRow("same case") << QByteArray("notepad.exe") << notepad << DWORD(2000);
        // Matching is on the whole name: no extension is added, no blank trimmed, no prefix
        // accepted.
        QTest::newRow("without extension") << QByteArray("notepad") << notepad << untouched;
        QTest::newRow("leading blank") << QByteArray(" notepad.exe") << notepad << untouched;
        QTest::newRow("longer name") << QByteArray("notepad.exe2") << notepad << untouched;
        QTest::newRow("only itself") << QByteArray("Solvane2.exe") << notepad << untouched;
        // A second process with this program's name does count, since only the own id is skipped.
        QTest::newRow("a second copy")
            << QByteArray("Solvane2.exe")
            << Processes{proc(self, L"Solvane2.exe"), proc(3000, L"Solvane2.exe")} << DWORD(3000);
        // Of two names differing only in case, the first in enumeration order is reported.
        QTest::newRow("first match wins")
            << QByteArray("notepad.exe")
            << Processes{proc(2000, L"Notepad.exe"), proc(1500, L"notepad.exe")} << DWORD(2000);

        // Refused characters: a module that would match shows the name is never compared.
        const char refused[] = {'\\', '/', '*', '<', '>', '?'};
        for (char c : refused) {
            // Each name holds one refused character and a process carries exactly that name, so
            // only the refusal explains the miss.
            const QByteArray name = QByteArray("dir") + c + "notepad.exe";
            QTest::newRow(qPrintable("refused " + QString(QLatin1Char(c))))
                << name << Processes{proc(2000, QString::fromLatin1(name).toStdWString())}
                << untouched;
        }

        // Processes that cannot be examined are passed over, not fatal.
        QTest::newRow("cannot be opened")
            << QByteArray("secret.exe") << Processes{proc(2000, L"secret.exe", false)} << untouched;
        QTest::newRow("modules unreadable")
            << QByteArray("secret.exe") << Processes{proc(2000, L"secret.exe", true, false)}
            << untouched;
        // Both unusable processes are skipped and enumeration goes on to the third, which matches
        // despite its upper case.
        QTest::newRow("passed over, later one found")
            << QByteArray("secret.exe")
            << Processes{proc(2000, L"secret.exe", false), proc(2100, L"secret.exe", true, false),
                         proc(2200, L"SECRET.EXE")}
            << DWORD(2200);
        QTest::newRow("empty name, unreadable modules")
            << QByteArray("") << Processes{proc(2000, L"x.exe", true, false)} << untouched;
        QTest::newRow("empty name") << QByteArray("") << notepad << untouched;

        // 8-bit names convert byte by byte (Latin-1).
        QTest::newRow("latin-1 name")
            << QByteArray("caf\xe9.exe") << Processes{proc(2000, L"caf\u00e9.exe")} << DWORD(2000);

        // 259 characters fit the buffer with the terminating zero; 260 do not.
        const std::string n259 = std::string(255, 'a') + ".exe";
        // 255 or 256 letters plus ".exe" make 259 and 260 characters.
        const std::string n260 = std::string(256, 'a') + ".exe";
        QTest::newRow("259 characters")
            << QByteArray::fromStdString(n259)
            << Processes{proc(2000, std::wstring(n259.begin(), n259.end()))} << DWORD(2000);
        QTest::newRow("260 characters")
            << QByteArray::fromStdString(n260)
            << Processes{proc(2000, std::wstring(n260.begin(), n260.end()))} << untouched;
    }

    void isRunning()
    {
        QFETCH(QByteArray, name);
        QFETCH(Processes, processes);
        QFETCH(DWORD, expectedId);
        sim::setProcesses(processes);

        Win32IsRunningProcess test;
        DWORD id = untouched;
        QCOMPARE(test.isRunning(name.constData(), &id), expectedId != untouched);
        QCOMPARE(id, expectedId);
    }

    // One name alone follows exactly the rules of isRunning.
    void indexOfOneName_data() { isRunning_data(); }

    void indexOfOneName()
    {
        QFETCH(QByteArray, name);
        QFETCH(Processes, processes);
        QFETCH(DWORD, expectedId);
        sim::setProcesses(processes);

        Win32IsRunningProcess test;
        // A found name sits at position 0 of a one-name list; any name isRunning would miss gives
        // -1.
        QCOMPARE(test.indexOfRunning({name}), expectedId != untouched ? 0 : -1);
    }

    void indexOfRunning_data()
    {
        QTest::addColumn<QByteArrayList>("names");
        QTest::addColumn<Processes>("processes");
        QTest::addColumn<int>("expected");

        const Processes ab{proc(self, L"a.exe"), proc(2000, L"B.EXE"), proc(2100, L"a.exe")};
        // a.exe runs as the own process first and again as 2100, and b.exe runs as 2000; the first
        // listed name wins whichever process comes first.
        QTest::newRow("list order wins over process order")
            << QByteArrayList{"a.exe", "b.exe"} << ab << 0;
        QTest::newRow("first name absent") << QByteArrayList{"nothere.exe", "A.EXE"} << ab << 1;
        // Both entries match B.EXE; the earlier index is returned.
        QTest::newRow("same name twice") << QByteArrayList{"b.exe", "B.exe"} << ab << 0;
        // "a" lacks the extension and " b.exe" has a blank, so nothing matches although both
        // programs run.
        QTest::newRow("none runs") << QByteArrayList{"a", " b.exe", "c.exe"} << ab << -1;
        QTest::newRow("empty list") << QByteArrayList{} << ab << -1;
        QTest::newRow("only itself")
            << QByteArrayList{"a.exe"} << Processes{proc(self, L"a.exe")} << -1;

        // A refused name, or one too long, drops out without spoiling the others.
        QTest::newRow("refused name")
            << QByteArrayList{"dir\\b.exe", "b.exe"}
            << Processes{proc(2000, L"dir\\b.exe"), proc(2100, L"b.exe")} << 1;
        // The 260-character name drops out and the next name still matches at index 1.
        QTest::newRow("too long name")
            << QByteArrayList{QByteArray(256, 'a') + ".exe", "b.exe"}
            << Processes{proc(2000, std::wstring(256, L'a') + L".exe"), proc(2100, L"b.exe")} << 1;
        QTest::newRow("only refused names")
            << QByteArrayList{"*.exe", "c:/a.exe"} << Processes{proc(2000, L"*.exe")} << -1;

        // A process that cannot be examined matches no name; a later one still does.
        QTest::newRow("passed over")
            << QByteArrayList{"secret.exe", "b.exe"}
            << Processes{proc(2000, L"secret.exe", false), proc(2100, L"secret.exe", true, false),
                         proc(2200, L"b.exe")}
            << 1;
    }

    void indexOfRunning()
    {
        QFETCH(QByteArrayList, names);
        QFETCH(Processes, processes);
        QFETCH(int, expected);
        sim::setProcesses(processes);

        Win32IsRunningProcess test;
        QCOMPARE(test.indexOfRunning(names), expected);
    }

    void failedCallFindsNoName_data()
    {
        QTest::addColumn<QByteArray>("function");
        QTest::newRow("EnumProcesses") << QByteArray("EnumProcesses");
        QTest::newRow("OpenProcess") << QByteArray("OpenProcess");
        QTest::newRow("EnumProcessModules") << QByteArray("EnumProcessModules");
        QTest::newRow("GetModuleBaseNameW") << QByteArray("GetModuleBaseNameW");
    }

    void failedCallFindsNoName()
    {
        QFETCH(QByteArray, function);
        sim::setProcesses({proc(2000, L"notepad.exe")});
        Win32IsRunningProcess test;
        // The name is found before the failure, so the -1 that follows comes from the failing call
        // alone.
        QCOMPARE(test.indexOfRunning({"notepad.exe"}), 0);
        sim::setFailing(function.constData());
        QCOMPARE(test.indexOfRunning({"nothere.exe", "notepad.exe"}), -1);
    }

    void onlyFirst1024Examined_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("found");
        QTest::newRow("first") << 0 << true;
        QTest::newRow("1024th") << 1023 << true;
        QTest::newRow("1025th") << 1024 << false;
        QTest::newRow("last of 1500") << 1499 << false;
    }

    void onlyFirst1024Examined()
    {
        QFETCH(int, position);
        QFETCH(bool, found);
        Processes many;
        // 1500 processes with ids 5000 + 4i: at position 1023 the wanted id is 5000 + 4092 = 9092,
        // while position 1024 is never looked at.
        for (int i = 0; i < 1500; ++i)
            many.push_back(
                proc(DWORD(5000 + 4 * i), i == position ? L"wanted.exe" : L"svchost.exe"));
        sim::setProcesses(many);

        Win32IsRunningProcess test;
        DWORD id = untouched;
        QCOMPARE(test.isRunning("wanted.exe", &id), found);
        QCOMPARE(id, found ? DWORD(5000 + 4 * position) : untouched);
    }

    void failedEnumerationFindsNothing()
    {
        sim::setProcesses({proc(2000, L"notepad.exe")});
        sim::setFailing("EnumProcesses");
        Win32IsRunningProcess test;
        DWORD id = untouched;
        QVERIFY(!test.isRunning("notepad.exe", &id));
        QCOMPARE(id, untouched);
    }

    void usableThroughTheService()
    {
        sim::setProcesses({proc(self, L"Solvane2.exe"), proc(2000, L"notepad.exe")});
        Win32IsRunningProcess concrete;
        // Called through the IsRunningProcess base, with the same case-insensitive results.
        IsRunningProcess &service = concrete;
        DWORD id = 0;
        QVERIFY(service.isRunning("Notepad.exe", &id));
        QCOMPARE(id, DWORD(2000));
        QCOMPARE(service.indexOfRunning({"nothere.exe", "Notepad.exe"}), 1);
    }
};

QTEST_GUILESS_MAIN(TestWin32IsRunningProcess)
#include "tst_Win32IsRunningProcess.moc"
