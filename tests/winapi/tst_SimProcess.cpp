/*
 * Tests the C runtime helpers the layer supplies, mbstowcs_s and _wcsicmp, next to the same
 * process checks as the process test: a simulated process table for enumeration, opening, module
 * listing and the current id, and a host-backed run with the simulation off. mbstowcs_s turns each
 * byte into the wide character of the same value and reports ERANGE, STRUNCATE or EINVAL at its
 * limits. _wcsicmp folds only ASCII letters.
 */
#include "winapi/sim.h"
#include "winapi/win32.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <string>
#include <unistd.h>
#include <vector>

class TestSimProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { sim::enable(); }
    void cleanup() { sim::disable(); }

    void mbstowcsMapsEveryByteToItsCode()
    {
        std::string all;
        // Bytes 1 to 255; byte 0 would end the string.
        for (int c = 1; c < 256; ++c)
            all += static_cast<char>(c);
        wchar_t wide[MAX_PATH];
        std::size_t converted = 0;
        // converted counts the terminator too: 255 characters plus 1 make 256.
        QCOMPARE(mbstowcs_s(&converted, wide, MAX_PATH, all.c_str(), all.size()), 0);
        QCOMPARE(converted, all.size() + 1);
        // There is no locale conversion: each byte value c comes out as the wide value c.
        for (int c = 1; c < 256; ++c)
            QCOMPARE(int(wide[c - 1]), c);
        // The terminator follows the 255th character.
        QCOMPARE(wide[255], L'\0');
    }

    void mbstowcsLimits_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<std::size_t>("count");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("expected");
        // Three characters and the terminator fill the four slots exactly.
        QTest::newRow("fits exactly") << QByteArray("abc") << 4 << std::size_t(3) << 0 << "abc";
        QTest::newRow("count stops early")
            << QByteArray("abcdef") << 8 << std::size_t(2) << 0 << "ab";
        // Four characters need five slots; with four the call returns ERANGE and leaves an empty
        // string.
        QTest::newRow("too long") << QByteArray("abcd") << 4 << std::size_t(4) << ERANGE << "";
        // With _TRUNCATE it keeps what fits, three characters plus the terminator, and returns
        // STRUNCATE.
        QTest::newRow("truncated on request")
            << QByteArray("abcd") << 4 << _TRUNCATE << STRUNCATE << "abc";
    }

    void mbstowcsLimits()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, bufferSize);
        QFETCH(std::size_t, count);
        QFETCH(int, result);
        QFETCH(QString, expected);
        // Filled with 'x' so the expected text only matches when a terminator was written where it
        // belongs.
        std::vector<wchar_t> wide(std::size_t(bufferSize), L'x');
        std::size_t converted = 0;
        QCOMPARE(mbstowcs_s(&converted, wide.data(), wide.size(), text.constData(), count), result);
        QCOMPARE(QString::fromWCharArray(wide.data()), expected);
        std::size_t unused = 0;
        // A null source with a nonzero count is refused with EINVAL.
        QCOMPARE(mbstowcs_s(&unused, wide.data(), wide.size(), nullptr, 1), EINVAL);
    }

    void wcsicmpFoldsAsciiOnly_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("letter case") << "NotePad.EXE"
                                     << "notepad.exe" << 0;
        QTest::newRow("prefix") << "note"
                                << "notepad" << -1;
        QTest::newRow("order ignores case") << "B"
                                            << "a" << 1;
        // É is U+00C9 and é is U+00E9; they are not folded together, and 0xC9 is below 0xE9, so
        // the sign is -1.
        QTest::newRow("accents stay apart")
            << QString::fromUtf8("CAF\u00c9") << QString::fromUtf8("caf\u00e9") << -1;
        QTest::newRow("both empty") << ""
                                    << "" << 0;
    }

    void wcsicmpFoldsAsciiOnly()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int r = _wcsicmp(a.toStdWString().c_str(), b.toStdWString().c_str());
        // Only the sign of the result is fixed, so it is reduced to -1, 0 or 1 before comparing.
        QCOMPARE((r > 0) - (r < 0), sign);
    }

    void enumerationFillsWhatFits()
    {
        sim::setProcesses({{4, L"System", false, false}, {8, L"a.exe"}, {12, L"b.exe"}});
        DWORD ids[2] = {};
        DWORD bytes = 0;
        // Room for two of the three ids: bytes reports the 8 bytes written, and the ids keep the
        // order given.
        QVERIFY(EnumProcesses(ids, sizeof ids, &bytes));
        QCOMPARE(bytes, DWORD(2 * sizeof(DWORD)));
        QCOMPARE(ids[0], DWORD(4));
        QCOMPARE(ids[1], DWORD(8));
        sim::setFailing("EnumProcesses");
        QVERIFY(!EnumProcesses(ids, sizeof ids, &bytes));
    }

    void openAndReadModules()
    {
        sim::setProcesses(
            {{4, L"System", false, false}, {8, L"notepad.exe"}, {12, L"hidden.exe", true, false}});
        // A listed process that refuses opening gives ERROR_ACCESS_DENIED, while an id that is not
        // listed gives ERROR_INVALID_PARAMETER.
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
        // 11 is the length of "notepad.exe" without its terminator.
        QCOMPARE(GetModuleBaseNameW(h, module, name, MAX_PATH), DWORD(11));
        QCOMPARE(QString::fromWCharArray(name), QStringLiteral("notepad.exe"));
        // A short buffer gets the truncated name, as on Windows.
        QCOMPARE(GetModuleBaseNameW(h, module, name, 4), DWORD(3));
        QCOMPARE(QString::fromWCharArray(name), QStringLiteral("not"));
        QVERIFY(CloseHandle(h));
        // Once closed, the handle is unknown and the call fails with ERROR_INVALID_HANDLE.
        QVERIFY(!EnumProcessModules(h, &module, sizeof module, &needed));
        QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

        // The module list needs both access rights.
        h = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 8);
        QVERIFY(!EnumProcessModules(h, &module, sizeof module, &needed));
        QVERIFY(CloseHandle(h));

        // Id 12 opens with both rights but lists no modules.
        h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, 12);
        QVERIFY(h != nullptr);
        QVERIFY(!EnumProcessModules(h, &module, sizeof module, &needed));
        QVERIFY(CloseHandle(h));
    }

    void currentProcess()
    {
        // 1000 is the simulation's default id, and reset restores it after setCurrentProcessId.
        QCOMPARE(GetCurrentProcessId(), DWORD(1000));
        sim::setCurrentProcessId(77);
        QCOMPARE(GetCurrentProcessId(), DWORD(77));
        sim::reset();
        QCOMPARE(GetCurrentProcessId(), DWORD(1000));
    }

    // The host-backed side, on processes this test owns.
    void hostProcesses()
    {
        // Disabled here so the calls below reach the host; cleanup disables it again without harm.
        sim::disable();
        QCOMPARE(GetCurrentProcessId(), DWORD(::getpid()));
        std::vector<DWORD> ids(65536);
        DWORD bytes = 0;
        // The 65536 slots hold the whole host list; bytes tells how many of them were filled.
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

        QCOMPARE(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, 0x7FFFFFF0),
                 nullptr);
        QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
};

QTEST_GUILESS_MAIN(TestSimProcess)
#include "tst_SimProcess.moc"
