/*
 * Checks the simulated idle clock. While the simulation is on, GetTickCount and GetLastInputInfo
 * give back the tick and idle time the test set, and GetLastInputInfo refuses a structure whose
 * cbSize is not the full size. While it is off, the tick follows the host's monotonic clock, and a
 * machine without DISPLAY reports no idle time.
 */
#include "winapi/sim.h"
#include "winapi/win32.h"

#include <QStandardPaths>
#include <QTest>

#include <time.h>

class TestIdle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { sim::enable(); }
    void cleanup() { sim::disable(); }

    void idleTime_data()
    {
        QTest::addColumn<DWORD>("tick");
        QTest::addColumn<DWORD>("idle");
        QTest::newRow("active") << DWORD(5000) << DWORD(0);
        QTest::newRow("a minute") << DWORD(3600000) << DWORD(60000);
        // A tick of 1000 with 5000 ms idle puts the last input before tick zero, so dwTime wraps
        // to 4294963296; the unsigned subtraction below still yields 5000.
        QTest::newRow("across the wrap") << DWORD(1000) << DWORD(5000);
    }

    void idleTime()
    {
        QFETCH(DWORD, tick);
        QFETCH(DWORD, idle);
        sim::setTickCount(tick);
        sim::setIdleMilliseconds(idle);
        QCOMPARE(GetTickCount(), tick);
        LASTINPUTINFO info{sizeof(LASTINPUTINFO), 0};
        QVERIFY(GetLastInputInfo(&info));
        // The DWORD cast keeps the difference in 32-bit wrapping arithmetic, as callers of the
        // real API compute it.
        QCOMPARE(DWORD(GetTickCount() - info.dwTime), idle);
        info.cbSize = 4;
        QVERIFY(!GetLastInputInfo(&info));
    }

    void hostClockAndIdle()
    {
        sim::disable();
        // No display: nobody's input can be seen, so the user counts as active.
        qunsetenv("DISPLAY");
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The monotonic clock in milliseconds, cut to 32 bits, so it wraps the same way a DWORD
        // tick does.
        const DWORD expected = DWORD(std::uint64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
        const DWORD tick = GetTickCount();
        // The unsigned difference is under 1000 only when the tick is at most a second after the
        // expected value; a tick before it would wrap to a huge number and fail.
        QVERIFY(DWORD(tick - expected) < 1000);
        LASTINPUTINFO info{sizeof(LASTINPUTINFO), 0};
        QVERIFY(GetLastInputInfo(&info));
        QVERIFY(DWORD(GetTickCount() - info.dwTime) < 1000);
    }
};

QTEST_GUILESS_MAIN(TestIdle)
#include "tst_Idle.moc"
