/*
 * Checks that Win32Privilege::enable and enableQuietly give the same result and leave the
 * privilege in the same state for each fault sim can inject, and differ only in whether a message
 * reaches DialogSeam. It also checks that Win32Shutdown::shutDown takes the quiet form. init turns
 * sim on and has DialogSeam answer 1, so a message is recorded and answered at once instead of
 * waiting for a click. cleanup resets both, so each data row starts from a clean sim with no
 * recorded messages.
 */
#include "engine/win32/Win32Privilege.h"
#include "engine/win32/Win32Shutdown.h"
#include "skin/DialogSeam.h"
#include "winapi/sim.h"
#include "winapi/win32.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTest>

class TestWin32Privilege : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        sim::enable();
        DialogSeam::reset();
        DialogSeam::setAnswer(1);
    }
    void cleanup()
    {
        DialogSeam::reset();
        sim::disable();
    }

    // The power scheme's request speaks; the clock's, before a shutdown, must not.
    void bothForms_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("speaking");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("enabled");
        struct Case
        {
            const char *fault;
            const char *message;
            bool result;
            bool enabled;
        };
        const Case cases[] = {
            {"none", nullptr, true, true},
            {"not NT", "Error: System is not NT based", false, false},
            {"LookupPrivilegeValueW", "LookupPrivilegeValue error: 5\n", false, false},
            {"OpenProcessToken", "OpenProcessToken error: 5\n", false, false},
            {"AdjustTokenPrivileges", "AdjustTokenPrivileges error: 5\n", false, false},
            // Windows takes the request but assigns nothing: no failure, nothing said.
            {"not held", nullptr, true, false},
        };
        // Each case gives two rows with the same result and end state: the speaking row expects
        // the case's one message or none, and the quiet row never expects a message.
        for (const Case &c : cases) {
            const QStringList spoken = c.message ? QStringList{c.message} : QStringList();
            QTest::addRow("%s, speaking", c.fault)
                << c.fault << true << spoken << c.result << c.enabled;
            QTest::addRow("%s, quiet", c.fault)
                << c.fault << false << QStringList() << c.result << c.enabled;
        }
    }

    void bothForms()
    {
        QFETCH(QString, fault);
        QFETCH(bool, speaking);
        QFETCH(QStringList, messages);
        QFETCH(bool, result);
        QFETCH(bool, enabled);
        // A fault name is the name of the function that sim makes fail, except "not NT", which
        // changes the platform id, "not held", which withdraws the privilege, and "none", which
        // injects nothing.
        if (fault == QLatin1String("not NT"))
            sim::setPlatformId(VER_PLATFORM_WIN32_WINDOWS);
        else if (fault == QLatin1String("not held"))
            sim::setPrivilegeHeld(L"SeShutdownPrivilege", false);
        else if (fault != QLatin1String("none"))
            sim::setFailing(qPrintable(fault));

        const bool answer = speaking ? Win32Privilege::enable(L"SeShutdownPrivilege")
                                     : Win32Privilege::enableQuietly(L"SeShutdownPrivilege");
        QCOMPARE(answer, result);
        QCOMPARE(DialogSeam::shownMessages(), messages);
        QCOMPARE(sim::isPrivilegeEnabled(L"SeShutdownPrivilege"), enabled);
        // Zero on every row: whatever path is taken, failing or not, no process token handle is
        // left open.
        QCOMPARE(sim::openTokenCount(), 0);
    }

    // Nobody may be at the PC: a privilege that cannot be enabled is no message box, and
    // Windows then refuses the shutdown.
    void shutdownAsksQuietly()
    {
        // With OpenProcessToken failing, shutDown returns false without a message and without any
        // ExitWindows call; once the failure is cleared, exactly one call is recorded, still with
        // nothing shown.
        sim::setFailing("OpenProcessToken");
        QVERIFY(!Win32Shutdown::shutDown());
        QVERIFY(DialogSeam::shownMessages().isEmpty());
        QVERIFY(sim::exitWindowsCalls().empty());

        sim::clearFailures();
        QVERIFY(Win32Shutdown::shutDown());
        QCOMPARE(int(sim::exitWindowsCalls().size()), 1);
        QVERIFY(DialogSeam::shownMessages().isEmpty());
    }
};

QTEST_MAIN(TestWin32Privilege)
#include "tst_Win32Privilege.moc"
