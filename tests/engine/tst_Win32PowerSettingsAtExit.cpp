// The engine holds its power scheme with static lifetime, so the scheme's
// destructor runs after main has returned. It must still reach the stand-in and
// give the user's scheme back; a checker destroyed after it looks.
#include "engine/win32/Win32PowerSettings.h"
#include "winapi/sim.h"

#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {

struct ExitChecker
{
    bool armed = false;
    ~ExitChecker()
    {
        if (!armed)
            return;
        bool ownLeft = false;
        for (const auto &s : sim::powerSchemes())
            ownLeft = ownLeft || s.name == u"Solvane";
        if (sim::activePowerScheme() != GUID_TYPICAL_POWER_SAVINGS || ownLeft) {
            std::fprintf(stderr, "FAIL: the user's scheme was not restored at exit\n");
            std::_Exit(3);
        }
        std::fprintf(stderr, "PASS: the user's scheme was restored at exit\n");
    }
};

// Destroyed in the reverse order: the power scheme first, then the checker.
ExitChecker checker;
Win32PowerSettings power;

} // namespace

class TestWin32PowerSettingsAtExit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void ownSchemeInForceWhenMainReturns()
    {
        sim::enable();
        QVERIFY(power.init());
        power.setIdleTimeout(30);
        QVERIFY(power.apply());
        QVERIFY(sim::activePowerScheme() != GUID_TYPICAL_POWER_SAVINGS);
        checker.armed = true;
    }
};

QTEST_GUILESS_MAIN(TestWin32PowerSettingsAtExit)
#include "tst_Win32PowerSettingsAtExit.moc"
