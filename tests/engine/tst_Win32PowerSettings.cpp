/*
 * Tests the Windows power-settings engine against a simulated power-scheme API. Each test builds a
 * Win32PowerSettings and drives it in the order init, setters, apply, then restore or the
 * destructor. It then inspects the simulated machine: its schemes and their order, the active
 * scheme, the values in force, the shutdown privilege, open tokens and held LocalAlloc blocks. The
 * slots init and cleanup reset the simulation, the dialog seam and the stored user scheme around
 * every test, so no test sees another's state. The program's copy is always the scheme named
 * exactly "Solvane", and a copy found at init is treated as left by an earlier run.
 */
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
// Monitor, disk, standby and hibernate, each AC then DC, in seconds.
using Times = QList<DWORD>;
// Lets addColumn and QFETCH carry whole lists of simulated schemes as test data.
Q_DECLARE_METATYPE(Schemes)

namespace {

// Short names for the Windows built-in scheme ids; balanced is the active scheme whenever a test
// sets no schemes of its own.
const GUID balanced = GUID_TYPICAL_POWER_SAVINGS;
const GUID highPerformance = GUID_MIN_POWER_SAVINGS;
// Fixed ids for made-up schemes; leftover plays the copy an earlier run left behind, and later is
// a second scheme with the same name.
const GUID mine = sim::guid("5d2e3c10-7a61-4b0e-9f43-2c8d1e6b7a90");
const GUID other = sim::guid("0a9b8c7d-6e5f-4a3b-8c2d-1e0f9a8b7c6d");
const GUID leftover = sim::guid("9e1f2a3b-4c5d-4e6f-8a7b-9c0d1e2f3a4b");
const GUID later = sim::guid("c3d4e5f6-a7b8-4c9d-8e0f-1a2b3c4d5e6f");
// The maximum processor state: a setting the program never writes, which shows whose copy a
// scheme is.
const GUID processorSubgroup = sim::guid("54533251-82be-4824-96c1-47b60b740d00");
// Only leftoverMadeAfresh reads this setting, to tell which scheme a copy was made from.
const GUID processorMaximum = sim::guid("bc5038f7-23e0-4960-96da-33abaf5935ec");

// Subgroup and setting pairs in the order of Times: pair i fills Times[2i] (AC) and Times[2i+1]
// (DC), so standby, pair 2, lands in slots 4 and 5. timesOf and appliedTimes both walk this table,
// so their lists line up.
const GUID *const settingIds[][2] = {
    {&GUID_VIDEO_SUBGROUP, &GUID_VIDEO_POWERDOWN_TIMEOUT},
    {&GUID_DISK_SUBGROUP, &GUID_DISK_POWERDOWN_TIMEOUT},
    {&GUID_SLEEP_SUBGROUP, &GUID_STANDBY_TIMEOUT},
    {&GUID_SLEEP_SUBGROUP, &GUID_HIBERNATE_TIMEOUT},
};

// A plain scheme; every scheme made here has the same values, so tests that must tell copies apart
// change settings[0] afterwards.
sim::PowerScheme scheme(const GUID &guid, const std::u16string &name)
{
    return sim::makePowerScheme(guid, name, 1200, 3600, 1800, 0);
}

// A user's scheme whose AC and DC values all differ, with one setting the program never writes.
sim::PowerScheme unusualScheme(const GUID &guid)
{
    // The four timed values are the `user` list of times_data; the fifth setting, under the sleep
    // subgroup with id other, is 7 AC and 9 DC, and times() reads it back from the copy.
    sim::PowerScheme s{guid,
                       u"Mine",
                       u"My own plan",
                       {{GUID_VIDEO_SUBGROUP, GUID_VIDEO_POWERDOWN_TIMEOUT, 420, 1020},
                        {GUID_DISK_SUBGROUP, GUID_DISK_POWERDOWN_TIMEOUT, 660, 1140},
                        {GUID_SLEEP_SUBGROUP, GUID_STANDBY_TIMEOUT, 780, 1380},
                        {GUID_SLEEP_SUBGROUP, GUID_HIBERNATE_TIMEOUT, 3000, 4000},
                        {GUID_SLEEP_SUBGROUP, other, 7, 9}}};
    return s;
}

// The four values of a scheme as the power-scheme functions read them back.
Times timesOf(const GUID &scheme)
{
    Times out;
    for (const auto &id : settingIds) {
        // The starting values never reach the result: any failed read returns an empty list, so a
        // comparison with expected values fails instead of matching stale numbers.
        DWORD ac = 0xdead, dc = 0xdead;
        if (PowerReadACValueIndex(nullptr, &scheme, id[0], id[1], &ac) != ERROR_SUCCESS ||
            PowerReadDCValueIndex(nullptr, &scheme, id[0], id[1], &dc) != ERROR_SUCCESS)
            return {};
        // Two entries per pair, giving eight in all.
        out << ac << dc;
    }
    return out;
}

// The values the simulation reports as in force; the call with true gives the DC value, which
// keeps the AC-then-DC order of timesOf.
Times appliedTimes()
{
    Times out;
    for (const auto &id : settingIds)
        out << sim::appliedPowerValue(*id[0], *id[1])
            << sim::appliedPowerValue(*id[0], *id[1], true);
    return out;
}

// Exact, case-sensitive comparison, in enumeration order; tests use it to count the program's
// copies.
std::vector<GUID> schemesNamed(const std::u16string &name)
{
    std::vector<GUID> out;
    for (const auto &s : sim::powerSchemes()) {
        if (s.name == name)
            out.push_back(s.guid);
    }
    return out;
}

// Returns a pointer into the given list, valid only while that list lives, or null when no scheme
// has the id.
const sim::PowerScheme *find(const Schemes &schemes, const GUID &guid)
{
    for (const auto &s : schemes) {
        if (s.guid == guid)
            return &s;
    }
    return nullptr;
}

// The whole machine as text: names, descriptions, values and the order.
QString machine()
{
    QString out;
    for (const auto &s : sim::powerSchemes()) {
        out += QString::fromStdString(powermodel::toText(s.guid)) + QLatin1Char(' ') +
               QString::fromStdU16String(s.name) + QLatin1Char('/') +
               QString::fromStdU16String(s.description);
        for (const auto &v : s.settings)
            out += QStringLiteral(" %1:%2").arg(v.ac).arg(v.dc);
        out += QLatin1Char('\n');
    }
    return out;
}

// Text form of an id for data rows; sim::guid(qPrintable(...)) turns it back into a GUID.
QString name(const GUID &guid)
{
    return QString::fromStdString(powermodel::toText(guid));
}

} // namespace

