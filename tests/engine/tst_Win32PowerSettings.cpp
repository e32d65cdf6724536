#include "engine/SettingsStore.h"
#include "engine/win32/Win32PowerSettings.h"
#include "skin/DialogSeam.h"
#include "winapi/Core.h"
#include "winapi/sim.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <new>
#include <vector>

using Schemes = std::vector<sim::PowerScheme>;
Q_DECLARE_METATYPE(Schemes)

namespace {

sim::PowerScheme scheme(UINT index, const std::wstring &name)
{
    return {index, name, L"", sim::makePowerPolicy(20, 60, 0)};
}

// Fields a setter must leave as the user's scheme had them, and the ones it sets.
QList<qint64> fields(const POWER_POLICY &p)
{
    const USER_POWER_POLICY &u = p.user;
    const MACHINE_POWER_POLICY &m = p.mach;
    return {u.Revision,
            u.IdleAc.Action,
            u.IdleAc.Flags,
            u.IdleAc.EventCode,
            u.IdleDc.Action,
            u.IdleDc.Flags,
            u.IdleDc.EventCode,
            u.IdleTimeoutAc,
            u.IdleTimeoutDc,
            u.IdleSensitivityAc,
            u.ThrottlePolicyDc,
            u.MaxSleepAc,
            u.Reserved[1],
            u.VideoTimeoutAc,
            u.VideoTimeoutDc,
            u.SpindownTimeoutAc,
            u.SpindownTimeoutDc,
            u.OptimizeForPowerDc,
            u.ForcedThrottleAc,
            m.Revision,
            m.MinSleepAc,
            m.DozeTimeoutDc,
            m.DozeS4TimeoutAc,
            m.MinThrottleDc,
            m.OverThrottledAc.Flags};
}

// A user's scheme whose every field differs from the defaults, so a lost field shows.
POWER_POLICY unusualPolicy()
{
    POWER_POLICY p = sim::makePowerPolicy(7, 11, 13);
    p.user.IdleDc.Action = PowerActionHibernate;
    p.user.IdleAc.Flags = 0x1234;
    p.user.IdleAc.EventCode = 7;
    p.user.IdleDc.Flags = 0x4321;
    p.user.IdleDc.EventCode = 9;
    p.user.VideoTimeoutDc = 17 * 60;
    p.user.SpindownTimeoutDc = 19 * 60;
    p.user.IdleTimeoutDc = 23 * 60;
    p.user.Reserved[1] = 5;
    p.user.ThrottlePolicyDc = 2;
    p.mach.DozeTimeoutDc = 31;
    p.mach.DozeS4TimeoutAc = 777;
    return p;
}

const sim::PowerScheme *find(const Schemes &schemes, UINT index)
{
    for (const auto &s : schemes) {
        if (s.index == index)
            return &s;
    }
    return nullptr;
}

std::vector<UINT> indexesNamed(const std::wstring &name)
{
    std::vector<UINT> out;
    for (const auto &s : sim::powerSchemes()) {
        if (s.name == name)
            out.push_back(s.index);
    }
    return out;
}

QList<QPair<UINT, QString>> schemeList()
{
    QList<QPair<UINT, QString>> out;
    for (const auto &s : sim::powerSchemes())
        out.append({s.index, QString::fromStdWString(s.name)});
    return out;
}

} // namespace

