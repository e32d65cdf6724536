// Prints what the inventory finds on this machine. A diagnostic only: it
// asserts nothing about the host and never fails.
#include "engine/win32/Win32HwInfo.h"
#include "winapi/sim.h"

#include <QStandardPaths>
#include <QTest>

class TestHostInventory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Switches sim off before any detection, so the Win32HwInfo calls below query this
        // machine.
        sim::disable();
    }

    void printInventory()
    {
        Win32HwInfo hw;
        QString monitors, disks, cpu, gfx;
        const bool m = hw.detectMonitors(monitors);
        const bool d = hw.detectDisks(disks);
        const bool c = hw.detectCPU(cpu);
        const bool g = hw.detectGFX(gfx);
        // detectOther has no text to return, so its line prints an empty text column.
        const bool o = hw.detectOther();
        // Prints one fixed-width row per part: name padded to 8, status to 5, text to 50, then the
        // wattages for true and false.
        const auto line = [](const char *what, bool ok, const QString &text, int low, int high) {
            qInfo("%-8s %-5s %-50s %d/%d W", what, ok ? "ok" : "fail", qPrintable(text), low, high);
        };
        line("monitors", m, monitors, hw.monitorWatts(true), hw.monitorWatts(false));
        line("disks", d, disks, hw.diskWatts(true), hw.diskWatts(false));
        line("cpu", c, cpu, hw.cpuWatts(true), hw.cpuWatts(false));
        line("gfx", g, gfx, hw.gfxWatts(true), hw.gfxWatts(false));
        line("other", o, QString(), hw.otherWatts(true), hw.otherWatts(false));
        qInfo("a disk is off: %s", hw.isDiskOff() ? "yes" : "no");
    }
};

QTEST_GUILESS_MAIN(TestHostInventory)
#include "tst_HostInventory.moc"
