#include "winapi/Core.h"
#include "winapi/sim.h"
#include "winapi/win32.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <vector>

namespace {

struct Enumerated
{
    std::vector<UINT> indexes;
    std::vector<std::wstring> names;
    std::vector<DWORD> nameBytes;
    int stopAfter = -1;
};

BOOLEAN CALLBACK collect(UINT index, DWORD nameBytes, LPWSTR name, DWORD, LPWSTR, PPOWER_POLICY,
                         LPARAM context)
{
    auto *e = reinterpret_cast<Enumerated *>(context);
    e->indexes.push_back(index);
    e->names.push_back(name);
    e->nameBytes.push_back(nameBytes);
    return e->stopAfter < 0 || int(e->indexes.size()) < e->stopAfter;
}

sim::PowerScheme scheme(UINT index, const std::wstring &name)
{
    return {index, name, L"", sim::makePowerPolicy(10, 20, 30)};
}

} // namespace

class TestPower : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { sim::enable(); }
    void cleanup() { sim::disable(); }

    void freshMachineHasOrdinarySchemes()
    {
        QVERIFY(!QFile::exists(winapi_detail::stateFilePath()));
        UINT active = 99;
        QVERIFY(GetActivePwrScheme(&active));
        // The first call writes the machine down, so every later run sees the same.
        QVERIFY(QFile::exists(winapi_detail::stateFilePath()));
        QCOMPARE(active, UINT(0));

        Enumerated e;
        QVERIFY(EnumPwrSchemes(collect, reinterpret_cast<LPARAM>(&e)));
        QCOMPARE(e.indexes, (std::vector<UINT>{0, 1, 2, 3, 4, 5}));
        QCOMPARE(e.nameBytes[0], DWORD((e.names[0].size() + 1) * sizeof(WCHAR)));

        POWER_POLICY p{};
        QVERIFY(ReadPwrScheme(active, &p));
        QCOMPARE(p.user.Revision, ULONG(1));
        QCOMPARE(p.mach.Revision, ULONG(1));
        QCOMPARE(p.user.VideoTimeoutAc, ULONG(20 * 60));
        QCOMPARE(p.user.IdleAc.Action, PowerActionSleep);
        GLOBAL_POWER_POLICY g{};
        QVERIFY(ReadGlobalPwrPolicy(&g));
        QCOMPARE(g.user.Revision, ULONG(1));
        QVERIFY(!ReadPwrScheme(42, &p));
        QCOMPARE(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    }

    void enumerationStopsWhenAsked()
    {
        Enumerated e;
        e.stopAfter = 2;
        QVERIFY(EnumPwrSchemes(collect, reinterpret_cast<LPARAM>(&e)));
        QCOMPARE(e.indexes.size(), std::size_t(2));
    }

    void writeReplacesOrCreatesAndPersists()
    {
        POWER_POLICY p = sim::makePowerPolicy(1, 2, 3, PowerActionShutdown);
        p.mach.DozeTimeoutAc = 4321;
        UINT index = 9;
        QVERIFY(WritePwrScheme(&index, L"Mine", L"My scheme", &p));
        index = 2;
        QVERIFY(WritePwrScheme(&index, L"Other", L"", &p));

        const auto schemes = sim::powerSchemes();
        QCOMPARE(schemes.size(), std::size_t(7));
        QCOMPARE(schemes[2].name, std::wstring(L"Other"));
        QCOMPARE(schemes.back().index, UINT(9));
        QCOMPARE(schemes.back().description, std::wstring(L"My scheme"));

        POWER_POLICY back{};
        QVERIFY(ReadPwrScheme(9, &back));
        QCOMPARE(back.user.IdleAc.Action, PowerActionShutdown);
        QCOMPARE(back.user.SpindownTimeoutDc, ULONG(120));
        QCOMPARE(back.mach.DozeTimeoutAc, ULONG(4321));

        QFile file(winapi_detail::stateFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("My scheme"));
    }

    void writeNeedsPermission()
    {
        sim::setCanUserWritePwrScheme(false);
        QVERIFY(!CanUserWritePwrScheme());
        POWER_POLICY p = sim::makePowerPolicy(1, 2, 3);
        UINT index = 9;
        QVERIFY(!WritePwrScheme(&index, L"Mine", L"", &p));
        QCOMPARE(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
        QCOMPARE(sim::powerSchemes().size(), std::size_t(6));
    }

    void activation()
    {
        POWER_POLICY p = sim::makePowerPolicy(7, 8, 9);
        GLOBAL_POWER_POLICY g{};
        QVERIFY(ReadGlobalPwrPolicy(&g));
        QVERIFY(SetActivePwrScheme(3, &g, &p));
        QCOMPARE(sim::activePowerScheme(), UINT(3));
        QCOMPARE(sim::appliedPowerPolicy().user.VideoTimeoutAc, ULONG(7 * 60));

        QVERIFY(!SetActivePwrScheme(42, &g, &p));
        QCOMPARE(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
        // Windows checks the revisions: an all-zero policy is refused.
        GLOBAL_POWER_POLICY zero{};
        QVERIFY(!SetActivePwrScheme(1, &zero, &p));
        QCOMPARE(GetLastError(), DWORD(ERROR_REVISION_MISMATCH));
        QCOMPARE(sim::activePowerScheme(), UINT(3));
    }

    void deletion()
    {
        QVERIFY(!DeletePwrScheme(0)); // the active scheme stays
        QCOMPARE(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
        QVERIFY(DeletePwrScheme(4));
        QVERIFY(!DeletePwrScheme(4));
        QCOMPARE(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
        QCOMPARE(sim::powerSchemes().size(), std::size_t(5));
    }

    void schemesSetByTest()
    {
        sim::setPowerSchemes({scheme(7, L"Solvane"), scheme(2, L"Plain")}, 2);
        Enumerated e;
        QVERIFY(EnumPwrSchemes(collect, reinterpret_cast<LPARAM>(&e)));
        QCOMPARE(e.indexes, (std::vector<UINT>{2, 7}));
        UINT active = 0;
        QVERIFY(GetActivePwrScheme(&active));
        QCOMPARE(active, UINT(2));
    }

    void allowedActions()
    {
        QVERIFY(IsPwrShutdownAllowed());
        QVERIFY(IsPwrHibernateAllowed());
        sim::setPwrShutdownAllowed(false);
        sim::setPwrHibernateAllowed(false);
        QVERIFY(!IsPwrShutdownAllowed());
        QVERIFY(!IsPwrHibernateAllowed());
    }

    void binding()
    {
        HMODULE lib = LoadLibraryW(L"POWRPROF.DLL");
        QVERIFY(lib != nullptr);
        QCOMPARE(LoadLibraryW(L"powrprof"), lib);
        QCOMPARE(LoadLibraryW(L"nosuch.dll"), nullptr);
        QCOMPARE(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));

        using Delete = decltype(&DeletePwrScheme);
        FARPROC proc = GetProcAddress(lib, "DeletePwrScheme");
        QVERIFY(proc != nullptr);
        QVERIFY(reinterpret_cast<Delete>(reinterpret_cast<void (*)()>(proc)) == &DeletePwrScheme);
        QVERIFY(GetProcAddress(lib, "NoSuchFunction") == nullptr);
        QCOMPARE(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));

        sim::setExportMissing("DeletePwrScheme");
        QVERIFY(GetProcAddress(lib, "DeletePwrScheme") == nullptr);
        sim::setFailing("LoadLibraryW");
        QCOMPARE(LoadLibraryW(L"powrprof.dll"), nullptr);
        sim::reset();
        QVERIFY(GetProcAddress(lib, "DeletePwrScheme") != nullptr);
    }
};

QTEST_GUILESS_MAIN(TestPower)
#include "tst_Power.moc"