class TestWin32PowerSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        sim::enable();
        DialogSeam::reset();
        DialogSeam::setAnswer(1);
        // The user's scheme is remembered there from run to run.
        QSettings(QStringLiteral("Solvane 2.0"), QStringLiteral("Settings")).clear();
    }
    void cleanup()
    {
        DialogSeam::reset();
        sim::disable();
    }

    // The engine is built before main: nothing may touch the machine's state then.
    void constructionTouchesNothing()
    {
        const QString state = winapi_detail::stateFilePath();
        QVERIFY(!QFile::exists(state));
        {
            Win32PowerSettings power;
            QCOMPARE(power.getIdleSeconds(), 0);
            QVERIFY(!power.isIdleActionShutdown());
        }
        QVERIFY(!QFile::exists(state));
        Win32PowerSettings power;
        QVERIFY(power.init());
        QVERIFY(QFile::exists(state));
    }

    void ownSchemeIndex_data()
    {
        QTest::addColumn<Schemes>("schemes");
        QTest::addColumn<UINT>("expected");
        QTest::addColumn<int>("schemeCount");

        QTest::newRow("highest index 5") << Schemes() << UINT(6) << 7;
        QTest::newRow("left from a run at 7")
            << Schemes{scheme(0, L"Home/Office Desk"), scheme(3, L"Other"), scheme(7, L"Solvane")}
            << UINT(7) << 3;
        QTest::newRow("other letter case")
            << Schemes{scheme(0, L"Home/Office Desk"), scheme(4, L"SOLVANE"), scheme(7, L"solvane")}
            << UINT(8) << 4;
        QTest::newRow("longer name")
            << Schemes{scheme(0, L"Home/Office Desk"), scheme(5, L"Solvane2")} << UINT(6) << 3;
        QTest::newRow("last one wins")
            << Schemes{scheme(0, L"Home/Office Desk"), scheme(2, L"Solvane"), scheme(9, L"Solvane")}
            << UINT(9) << 3;
        QTest::newRow("unsigned comparison")
            << Schemes{scheme(0, L"Home/Office Desk"), scheme(0x80000000u, L"Big")}
            << UINT(0x80000001u) << 3;
    }

    void ownSchemeIndex()
    {
        QFETCH(Schemes, schemes);
        QFETCH(UINT, expected);
        QFETCH(int, schemeCount);
        if (!schemes.empty())
            sim::setPowerSchemes(schemes, 0);

        Win32PowerSettings power;
        QVERIFY(power.init());
        QVERIFY(power.apply());

        const Schemes after = sim::powerSchemes();
        QCOMPARE(int(after.size()), schemeCount);
        const sim::PowerScheme *own = find(after, expected);
        QVERIFY(own != nullptr);
        QCOMPARE(own->name, std::wstring(L"Solvane"));
        QCOMPARE(own->description, std::wstring(L"Solvane - Power Policy"));
        QCOMPARE(sim::activePowerScheme(), expected);
        // Activated with the global policy read at init.
        GLOBAL_POWER_POLICY global{};
        QVERIFY(ReadGlobalPwrPolicy(&global));
        QCOMPARE(sim::appliedGlobalPowerPolicy().mach.BroadcastCapacityResolution,
                 global.mach.BroadcastCapacityResolution);
        QCOMPARE(sim::appliedGlobalPowerPolicy().user.PowerButtonAc.Action,
                 global.user.PowerButtonAc.Action);
    }

    void timeouts_data()
    {
        QTest::addColumn<int>("setter");
        QTest::addColumn<int>("minutes");
        const char *names[] = {"disk", "monitor", "idle"};
        for (int setter = 0; setter < 3; ++setter) {
            for (int minutes : {0, 15, 240})
                QTest::addRow("%s %d", names[setter], minutes) << setter << minutes;
        }
    }

    void timeouts()
    {
        QFETCH(int, setter);
        QFETCH(int, minutes);
        const POWER_POLICY user = unusualPolicy();
        sim::setPowerSchemes({{0, L"Mine", L"", user}}, 0);

        Win32PowerSettings power;
        QVERIFY(power.init());
        POWER_POLICY expected = user;
        const ULONG seconds = ULONG(minutes) * 60;
        switch (setter) {
        case 0:
            power.setDiskTimeout(minutes);
            expected.user.SpindownTimeoutAc = expected.user.SpindownTimeoutDc = seconds;
            break;
        case 1:
            power.setMonitorTimeout(minutes);
            expected.user.VideoTimeoutAc = expected.user.VideoTimeoutDc = seconds;
            break;
        default:
            power.setIdleTimeout(minutes);
            expected.user.IdleTimeoutAc = expected.user.IdleTimeoutDc = seconds;
            break;
        }
        QVERIFY(power.apply());
        const Schemes after = sim::powerSchemes();
        const sim::PowerScheme *own = find(after, 1);
        QVERIFY(own != nullptr);
        QCOMPARE(fields(own->policy), fields(expected));
        QCOMPARE(fields(sim::appliedPowerPolicy()), fields(expected));
        // The user's scheme itself is untouched.
        QCOMPARE(fields(find(sim::powerSchemes(), 0)->policy), fields(user));
    }

    void idleAction_data()
    {
        QTest::addColumn<int>("userAc");
        QTest::addColumn<int>("userDc");
        QTest::addColumn<bool>("shutdownAllowed");
        QTest::addColumn<bool>("hibernateAllowed");
        QTest::addColumn<QString>("calls");
        QTest::addColumn<int>("expected"); // -1: the user's actions stay
        QTest::addColumn<bool>("isShutdown");

        const int sleep = PowerActionSleep, hibernate = PowerActionHibernate,
                  shutdown = PowerActionShutdown;
        QTest::newRow("copied, AC shutdown")
            << shutdown << sleep << true << true << "" << -1 << true;
        QTest::newRow("copied, only DC shutdown")
            << sleep << shutdown << true << true << "" << -1 << false;
        QTest::newRow("shutdown allowed")
            << sleep << sleep << true << true << "shutdown" << shutdown << true;
        QTest::newRow("shutdown refused")
            << shutdown << shutdown << false << true << "shutdown" << sleep << false;
        QTest::newRow("hibernate allowed")
            << shutdown << sleep << true << true << "hibernate" << hibernate << false;
        QTest::newRow("hibernate refused")
            << sleep << sleep << true << false << "hibernate" << sleep << false;
        QTest::newRow("shutdown, then hibernate")
            << sleep << sleep << true << true << "shutdown,hibernate" << hibernate << false;
    }

    void idleAction()
    {
        QFETCH(int, userAc);
        QFETCH(int, userDc);
        QFETCH(bool, shutdownAllowed);
        QFETCH(bool, hibernateAllowed);
        QFETCH(QString, calls);
        QFETCH(int, expected);
        QFETCH(bool, isShutdown);
        POWER_POLICY user = unusualPolicy();
        user.user.IdleAc.Action = POWER_ACTION(userAc);
        user.user.IdleDc.Action = POWER_ACTION(userDc);
        sim::setPowerSchemes({{0, L"Mine", L"", user}}, 0);
        sim::setPwrShutdownAllowed(shutdownAllowed);
        sim::setPwrHibernateAllowed(hibernateAllowed);

        Win32PowerSettings power;
        QVERIFY(power.init());
        for (const QString &call : calls.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (call == QLatin1String("shutdown"))
                power.setShutdownAction();
            else
                power.setHibernateAction();
        }
        QCOMPARE(power.isIdleActionShutdown(), isShutdown);
        QVERIFY(power.apply());
        const POWER_POLICY written = find(sim::powerSchemes(), 1)->policy;
        QCOMPARE(int(written.user.IdleAc.Action), expected < 0 ? userAc : expected);
        QCOMPARE(int(written.user.IdleDc.Action), expected < 0 ? userDc : expected);
        QCOMPARE(written.user.IdleAc.Flags, user.user.IdleAc.Flags);
        QCOMPARE(written.user.IdleDc.EventCode, user.user.IdleDc.EventCode);
    }

    void idleSeconds_data()
    {
        QTest::addColumn<DWORD>("tick");
        QTest::addColumn<DWORD>("lastInput");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("expected");
        QTest::newRow("just now") << DWORD(5000) << DWORD(5000) << false << 0;
        QTest::newRow("a minute") << DWORD(3600000) << DWORD(3540000) << false << 60;
        QTest::newRow("truncated") << DWORD(3600999) << DWORD(3540000) << false << 60;
        QTest::newRow("wrapped") << DWORD(1500) << DWORD(0xFFFFFC18) << false << 2;
        QTest::newRow("wrapped, an hour")
            << DWORD(1800000) << DWORD(0xFFFFFFFFu - 1800000u + 1u) << false << 3600;
        QTest::newRow("an hour") << DWORD(7200000) << DWORD(3600000) << false << 3600;
        QTest::newRow("wrapped, 10 s") << DWORD(5000) << DWORD(4294962296u) << false << 10;
        QTest::newRow("just under 2^31 ms") << DWORD(0x7FFFFFFFu) << DWORD(0) << false << 2147483;
        // Input stamped by SendInput can lie ahead of the tick count: that is input now.
        QTest::newRow("16 ms ahead") << DWORD(3600000) << DWORD(3600016) << false << 0;
        QTest::newRow("2^31 ms ahead")
            << DWORD(3600000) << DWORD(3600000u + 0x80000000u) << false << 0;
        QTest::newRow("ahead, across the wrap") << DWORD(0xFFFFFFF0u) << DWORD(0x10) << false << 0;
        QTest::newRow("input fails") << DWORD(3600000) << DWORD(0) << true << 0;
    }

    void idleSeconds()
    {
        QFETCH(DWORD, tick);
        QFETCH(DWORD, lastInput);
        QFETCH(bool, fails);
        QFETCH(int, expected);
        sim::setTickCount(tick);
        sim::setLastInputTime(lastInput);
        sim::setFailing("GetLastInputInfo", fails);
        Win32PowerSettings power;
        QCOMPARE(power.getIdleSeconds(), expected);
    }

    void applyWithoutWritePermission()
    {
        Win32PowerSettings power;
        QVERIFY(power.init());
        const auto before = schemeList();
        sim::setCanUserWritePwrScheme(false);
        QVERIFY(!power.isIdleActionShutdown());
        QVERIFY(!sim::isPrivilegeEnabled(L"SeShutdownPrivilege"));

        QVERIFY(!power.apply());
        QCOMPARE(schemeList(), before);
        QCOMPARE(sim::activePowerScheme(), UINT(0));
        QVERIFY(sim::isPrivilegeEnabled(L"SeShutdownPrivilege"));
        QVERIFY(DialogSeam::shownMessages().isEmpty());
        QCOMPARE(sim::openTokenCount(), 0);
    }

    void privilegeMessages_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("not NT") << "not NT" << QStringList{"Error: System is not NT based"}
                                << false;
        QTest::newRow("lookup fails")
            << "LookupPrivilegeValueW" << QStringList{"LookupPrivilegeValue error: 5\n"} << false;
        QTest::newRow("token not opened")
            << "OpenProcessToken" << QStringList{"OpenProcessToken error: 5\n"} << false;
        QTest::newRow("adjust fails")
            << "AdjustTokenPrivileges" << QStringList{"AdjustTokenPrivileges error: 5\n"} << false;
        QTest::newRow("not held: no message") << "not held" << QStringList() << false;
    }

    void privilegeMessages()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, messages);
        QFETCH(bool, enabled);
        if (fault == QLatin1String("not NT"))
            sim::setPlatformId(VER_PLATFORM_WIN32_WINDOWS);
        else if (fault == QLatin1String("not held"))
            sim::setPrivilegeHeld(L"SeShutdownPrivilege", false);
        else
            sim::setFailing(qPrintable(fault));
        sim::setCanUserWritePwrScheme(false);

        Win32PowerSettings power;
        QVERIFY(power.init());
        QVERIFY(!power.apply());
        QCOMPARE(DialogSeam::shownMessages(), messages);
        QCOMPARE(sim::isPrivilegeEnabled(L"SeShutdownPrivilege"), enabled);
        QCOMPARE(sim::openTokenCount(), 0);
    }

    void restoreBringsTheUserSchemeBack()
    {
        sim::setPowerSchemes({scheme(0, L"Home/Office Desk"), {3, L"Mine", L"", unusualPolicy()}},
                             3);
        Win32PowerSettings power;
        QVERIFY(power.init());
        power.setMonitorTimeout(1);
        QVERIFY(power.apply());
        QCOMPARE(sim::activePowerScheme(), UINT(4));

        QVERIFY(power.restore());
        QCOMPARE(sim::activePowerScheme(), UINT(3));
        QCOMPARE(fields(sim::appliedPowerPolicy()), fields(unusualPolicy()));
        QVERIFY(indexesNamed(L"Solvane").empty());
    }

    void failedReactivationKeepsOwnScheme_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<UINT>("active");
        QTest::newRow("reactivation fails") << "SetActivePwrScheme" << UINT(6);
        QTest::newRow("deletion fails") << "DeletePwrScheme" << UINT(0);
    }

    void failedReactivationKeepsOwnScheme()
    {
        QFETCH(QString, failing);
        QFETCH(UINT, active);
        Win32PowerSettings power;
        QVERIFY(power.init());
        QVERIFY(power.apply());
        sim::setFailing(qPrintable(failing));
        QVERIFY(!power.restore());
        QCOMPARE(indexesNamed(L"Solvane"), std::vector<UINT>{6});
        QCOMPARE(sim::activePowerScheme(), active);
    }

    void destructorRestores_data()
    {
        QTest::addColumn<bool>("restoredBefore");
        QTest::addColumn<bool>("reactivationFails");
        QTest::newRow("exit without restore") << false << false;
        QTest::newRow("after restore") << true << false;
        QTest::newRow("reactivation fails") << false << true;
    }

    void destructorRestores()
    {
        QFETCH(bool, restoredBefore);
        QFETCH(bool, reactivationFails);
        {
            Win32PowerSettings power;
            QVERIFY(power.init());
            QVERIFY(power.apply());
            if (restoredBefore) {
                QVERIFY(power.restore());
                // Someone else's scheme active meanwhile: the destructor restores again.
                QVERIFY(SetActivePwrScheme(2, nullptr, nullptr));
            }
            sim::setFailing("SetActivePwrScheme", reactivationFails);
        }
        sim::clearFailures();
        QCOMPARE(sim::activePowerScheme(), reactivationFails ? UINT(6) : UINT(0));
        QCOMPARE(indexesNamed(L"Solvane").size(), std::size_t(reactivationFails ? 1 : 0));
    }

    void uninitialisedChangesNothing_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("enumeration") << "EnumPwrSchemes";
        QTest::newRow("active scheme") << "GetActivePwrScheme";
        QTest::newRow("scheme") << "ReadPwrScheme";
        QTest::newRow("global policy") << "ReadGlobalPwrPolicy";
    }

    void uninitialisedChangesNothing()
    {
        QFETCH(QString, failing);
        // Index 0 is not active, so a delete of the unknown own index would succeed.
        sim::setPowerSchemes({scheme(0, L"Home/Office Desk"), scheme(3, L"Mine")}, 3);
        const auto before = schemeList();
        // Refused writing would request the privilege: shows whether apply called Windows.
        sim::setCanUserWritePwrScheme(false);
        {
            Win32PowerSettings power;
            sim::setFailing(qPrintable(failing));
            QVERIFY(!power.init());
            sim::clearFailures();
            QVERIFY(!power.apply());
            QVERIFY(!power.deleteScheme());
            QVERIFY(!power.restore());
            QVERIFY(!sim::isPrivilegeEnabled(L"SeShutdownPrivilege"));
        }
        QCOMPARE(schemeList(), before);
        QCOMPARE(sim::activePowerScheme(), UINT(3));
    }

    void initAgainAfterFailure()
    {
        Win32PowerSettings power;
        sim::setFailing("ReadGlobalPwrPolicy");
        QVERIFY(!power.init());
        sim::clearFailures();
        QVERIFY(power.init());
        QVERIFY(power.apply());
        QCOMPARE(indexesNamed(L"Solvane"), std::vector<UINT>{6});
    }

    void laterRunFindsTheSchemeOfAKilledRun()
    {
        // A run killed after applying: its object is never destroyed.
        alignas(Win32PowerSettings) unsigned char storage[sizeof(Win32PowerSettings)];
        auto *killed = new (storage) Win32PowerSettings;
        QVERIFY(killed->init());
        QVERIFY(killed->apply());
        QCOMPARE(indexesNamed(L"Solvane"), std::vector<UINT>{6});

        Win32PowerSettings next;
        QVERIFY(next.init());
        QVERIFY(next.apply());
        QCOMPARE(indexesNamed(L"Solvane"), std::vector<UINT>{6});
        QCOMPARE(sim::powerSchemes().size(), std::size_t(7));
    }

    void userSchemeWhenOwnLeftActive_data()
    {
        QTest::addColumn<Schemes>("schemes");
        QTest::addColumn<UINT>("active");
        QTest::addColumn<int>("remembered"); // -1: none
        QTest::addColumn<UINT>("own");
        QTest::addColumn<UINT>("user");

        const Schemes usual{scheme(0, L"Home/Office Desk"), scheme(2, L"Mine"), scheme(3, L"Other"),
                            scheme(7, L"Solvane")};
        QTest::newRow("the remembered one") << usual << UINT(7) << 3 << UINT(7) << UINT(3);
        QTest::newRow("remembered: the leftover itself")
            << usual << UINT(7) << 7 << UINT(7) << UINT(0);
        QTest::newRow("remembered: gone") << usual << UINT(7) << 5 << UINT(7) << UINT(0);
        QTest::newRow("none: the lowest not named so")
            << Schemes{scheme(1, L"Solvane"), scheme(4, L"SOLVANE"), scheme(5, L"Mine"),
                       scheme(7, L"Solvane")}
            << UINT(7) << -1 << UINT(7) << UINT(4);
        QTest::newRow("remembered: another named so")
            << Schemes{scheme(1, L"Solvane"), scheme(4, L"Mine"), scheme(7, L"Solvane")} << UINT(7)
            << 1 << UINT(7) << UINT(4);
        QTest::newRow("only the leftover: it stays the user's")
            << Schemes{scheme(5, L"Solvane")} << UINT(5) << -1 << UINT(5) << UINT(5);
        QTest::newRow("the user's active: it counts, and is remembered")
            << usual << UINT(2) << 3 << UINT(7) << UINT(2);
    }

    void userSchemeWhenOwnLeftActive()
    {
        QFETCH(Schemes, schemes);
        QFETCH(UINT, active);
        QFETCH(int, remembered);
        QFETCH(UINT, own);
        QFETCH(UINT, user);
        // Each with a monitor time of its own, so a copied policy shows whose it is.
        for (auto &s : schemes)
            s.policy = sim::makePowerPolicy(10 + s.index, 60, 0);
        sim::setPowerSchemes(schemes, active);
        if (remembered >= 0)
            QVERIFY(SettingsStore().setUserScheme(quint32(remembered)));
        const POWER_POLICY userPolicy = find(schemes, user)->policy;

        Win32PowerSettings power;
        QVERIFY(power.init());
        QVERIFY(power.apply());
        QCOMPARE(sim::activePowerScheme(), own);
        QCOMPARE(fields(find(sim::powerSchemes(), own)->policy), fields(userPolicy));

        // Deleting fails only where the user's scheme is the own one.
        QCOMPARE(power.restore(), user != own);
        QCOMPARE(sim::activePowerScheme(), user);
        QCOMPARE(fields(sim::appliedPowerPolicy()), fields(userPolicy));
        QCOMPARE(find(sim::powerSchemes(), own) != nullptr, user == own);
        // Rewritten only by a run that began on a scheme of the user's.
        const int expected = active == own ? remembered : int(active);
        const std::optional<quint32> record = SettingsStore().userScheme();
        QCOMPARE(record.has_value(), expected >= 0);
        if (record)
            QCOMPARE(int(*record), expected);
    }

    void usableThroughTheService()
    {
        Win32PowerSettings concrete;
        PowerSettings &power = concrete;
        QVERIFY(power.init());
        power.setIdleTimeout(60);
        power.setShutdownAction();
        QVERIFY(power.apply());
        QCOMPARE(sim::appliedPowerPolicy().user.IdleTimeoutAc, ULONG(3600));
        QVERIFY(power.isIdleActionShutdown());
        QVERIFY(power.restore());
    }
};

QTEST_MAIN(TestWin32PowerSettings)
#include "tst_Win32PowerSettings.moc"