namespace QTest {
// Lets QCOMPARE print GUIDs on failure; QTest frees the returned string with delete[], hence
// qstrdup.
template <> char *toString(const GUID &guid)
{
    return qstrdup(powermodel::toText(guid).c_str());
}
} // namespace QTest

class TestWin32PowerSettings : public QObject
{
    Q_OBJECT

private slots:
    // Set once before any test, so every path taken from QStandardPaths points at test locations.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        // Every test starts from the simulation's default machine, where balanced is active.
        sim::enable();
        DialogSeam::reset();
        DialogSeam::setAnswer(1);
        // The user's scheme is remembered there from run to run.
        QSettings(QStringLiteral("Solvane 2.0"), QStringLiteral("Settings")).clear();
    }
    // Undoes init, so the next test's init starts from nothing.
    void cleanup()
    {
        DialogSeam::reset();
        sim::disable();
    }

    // The engine is built before main: nothing may touch the machine's state then.
    void constructionTouchesNothing()
    {
        // The state file must not exist before, nor after a construct-and-destroy pair with idle
        // queries, and must exist once init has run.
        const QString state = winapi_detail::stateFilePath();
        QVERIFY(!QFile::exists(state));
        {
            Win32PowerSettings power;
            // getIdleSeconds and isIdleActionShutdown work on an object that init never saw.
            QCOMPARE(power.getIdleSeconds(), 0);
            QVERIFY(!power.isIdleActionShutdown());
        }
        QVERIFY(!QFile::exists(state));
        Win32PowerSettings power;
        QVERIFY(power.init());
        QVERIFY(QFile::exists(state));
    }

    void ownScheme_data()
    {
        QTest::addColumn<Schemes>("schemes");  // empty: a fresh Windows 10
        QTest::addColumn<QString>("replaced"); // the leftover deleted; empty: none
        QTest::addColumn<bool>("namesUnreadable");

        // No schemes given: the default machine, with nothing named "Solvane", so no scheme is
        // deleted.
        QTest::newRow("a copy of the user's") << Schemes() << QString() << false;
        // Exactly "Solvane" marks a leftover; it is deleted and the copy takes its place, so the
        // count stays the same.
        QTest::newRow("left from a run")
            << Schemes{scheme(balanced, u"Balanced"), scheme(other, u"Other"),
                       scheme(leftover, u"Solvane")}
            << name(leftover) << false;
        // Neither spelling matches, so matching is case-sensitive and both schemes stay.
        QTest::newRow("other letter case")
            << Schemes{scheme(balanced, u"Balanced"), scheme(other, u"SOLVANE"),
                       scheme(leftover, u"solvane")}
            << QString() << false;
        // A name that only begins with "Solvane" does not count.
        QTest::newRow("longer name")
            << Schemes{scheme(balanced, u"Balanced"), scheme(other, u"Solvane2")} << QString()
            << false;
        // With two exact matches, only the later one in enumeration order is replaced; leftover
        // stays, and the count is unchanged.
        QTest::newRow("last one wins")
            << Schemes{scheme(balanced, u"Balanced"), scheme(leftover, u"Solvane"),
                       scheme(later, u"Solvane")}
            << name(later) << false;
        // A name that cannot be read is no "Solvane": the leftover is not found, init goes on.
        QTest::newRow("names unreadable")
            << Schemes{scheme(balanced, u"Balanced"), scheme(leftover, u"Solvane")} << QString()
            << true;
    }

    // The schemes of each row, with balanced active, or the default machine when the list is
    // empty.
    void ownScheme()
    {
        QFETCH(Schemes, schemes);
        QFETCH(QString, replaced);
        QFETCH(bool, namesUnreadable);
        if (!schemes.empty())
            sim::setPowerSchemes(schemes, balanced);
        const Schemes before = sim::powerSchemes();

        Win32PowerSettings power;
        // The failure is set after construction and cleared before apply, so only init meets it.
        sim::setFailing("PowerReadFriendlyName", namesUnreadable);
        QVERIFY(power.init());
        sim::clearFailures();
        QVERIFY(power.apply());

        // A leftover gives way to a fresh copy: always a copy of this run's user's scheme.
        const Schemes after = sim::powerSchemes();
        // For example, "left from a run" has three schemes before and three after, while "other
        // letter case" goes from three to four.
        QCOMPARE(after.size(), before.size() + (replaced.isEmpty() ? 1 : 0));
        if (!replaced.isEmpty())
            QVERIFY(find(after, sim::guid(qPrintable(replaced))) == nullptr);
        const GUID own = sim::activePowerScheme();
        // The active scheme after apply is new: it has an id none of the earlier schemes had.
        QVERIFY(find(before, own) == nullptr);
        // The copy goes last, named and described, with every setting of the user's.
        const sim::PowerScheme &copy = after.back();
        QCOMPARE(copy.guid, own);
        QCOMPARE(copy.name, std::u16string(u"Solvane"));
        QCOMPARE(copy.description, std::u16string(u"Solvane - Power Policy"));
        // balanced was the active scheme at init, so the copy must carry as many settings as it
        // does.
        QCOMPARE(copy.settings.size(), find(before, balanced)->settings.size());
        QCOMPARE(appliedTimes(), timesOf(own));
    }

    void times_data()
    {
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("shutdownAllowed");
        QTest::addColumn<bool>("hibernateAllowed");
        QTest::addColumn<Times>("expected");
        QTest::addColumn<bool>("isShutdown");

        // The values of unusualScheme, in Times order.
        const Times user{420, 1020, 660, 1140, 780, 1380, 3000, 4000};
        // Puts one value in both AC and DC of setting index setting; with(1, 14400) sets slots 2
        // and 3, the disk time for 240 minutes.
        auto with = [&](int setting, DWORD seconds) {
            Times t = user;
            t[2 * setting] = t[2 * setting + 1] = seconds;
            return t;
        };
        // Replaces only the standby and hibernate slots 4 to 7, leaving monitor and disk as the
        // user's.
        auto pcOff = [&](DWORD standbyAc, DWORD standbyDc, DWORD hibernateAc, DWORD hibernateDc) {
            Times t = user;
            t[4] = standbyAc;
            t[5] = standbyDc;
            t[6] = hibernateAc;
            t[7] = hibernateDc;
            return t;
        };
        // No setter called: the copy carries the user's values unchanged.
        QTest::newRow("nothing set: the user's") << QStringList() << true << true << user << false;
        // Minutes become seconds, 15 giving 900; 0 stays 0.
        QTest::newRow("monitor never")
            << QStringList{"monitor 0"} << true << true << with(0, 0) << false;
        QTest::newRow("monitor 15")
            << QStringList{"monitor 15"} << true << true << with(0, 900) << false;
        QTest::newRow("disk 240") << QStringList{"disk 240"} << true << true << with(1, 14400)
                                  << false;
        QTest::newRow("disk never") << QStringList{"disk 0"} << true << true << with(1, 0) << false;
        QTest::newRow("disk 15") << QStringList{"disk 15"} << true << true << with(1, 900) << false;
        QTest::newRow("monitor 240")
            << QStringList{"monitor 240"} << true << true << with(0, 14400) << false;
        // Sleep keeps the user's hibernate time: a sleeping laptop still hibernates before its
        // battery runs down.
        QTest::newRow("PC off, sleep")
            << QStringList{"idle 30"} << true << true << pcOff(1800, 1800, 3000, 4000) << false;
        // PC-off time 0 gives standby 0 on both AC and DC, while hibernate keeps the user's times.
        QTest::newRow("PC off never")
            << QStringList{"idle 0"} << true << true << pcOff(0, 0, 3000, 4000) << false;
        QTest::newRow("PC off 15, sleep")
            << QStringList{"idle 15"} << true << true << pcOff(900, 900, 3000, 4000) << false;
        QTest::newRow("PC off 240, sleep")
            << QStringList{"idle 240"} << true << true << pcOff(14400, 14400, 3000, 4000) << false;
        // Shutdown allowed: standby and hibernate both 0, and the object reports shutdown as its
        // action.
        QTest::newRow("shutdown: neither sleep nor hibernate")
            << QStringList{"idle 30", "shutdown"} << true << true << pcOff(0, 0, 0, 0) << true;
        // Shutdown not allowed by the simulation: the result equals "idle 30" alone, sleep at 1800
        // with the user's hibernate.
        QTest::newRow("shutdown refused: sleep") << QStringList{"idle 30", "shutdown"} << false
                                                 << true << pcOff(1800, 1800, 3000, 4000) << false;
        // Sleep and hibernate both at the PC-off time: the PC is off then, whether Windows
        // counts "hibernate after" from sleep or from the last input.
        QTest::newRow("hibernate") << QStringList{"idle 30", "hibernate"} << true << true
                                   << pcOff(1800, 1800, 1800, 1800) << false;
        // The action set before the time still holds: hibernate with PC-off time 0 gives all four
        // zero.
        QTest::newRow("hibernate, PC off never")
            << QStringList{"hibernate", "idle 0"} << true << true << pcOff(0, 0, 0, 0) << false;
        // Hibernate not allowed: the same values as plain sleep.
        QTest::newRow("hibernate refused: sleep")
            << QStringList{"hibernate", "idle 30"} << true << false << pcOff(1800, 1800, 3000, 4000)
            << false;
        // A refused shutdown falls back to sleep, not to the hibernate asked for before it.
        QTest::newRow("hibernate, then shutdown refused: the user's hibernate again")
            << QStringList{"idle 30", "hibernate", "shutdown"} << false << true
            << pcOff(1800, 1800, 3000, 4000) << false;
        // The last action wins: hibernate at 60 minutes puts 3600 in all four slots.
        QTest::newRow("shutdown, then hibernate")
            << QStringList{"shutdown", "idle 60", "hibernate"} << true << true
            << pcOff(3600, 3600, 3600, 3600) << false;
        // The last action wins here too: shutdown, with every slot 0.
        QTest::newRow("hibernate, then shutdown") << QStringList{"hibernate", "idle 60", "shutdown"}
                                                  << true << true << pcOff(0, 0, 0, 0) << true;
        // Before a time is set, the user's standby times are the PC-off time.
        QTest::newRow("hibernate before a time")
            << QStringList{"hibernate"} << true << true << pcOff(780, 1380, 780, 1380) << false;
    }

    void times()
    {
        QFETCH(QStringList, calls);
        QFETCH(bool, shutdownAllowed);
        QFETCH(bool, hibernateAllowed);
        QFETCH(Times, expected);
        QFETCH(bool, isShutdown);
        // unusualScheme active, so every value checked below is distinct and shows which setting
        // it came from.
        sim::setPowerSchemes({scheme(balanced, u"Balanced"), unusualScheme(mine)}, mine);
        sim::setPwrShutdownAllowed(shutdownAllowed);
        sim::setPwrHibernateAllowed(hibernateAllowed);
        const QString before = machine();

        Win32PowerSettings power;
        QVERIFY(power.init());
        for (const QString &call : calls) {
            // Each call is an action word and an optional number of minutes; value(1) is empty for
            // single words, giving 0, which the shutdown and hibernate branches ignore.
            const QStringList words = call.split(QLatin1Char(' '));
            const int minutes = words.value(1).toInt();
            // Any word other than the four checked here counts as hibernate.
            if (words[0] == QLatin1String("monitor"))
                power.setMonitorTimeout(minutes);
            else if (words[0] == QLatin1String("disk"))
                power.setDiskTimeout(minutes);
            else if (words[0] == QLatin1String("idle"))
                power.setIdleTimeout(minutes);
            else if (words[0] == QLatin1String("shutdown"))
                power.setShutdownAction();
            else
                power.setHibernateAction();
        }
        // Checked before apply: the answer comes from the setters alone.
        QCOMPARE(power.isIdleActionShutdown(), isShutdown);
        QVERIFY(power.apply());
        const GUID own = sim::activePowerScheme();
        // apply activates a copy, never the user's own scheme.
        QVERIFY(own != mine);
        QCOMPARE(timesOf(own), expected);
        QCOMPARE(appliedTimes(), expected);
        // The setting the program does not write is the user's.
        DWORD untouched = 0;
        QCOMPARE(PowerReadDCValueIndex(nullptr, &own, &GUID_SLEEP_SUBGROUP, &other, &untouched),
                 DWORD(ERROR_SUCCESS));
        QCOMPARE(untouched, DWORD(9));

        // The user's scheme is never written, and the run leaves the machine as it found it.
        QCOMPARE(timesOf(mine), (Times{420, 1020, 660, 1140, 780, 1380, 3000, 4000}));
        // restore leaves the machine text exactly as before, so the copy is deleted and nothing
        // else has changed.
        QVERIFY(power.restore());
        QCOMPARE(machine(), before);
        QCOMPARE(sim::activePowerScheme(), mine);
    }

    // The idle time that decides the PC-off action: never more than the user was really away.
    void idleSeconds_data()
    {
        QTest::addColumn<DWORD>("tick");
        QTest::addColumn<DWORD>("lastInput");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("expected");
        // The result is tick minus last input in milliseconds, divided by 1000 and truncated.
        QTest::newRow("just now") << DWORD(5000) << DWORD(5000) << false << 0;
        QTest::newRow("a minute") << DWORD(3600000) << DWORD(3540000) << false << 60;
        // 60999 ms gives 60.
        QTest::newRow("truncated") << DWORD(3600999) << DWORD(3540000) << false << 60;
        // The subtraction wraps: 0xFFFFFC18 is 2^32 - 1000, so 1500 - lastInput is 2500 ms, giving
        // 2.
        QTest::newRow("wrapped") << DWORD(1500) << DWORD(0xFFFFFC18) << false << 2;
        // lastInput is 2^32 - 1800000, so the difference is 3600000 ms, giving 3600.
        QTest::newRow("wrapped, an hour")
            << DWORD(1800000) << DWORD(0xFFFFFFFFu - 1800000u + 1u) << false << 3600;
        QTest::newRow("an hour") << DWORD(7200000) << DWORD(3600000) << false << 3600;
        // 4294962296 is 2^32 - 5000: 10000 ms, giving 10.
        QTest::newRow("wrapped, 10 s") << DWORD(5000) << DWORD(4294962296u) << false << 10;
        // 0x7FFFFFFF ms, the largest difference still counted as elapsed, gives 2147483.
        QTest::newRow("just under 2^31 ms") << DWORD(0x7FFFFFFFu) << DWORD(0) << false << 2147483;
        // Input stamped by SendInput can lie ahead of the tick count: that is input now.
        QTest::newRow("16 ms ahead") << DWORD(3600000) << DWORD(3600016) << false << 0;
        // A wrapped difference of exactly 2^31 is taken as input ahead of the tick, giving 0.
        QTest::newRow("2^31 ms ahead")
            << DWORD(3600000) << DWORD(3600000u + 0x80000000u) << false << 0;
        // The last input is 0x20 ms past the tick across the wrap, which also gives 0.
        QTest::newRow("ahead, across the wrap") << DWORD(0xFFFFFFF0u) << DWORD(0x10) << false << 0;
        // A failure must never make the PC look idle.
        QTest::newRow("input fails") << DWORD(3600000) << DWORD(0) << true << 0;
    }

    // No init: the idle query reads only the simulated tick and last-input time.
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

    // Every GUID the power-scheme functions hand out goes back to LocalFree.
    void noAllocationLeft_data()
    {
        QTest::addColumn<bool>("leftByAKilledRun");
        QTest::newRow("a fresh machine") << false;
        // The leftover is active at the start, so init meets a scheme of the program's already in
        // force.
        QTest::newRow("a scheme left active by a killed run") << true;
    }

    void noAllocationLeft()
    {
        QFETCH(bool, leftByAKilledRun);
        if (leftByAKilledRun)
            sim::setPowerSchemes({scheme(balanced, u"Balanced"), scheme(leftover, u"Solvane")},
                                 leftover);
        // A baseline count of the simulation's LocalAlloc blocks, compared again after the object
        // is destroyed.
        const int held = sim::heldLocalBlocks();
        {
            // Two applies in a row, a restore, a second init and a final apply, so each path that
            // obtains GUIDs is run.
            Win32PowerSettings power;
            QVERIFY(power.init());
            power.setMonitorTimeout(5);
            QVERIFY(power.apply());
            QVERIFY(power.apply());
            QVERIFY(power.restore());
            QVERIFY(power.init());
            QVERIFY(power.apply());
        }
        QCOMPARE(sim::heldLocalBlocks(), held);
        // Nothing named "Solvane" remains after destruction, the killed run's leftover included.
        QVERIFY(schemesNamed(u"Solvane").empty());
    }

    void applyWithoutWritePermission()
    {
        Win32PowerSettings power;
        QVERIFY(power.init());
        const QString before = machine();
        // With write access refused, apply turns to the shutdown privilege, which is off
        // beforehand.
        sim::setPowerSchemeAccess(false);
        QVERIFY(!sim::isPrivilegeEnabled(L"SeShutdownPrivilege"));

        // apply fails yet leaves the machine and the active scheme untouched, has enabled the
        // privilege, shows no message and closes every token it opened.
        QVERIFY(!power.apply());
        QCOMPARE(machine(), before);
        QCOMPARE(sim::activePowerScheme(), balanced);
        QVERIFY(sim::isPrivilegeEnabled(L"SeShutdownPrivilege"));
        QVERIFY(DialogSeam::shownMessages().isEmpty());
        QCOMPARE(sim::openTokenCount(), 0);
    }

    void privilegeMessages_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("enabled");
        // Each failure on the privilege path shows exactly one message naming it; only the
        // platform check has no trailing newline.
        QTest::newRow("not NT") << "not NT" << QStringList{"Error: System is not NT based"}
                                << false;
        QTest::newRow("lookup fails")
            << "LookupPrivilegeValueW" << QStringList{"LookupPrivilegeValue error: 5\n"} << false;
        QTest::newRow("token not opened")
            << "OpenProcessToken" << QStringList{"OpenProcessToken error: 5\n"} << false;
        QTest::newRow("adjust fails")
            << "AdjustTokenPrivileges" << QStringList{"AdjustTokenPrivileges error: 5\n"} << false;
        // A privilege the token does not hold gives no message, and the privilege stays off.
        QTest::newRow("not held: no message") << "not held" << QStringList() << false;
    }

    void privilegeMessages()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, messages);
        QFETCH(bool, enabled);
        // "not NT" and "not held" change the simulated system, and any other row fails the
        // function of that name.
        if (fault == QLatin1String("not NT"))
            sim::setPlatformId(VER_PLATFORM_WIN32_WINDOWS);
        else if (fault == QLatin1String("not held"))
            sim::setPrivilegeHeld(L"SeShutdownPrivilege", false);
        else
            sim::setFailing(qPrintable(fault));
        // Write access refused, so apply always takes the privilege path.
        sim::setPowerSchemeAccess(false);

        Win32PowerSettings power;
        QVERIFY(power.init());
        QVERIFY(!power.apply());
        QCOMPARE(DialogSeam::shownMessages(), messages);
        QCOMPARE(sim::isPrivilegeEnabled(L"SeShutdownPrivilege"), enabled);
        // Each failure path closes every token it opened.
        QCOMPARE(sim::openTokenCount(), 0);
    }

    // Each failing call of apply: false, the user's scheme stays in force, and the end of the
    // object leaves no scheme of the program's behind.
    void applyFails_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("privilegeAsked");
        // Only a failed access check leads apply to request the privilege.
        QTest::newRow("access check") << "PowerSettingAccessCheck" << true;
        QTest::newRow("copy") << "PowerDuplicateScheme" << false;
        QTest::newRow("name") << "PowerWriteFriendlyName" << false;
        QTest::newRow("description") << "PowerWriteDescription" << false;
        QTest::newRow("AC value") << "PowerWriteACValueIndex" << false;
        QTest::newRow("DC value") << "PowerWriteDCValueIndex" << false;
        QTest::newRow("activation") << "PowerSetActiveScheme" << false;
    }

    void applyFails()
    {
        QFETCH(QString, failing);
        QFETCH(bool, privilegeAsked);
        const QString before = machine();
        {
            Win32PowerSettings power;
            QVERIFY(power.init());
            // Set after init, so only apply meets the failure.
            sim::setFailing(qPrintable(failing));
            QVERIFY(!power.apply());
            sim::clearFailures();
            // The user's scheme is still active, with its own values in force.
            QCOMPARE(sim::activePowerScheme(), balanced);
            QCOMPARE(appliedTimes(), timesOf(balanced));
            QCOMPARE(sim::isPrivilegeEnabled(L"SeShutdownPrivilege"), privilegeAsked);
        }
        // After destruction the machine text is unchanged, so any copy made before the failure has
        // been removed.
        QCOMPARE(machine(), before);
    }

    void restoreBringsTheUserSchemeBack()
    {
        sim::setPowerSchemes({scheme(balanced, u"Balanced"), unusualScheme(mine)}, mine);
        Win32PowerSettings power;
        QVERIFY(power.init());
        // A one-minute monitor time, so the copy differs from mine.
        power.setMonitorTimeout(1);
        QVERIFY(power.apply());
        QVERIFY(sim::activePowerScheme() != mine);

        // restore activates mine again, puts its values back in force and deletes the copy.
        QVERIFY(power.restore());
        QCOMPARE(sim::activePowerScheme(), mine);
        QCOMPARE(appliedTimes(), timesOf(mine));
        QVERIFY(schemesNamed(u"Solvane").empty());
    }

    void failedReactivationKeepsOwnScheme_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("userActive");
        // Reactivation failing leaves the copy active; deletion failing leaves the user's scheme
        // active but the copy still present.
        QTest::newRow("reactivation fails") << "PowerSetActiveScheme" << false;
        QTest::newRow("deletion fails") << "PowerDeleteScheme" << true;
    }

    void failedReactivationKeepsOwnScheme()
    {
        QFETCH(QString, failing);
        QFETCH(bool, userActive);
        Win32PowerSettings power;
        QVERIFY(power.init());
        QVERIFY(power.apply());
        const GUID own = sim::activePowerScheme();
        sim::setFailing(qPrintable(failing));
        // In both rows the copy survives a failed restore as the only scheme named "Solvane".
        QVERIFY(!power.restore());
        QCOMPARE(schemesNamed(u"Solvane"), std::vector<GUID>{own});
        QCOMPARE(sim::activePowerScheme(), userActive ? balanced : own);
        // Cleared before the object goes out of scope, so the destructor runs without failures.
        sim::clearFailures();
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
        // Declared outside the scope so the copy's id can be checked after the destructor has run.
        GUID own{};
        {
            Win32PowerSettings power;
            QVERIFY(power.init());
            QVERIFY(power.apply());
            own = sim::activePowerScheme();
            if (restoredBefore) {
                QVERIFY(power.restore());
                // Someone else's scheme active meanwhile: the destructor restores again.
                QCOMPARE(PowerSetActiveScheme(nullptr, &highPerformance), DWORD(ERROR_SUCCESS));
            }
            // Only the destructor meets this failure.
            sim::setFailing("PowerSetActiveScheme", reactivationFails);
        }
        sim::clearFailures();
        // When reactivation fails, the copy stays active and is kept; otherwise balanced is back
        // and no "Solvane" remains.
        QCOMPARE(sim::activePowerScheme(), reactivationFails ? own : balanced);
        QCOMPARE(schemesNamed(u"Solvane").size(), std::size_t(reactivationFails ? 1 : 0));
    }

    void uninitialisedChangesNothing_data()
    {
        QTest::addColumn<QString>("failing");
        // Each row fails one of the reads init needs.
        QTest::newRow("enumeration") << "PowerEnumerate";
        QTest::newRow("active scheme") << "PowerGetActiveScheme";
        QTest::newRow("AC values") << "PowerReadACValueIndex";
        QTest::newRow("DC values") << "PowerReadDCValueIndex";
    }

    void uninitialisedChangesNothing()
    {
        QFETCH(QString, failing);
        // A leftover that is not active: a delete of it would succeed.
        sim::setPowerSchemes({scheme(balanced, u"Balanced"), scheme(leftover, u"Solvane")},
                             balanced);
        // Baselines of machine text and held blocks, both compared after destruction.
        const QString before = machine();
        const int held = sim::heldLocalBlocks();
        {
            Win32PowerSettings power;
            // Set after construction, so only init meets the failure.
            sim::setFailing(qPrintable(failing));
            // After a failed init, apply, deleteScheme and restore all return false.
            QVERIFY(!power.init());
            sim::clearFailures();
            QVERIFY(!power.apply());
            QVERIFY(!power.deleteScheme());
            QVERIFY(!power.restore());
            // A refused access check would request the privilege: apply called nothing.
            QVERIFY(!sim::isPrivilegeEnabled(L"SeShutdownPrivilege"));
        }
        QCOMPARE(machine(), before);
        QCOMPARE(sim::activePowerScheme(), balanced);
        QCOMPARE(sim::heldLocalBlocks(), held);
    }

    // A failed init does not block a later one, and the apply that follows makes exactly one copy.
    void initAgainAfterFailure()
    {
        Win32PowerSettings power;
        sim::setFailing("PowerReadDCValueIndex");
        QVERIFY(!power.init());
        sim::clearFailures();
        QVERIFY(power.init());
        QVERIFY(power.apply());
        QCOMPARE(schemesNamed(u"Solvane").size(), std::size_t(1));
    }

    void laterRunReplacesTheSchemeOfAKilledRun()
    {
        // A run killed after applying: its object is never destroyed.
        alignas(Win32PowerSettings) unsigned char storage[sizeof(Win32PowerSettings)];
        // Placement new into raw storage that is never destroyed, so the destructor's cleanup
        // never runs, as in a killed process.
        auto *killed = new (storage) Win32PowerSettings;
        QVERIFY(killed->init());
        QVERIFY(killed->apply());
        const std::vector<GUID> own = schemesNamed(u"Solvane");
        QCOMPARE(own.size(), std::size_t(1));

        Win32PowerSettings next;
        QVERIFY(next.init());
        QVERIFY(next.apply());
        const std::vector<GUID> fresh = schemesNamed(u"Solvane");
        // The later run leaves one "Solvane", the active one, whose id differs from the killed
        // run's copy.
        QCOMPARE(fresh, std::vector<GUID>{sim::activePowerScheme()});
        QVERIFY(fresh != own);
        // The count stays at four, so the killed run's copy was replaced rather than joined by a
        // second.
        QCOMPARE(sim::powerSchemes().size(), std::size_t(4));
        QVERIFY(next.restore());
        QCOMPARE(sim::activePowerScheme(), balanced);
    }

    void userSchemeWhenOwnLeftActive_data()
    {
        QTest::addColumn<Schemes>("schemes");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QString>("remembered"); // empty: none
        QTest::addColumn<QString>("user");

        const Schemes usual{scheme(mine, u"Mine"), scheme(balanced, u"Balanced"),
                            scheme(other, u"Other"), scheme(leftover, u"Solvane")};
        // "SOLVANE" is not the program's name, so other can be chosen as the user's.
        const Schemes noBalanced{scheme(leftover, u"Solvane"), scheme(other, u"SOLVANE"),
                                 scheme(mine, u"Mine")};
        // With the leftover active, a remembered scheme that still exists is taken as the user's.
        QTest::newRow("the remembered one")
            << usual << name(leftover) << name(other) << name(other);
        // A remembered id that is the leftover itself, or one no longer present, gives way to
        // balanced.
        QTest::newRow("remembered: the leftover itself")
            << usual << name(leftover) << name(leftover) << name(balanced);
        QTest::newRow("remembered: gone")
            << usual << name(leftover) << name(highPerformance) << name(balanced);
        QTest::newRow("none: Balanced") << usual << name(leftover) << QString() << name(balanced);
        // Without balanced, the first scheme in enumeration order not named exactly "Solvane" is
        // chosen: other, after the leftover.
        QTest::newRow("no Balanced: the first not named so")
            << noBalanced << name(leftover) << QString() << name(other);
        // balanced carries the program's name, so it is skipped and mine, the first scheme, is
        // chosen.
        QTest::newRow("Balanced renamed Solvane: the first not named so")
            << Schemes{scheme(mine, u"Mine"), scheme(balanced, u"Solvane"),
                       scheme(leftover, u"Solvane")}
            << name(leftover) << QString() << name(mine);
        // No other scheme exists, so the leftover is the user's and is kept.
        QTest::newRow("only the leftover: it stays the user's")
            << Schemes{scheme(leftover, u"Solvane")} << name(leftover) << QString()
            << name(leftover);
        // A user's scheme that is active wins over the remembered one, and the record is rewritten
        // to it.
        QTest::newRow("the user's active: it counts, and is remembered")
            << usual << name(mine) << name(other) << name(mine);
    }

    void userSchemeWhenOwnLeftActive()
    {
        QFETCH(Schemes, schemes);
        QFETCH(QString, active);
        QFETCH(QString, remembered);
        QFETCH(QString, user);
        // Each with a monitor time of its own, so a copied scheme shows whose it is.
        DWORD monitor = 60;
        for (auto &s : schemes)
            s.settings[0].ac = s.settings[0].dc = monitor += 60;
        sim::setPowerSchemes(schemes, sim::guid(qPrintable(active)));
        if (!remembered.isEmpty())
            QVERIFY(SettingsStore().setUserScheme(QUuid::fromString(remembered)));
        const GUID userScheme = sim::guid(qPrintable(user));
        // The leftover's id; in every row it is the scheme that is either active or the only one.
        const GUID own = leftover;
        // Read before apply, so the copy and the restored values can be checked against them.
        const Times userTimes = timesOf(userScheme);

        Win32PowerSettings power;
        QVERIFY(power.init());
        QVERIFY(power.apply());
        // A fresh copy of the user's scheme in force, the leftover gone unless it is the user's.
        const GUID copy = sim::activePowerScheme();
        QVERIFY(copy != own);
        QCOMPARE(find(sim::powerSchemes(), copy)->name, std::u16string(u"Solvane"));
        QCOMPARE(timesOf(copy), userTimes);
        // The leftover remains only when it is the user's scheme.
        QCOMPARE(find(sim::powerSchemes(), own) != nullptr, userScheme == own);

        QVERIFY(power.restore());
        QCOMPARE(sim::activePowerScheme(), userScheme);
        QCOMPARE(appliedTimes(), userTimes);
        QVERIFY(find(sim::powerSchemes(), copy) == nullptr);
        QCOMPARE(find(sim::powerSchemes(), own) != nullptr, userScheme == own);
        // Rewritten only by a run that began on a scheme of the user's.
        const std::optional<QUuid> record = SettingsStore().userScheme();
        // A run that began on the leftover leaves the record as it was, possibly empty; any other
        // run records its active scheme.
        const QString expected = sim::guid(qPrintable(active)) == own ? remembered : active;
        QCOMPARE(record.has_value(), !expected.isEmpty());
        if (record)
            QCOMPARE(record->toString(QUuid::WithoutBraces), expected);
    }

    // A leftover is a copy of whatever scheme was active when an earlier run made it: the first
    // apply replaces it by a copy of this run's user's scheme.
    void leftoverMadeAfresh_data()
    {
        QTest::addColumn<bool>("leftActive");
        QTest::addColumn<QString>("failing");
        QTest::newRow("left inactive") << false << QString();
        QTest::newRow("left active by a killed run") << true << QString();
        // Deleting the leftover is refused, or activating the new copy is.
        QTest::newRow("its deletion refused") << false << "PowerDeleteScheme";
        QTest::newRow("the user's not made active") << true << "PowerSetActiveScheme";
    }

    void leftoverMadeAfresh()
    {
        QFETCH(bool, leftActive);
        QFETCH(QString, failing);
        // The user's scheme gets a processor maximum of 80 AC and 60 DC, and the leftover 100 and
        // 100.
        sim::PowerScheme users = unusualScheme(mine);
        users.settings.push_back({processorSubgroup, processorMaximum, 80, 60});
        // Made by an earlier run from another scheme, with that scheme's processor state.
        sim::PowerScheme left = sim::makePowerScheme(leftover, u"Solvane", 300, 600, 0, 0);
        left.settings.push_back({processorSubgroup, processorMaximum, 100, 100});
        sim::setPowerSchemes({scheme(balanced, u"Balanced"), users, left},
                             leftActive ? leftover : mine);
        // mine is remembered as the user's, so even with the leftover active the copy is made from
        // mine.
        QVERIFY(SettingsStore().setUserScheme(QUuid::fromString(name(mine))));
        const Times userTimes = timesOf(mine);
        {
            Win32PowerSettings power;
            QVERIFY(power.init());
            // In the rows without a failure the flag is false.
            sim::setFailing(qPrintable(failing), !failing.isEmpty());
            QCOMPARE(power.apply(), failing.isEmpty());
            sim::clearFailures();
            if (failing.isEmpty()) {
                const GUID copy = sim::activePowerScheme();
                QCOMPARE(schemesNamed(u"Solvane"), std::vector<GUID>{copy});
                QVERIFY(copy != leftover);
                DWORD ac = 0, dc = 0;
                QCOMPARE(PowerReadACValueIndex(nullptr, &copy, &processorSubgroup,
                                               &processorMaximum, &ac),
                         DWORD(ERROR_SUCCESS));
                QCOMPARE(PowerReadDCValueIndex(nullptr, &copy, &processorSubgroup,
                                               &processorMaximum, &dc),
                         DWORD(ERROR_SUCCESS));
                // 80 and 60 show the copy was made from mine and not from the leftover.
                QCOMPARE(ac, DWORD(80));
                QCOMPARE(dc, DWORD(60));
                QCOMPARE(timesOf(copy), userTimes);
            } else {
                // No second scheme of the program's; the leftover still goes at the end.
                QCOMPARE(schemesNamed(u"Solvane"), std::vector<GUID>{leftover});
                QCOMPARE(sim::activePowerScheme(), leftActive ? leftover : mine);
            }
        }
        // After destruction the user's values are intact, mine is active and no "Solvane" remains,
        // even where apply failed.
        QCOMPARE(timesOf(mine), userTimes);
        QCOMPARE(sim::activePowerScheme(), mine);
        QVERIFY(schemesNamed(u"Solvane").empty());
    }

    // The user may switch to another plan in Power Options and delete the program's: the next
    // apply makes it again, from the user's scheme of init.
    void ownSchemeDeletedMeanwhile_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("applies");
        QTest::newRow("made again") << QString() << true;
        QTest::newRow("the copy refused") << "PowerDuplicateScheme" << false;
        QTest::newRow("the schemes not enumerated") << "PowerEnumerate" << false;
    }

    void ownSchemeDeletedMeanwhile()
    {
        QFETCH(QString, failing);
        QFETCH(bool, applies);
        Win32PowerSettings power;
        QVERIFY(power.init());
        power.setMonitorTimeout(5);
        QVERIFY(power.apply());
        const GUID first = sim::activePowerScheme();
        // As the user would: another scheme activated, then the program's copy deleted.
        QCOMPARE(PowerSetActiveScheme(nullptr, &highPerformance), DWORD(ERROR_SUCCESS));
        QCOMPARE(PowerDeleteScheme(nullptr, &first), DWORD(ERROR_SUCCESS));

        power.setMonitorTimeout(7);
        sim::setFailing(qPrintable(failing), !failing.isEmpty());
        // The second apply must make a new copy, and it fails when the copy or the enumeration is
        // refused.
        QCOMPARE(power.apply(), applies);
        sim::clearFailures();
        // Neither outcome shows a message.
        QVERIFY(DialogSeam::shownMessages().isEmpty());
        if (!applies) {
            // On failure nothing is made, and the scheme the user chose stays active.
            QVERIFY(schemesNamed(u"Solvane").empty());
            QCOMPARE(sim::activePowerScheme(), highPerformance);
            return;
        }
        const GUID again = sim::activePowerScheme();
        QCOMPARE(schemesNamed(u"Solvane"), std::vector<GUID>{again});
        // The new copy comes from balanced, the user's scheme at init, not from highPerformance; 7
        // minutes gives 420 s for monitor.
        Times expected = timesOf(balanced);
        expected[0] = expected[1] = 7 * 60;
        QCOMPARE(timesOf(again), expected);
        QCOMPARE(appliedTimes(), expected);
        QVERIFY(power.restore());
        // restore returns to init's user scheme, not to the one active before the second apply.
        QCOMPARE(sim::activePowerScheme(), balanced);
        QVERIFY(schemesNamed(u"Solvane").empty());
    }

    void usableThroughTheService()
    {
        // Driven only through the PowerSettings base reference, so the overrides must be reached
        // virtually.
        Win32PowerSettings concrete;
        PowerSettings &power = concrete;
        QVERIFY(power.init());
        power.setIdleTimeout(60);
        power.setHibernateAction();
        QVERIFY(power.apply());
        // PC-off at 60 minutes with hibernate gives a hibernate time of 3600 s in force.
        QCOMPARE(sim::appliedPowerValue(GUID_SLEEP_SUBGROUP, GUID_HIBERNATE_TIMEOUT), DWORD(3600));
        power.setShutdownAction();
        // The action query reflects the setter at once, without another apply.
        QVERIFY(power.isIdleActionShutdown());
        QVERIFY(power.restore());
    }
};

// Generates main, which runs each private slot with init and cleanup around it.
QTEST_MAIN(TestWin32PowerSettings)
#include "tst_Win32PowerSettings.moc"
