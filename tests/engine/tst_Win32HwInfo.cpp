/*
 * Checks Win32HwInfo against the simulated Windows API. init enables the simulation for each test,
 * and cleanup first checks that every device context and drive handle was released. Each hardware
 * area is probed by its detect method, which fills a description string and returns false when a
 * step it relies on fails. The matching watts getter then gives a low and a high figure from what
 * was found. The data tables fix the rules: monitor size classes from the measured diagonal,
 * drives numbered 0 to 9, the CPU brand built from three CPUID parts, and the first display
 * adapter's name.
 */
#include "engine/win32/Win32HwInfo.h"
#include "winapi/sim.h"

#include <QStandardPaths>
#include <QTest>

#include <cmath>

// Registered so that a list of simulated monitor sizes can serve as a QTest data column.
Q_DECLARE_METATYPE(std::vector<sim::MonitorMm>)

namespace {

// Three CPUID brand parts, each zero-padded to its 16 bytes.
QByteArray brandParts(const QByteArray &a, const QByteArray &b, const QByteArray &c)
{
    QByteArray out;
    for (const QByteArray &part : {a, b, c}) {
        Q_ASSERT(part.size() <= 16);
        // Padding keeps each part at its own 16-byte offset, so a short part never shifts the next
        // one, and the three parts together make 48 bytes.
        out += part + QByteArray(16 - part.size(), '\0');
    }
    return out;
}

// A monitor whose diagonal is d inches.
sim::MonitorMm inches(int d)
{
    // With the second figure zero, the diagonal equals the first: 17 inches gives 431.8, rounded
    // to 432 mm, which reads back as 17.01 inches and so as 17.
    return {static_cast<int>(std::lround(d * 25.4)), 0};
}

// Overrides only the detect methods, each reporting failure, and leaves isDiskOff to HwInfo; its
// answer with nothing detected is checked to be true.
struct BareHwInfo : HwInfo
{
    bool detectMonitors(QString &) override { return false; }
    bool detectDisks(QString &) override { return false; }
    bool detectCPU(QString &) override { return false; }
    bool detectGFX(QString &) override { return false; }
    bool detectOther() override { return false; }
};

} // namespace

class TestWin32HwInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { sim::enable(); }
    void cleanup()
    {
        // Whatever path a test took, every device context and drive handle is given back.
        QCOMPARE(sim::openDeviceContexts(), 0);
        QCOMPARE(sim::openDriveHandles(), 0);
        sim::disable();
    }

    void figuresStartAtZero()
    {
        // Before any detect call, every getter gives 0 for both the low and the high figure.
        Win32HwInfo hw;
        for (bool low : {true, false}) {
            QCOMPARE(hw.monitorWatts(low), 0);
            QCOMPARE(hw.diskWatts(low), 0);
            QCOMPARE(hw.cpuWatts(low), 0);
            QCOMPARE(hw.gfxWatts(low), 0);
            QCOMPARE(hw.otherWatts(low), 0);
        }
        BareHwInfo bare;
        QVERIFY(bare.isDiskOff());
    }

    void detectOther()
    {
        Win32HwInfo hw;
        // Needs no simulated hardware and always yields the fixed pair 3 and 15.
        QVERIFY(hw.detectOther());
        QCOMPARE(hw.otherWatts(true), 3);
        QCOMPARE(hw.otherWatts(false), 15);
    }

    void monitors_data()
    {
        QTest::addColumn<std::vector<sim::MonitorMm>>("monitors");
        QTest::addColumn<int>("reported");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("waitedMs");
        QTest::addColumn<QByteArray>("failing");

        using M = std::vector<sim::MonitorMm>;
        // 338 by 270 mm has a diagonal of about 432.6 mm, 17.03 inches, so 17; that class gives 2
        // and 36.
        QTest::newRow("one 17 inch") << M{{338, 270}} << -1 << "1 monitor(s) measuring 17\" " << 2
                                     << 36 << 0 << QByteArray();
        // Figures add up over monitors: 2 + 2 and 36 + 36.
        QTest::newRow("17 and 19")
            << M{{338, 270}, {376, 301}} << -1 << "2 monitor(s) measuring 17\" / 19\" " << 4 << 72
            << 0 << QByteArray();
        // 304 by 228 mm is exactly 380 mm across, 14.96 inches, which rounds to 15 and lands in
        // the 30-watt class rather than the 25-watt one below it.
        QTest::newRow("14.96 rounds to 15") << M{{304, 228}} << -1 << "1 monitor(s) measuring 15\" "
                                            << 2 << 30 << 0 << QByteArray();
        QTest::newRow("12 inch") << M{{240, 180}} << -1 << "1 monitor(s) measuring 12\" " << 2 << 25
                                 << 0 << QByteArray();
        // 27 inches gives 3 and 90, and 13 inches gives 2 and 25, so the sum is 5 and 115.
        QTest::newRow("27 inch primary beside 13 inch")
            << M{{598, 336}, {294, 165}} << -1 << "2 monitor(s) measuring 27\" / 13\" " << 5 << 115
            << 0 << QByteArray();
        // Same monitors in the other order: the text follows enumeration order, the sums do not
        // change.
        QTest::newRow("13 inch primary beside 27 inch")
            << M{{294, 165}, {598, 336}} << -1 << "2 monitor(s) measuring 13\" / 27\" " << 5 << 115
            << 0 << QByteArray();
        // A 42-inch monitor is named in the text but adds nothing, as any diagonal over 30 does.
        QTest::newRow("42 inch after 17")
            << M{{338, 270}, {930, 523}} << -1 << "2 monitor(s) measuring 17\" / 42\" " << 2 << 36
            << 0 << QByteArray();
        QTest::newRow("42 inch before 17")
            << M{{930, 523}, {338, 270}} << -1 << "2 monitor(s) measuring 42\" / 17\" " << 2 << 36
            << 0 << QByteArray();
        // A monitor without a physical size reads as 0 inches and adds no watts.
        QTest::newRow("size unknown")
            << M{{0, 0}} << -1 << "1 monitor(s) measuring 0\" " << 0 << 0 << 0 << QByteArray();
        // With no monitors the text keeps its fixed words and the call still succeeds.
        QTest::newRow("headless") << M{} << -1 << "0 monitor(s) measuring " << 0 << 0 << 0
                                  << QByteArray();
        // When Windows reports more monitors than enumeration finds, detection sleeps 30000 ms in
        // total; the text and figures still follow the one monitor enumerated.
        QTest::newRow("Windows counts one more")
            << M{{338, 270}} << 2 << "1 monitor(s) measuring 17\" " << 2 << 36 << 30000
            << QByteArray();
        // A reported count below the enumerated one causes no wait and changes nothing.
        QTest::newRow("Windows counts fewer")
            << M{{338, 270}, {376, 301}} << 1 << "2 monitor(s) measuring 17\" / 19\" " << 4 << 72
            << 0 << QByteArray();
        // Without a context of its own, each monitor reads as the callback's context measures
        // it: as the primary.
        QTest::newRow("no device name")
            << M{{598, 336}, {294, 165}} << -1 << "2 monitor(s) measuring 27\" / 27\" " << 6 << 180
            << 0 << QByteArray("GetMonitorInfoW");
        QTest::newRow("no context of its own")
            << M{{598, 336}, {294, 165}} << -1 << "2 monitor(s) measuring 27\" / 27\" " << 6 << 180
            << 0 << QByteArray("CreateDCW");
    }
    void monitors()
    {
        QFETCH(std::vector<sim::MonitorMm>, monitors);
        QFETCH(int, reported);
        QFETCH(QString, text);
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(int, waitedMs);
        QFETCH(QByteArray, failing);
        sim::setMonitors(monitors);
        sim::setReportedMonitorCount(reported);
        if (!failing.isEmpty())
            sim::setFailing(failing.constData());
        Win32HwInfo hw;
        QString got;
        QVERIFY(hw.detectMonitors(got));
        QCOMPARE(got, text);
        QCOMPARE(hw.monitorWatts(true), low);
        QCOMPARE(hw.monitorWatts(false), high);
        QCOMPARE(sim::sleptMilliseconds(), std::uint64_t(waitedMs));
    }

    void sizeClasses_data()
    {
        QTest::addColumn<int>("diagonal");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        // Rows sit on class edges: under 8 gives nothing, 8 to 10 gives 1/16, 11 to 14 gives 2/25,
        // 15 to 16 gives 2/30, 17 to 20 gives 2/36, 21 to 22 gives 3/70, 23 to 29 gives 3/90, 30
        // alone gives 3/150, and 31 gives nothing again.
        const struct
        {
            int d, low, high;
        } rows[] = {{7, 0, 0},   {8, 1, 16},  {10, 1, 16}, {11, 2, 25},  {14, 2, 25},
                    {15, 2, 30}, {16, 2, 30}, {17, 2, 36}, {20, 2, 36},  {21, 3, 70},
                    {22, 3, 70}, {23, 3, 90}, {29, 3, 90}, {30, 3, 150}, {31, 0, 0}};
        for (const auto &r : rows)
            QTest::addRow("%d inch", r.d) << r.d << r.low << r.high;
    }
    void sizeClasses()
    {
        QFETCH(int, diagonal);
        QFETCH(int, low);
        QFETCH(int, high);
        // Each diagonal becomes one monitor through inches, so the reported size must come back as
        // the same whole number.
        sim::setMonitors({inches(diagonal)});
        Win32HwInfo hw;
        QString text;
        QVERIFY(hw.detectMonitors(text));
        QCOMPARE(text, QString::asprintf("1 monitor(s) measuring %d\" ", diagonal));
        QCOMPARE(hw.monitorWatts(true), low);
        QCOMPARE(hw.monitorWatts(false), high);
    }

    void monitorFailures_data()
    {
        QTest::addColumn<QByteArray>("function");
        QTest::newRow("no screen context") << QByteArray("GetDC");
        QTest::newRow("enumeration fails") << QByteArray("EnumDisplayMonitors");
    }
    void monitorFailures()
    {
        QFETCH(QByteArray, function);
        sim::setMonitors({{338, 270}});
        Win32HwInfo hw;
        QString text;
        QVERIFY(hw.detectMonitors(text));
        // The first detection succeeded; with this call failing, the second returns false and
        // clears the figures the first had set.
        sim::setFailing(function.constData());
        QVERIFY(!hw.detectMonitors(text));
        QCOMPARE(hw.monitorWatts(true), 0);
        QCOMPARE(hw.monitorWatts(false), 0);
    }

    void disks_data()
    {
        QTest::addColumn<QList<int>>("drives");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("none") << QList<int>{} << "0 connected drive(s)" << 0;
        QTest::newRow("one") << QList<int>{0} << "1 connected drive(s)" << 1;
        // Probing goes on past a gap, so drives 0 and 2 both count.
        QTest::newRow("gap") << QList<int>{0, 2} << "2 connected drive(s)" << 2;
        QTest::newRow("first missing") << QList<int>{3} << "1 connected drive(s)" << 1;
        QTest::newRow("seven") << QList<int>{0, 1, 2, 3, 4, 5, 6} << "7 connected drive(s)" << 7;
        QTest::newRow("last number") << QList<int>{9} << "1 connected drive(s)" << 1;
        // Only numbers 0 to 9 are probed, so drive 10 is never seen.
        QTest::newRow("beyond the limit") << QList<int>{10} << "0 connected drive(s)" << 0;
    }
    void disks()
    {
        QFETCH(QList<int>, drives);
        QFETCH(QString, text);
        QFETCH(int, count);
        for (int d : drives)
            sim::setDrive(d);
        Win32HwInfo hw;
        QString got;
        QVERIFY(hw.detectDisks(got));
        QCOMPARE(got, text);
        // The low figure is the drive count and the high one eight times it.
        QCOMPARE(hw.diskWatts(true), count);
        QCOMPARE(hw.diskWatts(false), 8 * count);
    }

    void disksWhenNothingOpens()
    {
        sim::setDrive(0);
        sim::setFailing("CreateFileW");
        Win32HwInfo hw;
        QString text;
        // A drive that cannot be opened is not counted, yet detection still reports success with 0
        // drives.
        QVERIFY(hw.detectDisks(text));
        QCOMPARE(text, QStringLiteral("0 connected drive(s)"));
        QCOMPARE(hw.diskWatts(false), 0);
    }

    void isDiskOff_data()
    {
        QTest::addColumn<QList<int>>("onDrives");
        QTest::addColumn<QList<int>>("offDrives");
        QTest::addColumn<QByteArray>("failing");
        QTest::addColumn<bool>("off");
        QTest::addColumn<int>("counted");
        QTest::newRow("no drive") << QList<int>{} << QList<int>{} << QByteArray() << false << 0;
        QTest::newRow("one on") << QList<int>{0} << QList<int>{} << QByteArray() << false << 1;
        // isDiskOff counts drives itself and stores the count, so diskWatts follows it without any
        // detectDisks call.
        QTest::newRow("one off") << QList<int>{} << QList<int>{0} << QByteArray() << true << 1;
        QTest::newRow("second off") << QList<int>{0} << QList<int>{1} << QByteArray() << true << 2;
        // Two drives are counted, so numbers 0 and 1 are probed; 2 is never asked.
        QTest::newRow("off behind a gap")
            << QList<int>{0} << QList<int>{2} << QByteArray() << false << 2;
        // Six drives exist, but isDiskOff counts at most five and probes numbers 0 to 4, so the
        // off drive 5 is never asked.
        QTest::newRow("off beyond five")
            << QList<int>{0, 1, 2, 3, 4, 6} << QList<int>{5} << QByteArray() << false << 5;
        // A drive whose power state cannot be read is taken as on.
        QTest::newRow("state unreadable counts as on")
            << QList<int>{} << QList<int>{0} << QByteArray("GetDevicePowerState") << false << 1;
    }
    void isDiskOff()
    {
        QFETCH(QList<int>, onDrives);
        QFETCH(QList<int>, offDrives);
        QFETCH(QByteArray, failing);
        QFETCH(bool, off);
        QFETCH(int, counted);
        for (int d : onDrives)
            sim::setDrive(d, true);
        for (int d : offDrives)
            sim::setDrive(d, false);
        if (!failing.isEmpty())
            sim::setFailing(failing.constData());
        Win32HwInfo hw;
        QCOMPARE(hw.isDiskOff(), off);
        QCOMPARE(hw.diskWatts(true), counted);
        QCOMPARE(hw.diskWatts(false), 8 * counted);
    }

    void isDiskOffRecountsToFive()
    {
        for (int d = 0; d < 7; ++d)
            sim::setDrive(d);
        Win32HwInfo hw;
        QString text;
        QVERIFY(hw.detectDisks(text));
        QCOMPARE(text, QStringLiteral("7 connected drive(s)"));
        QCOMPARE(hw.diskWatts(true), 7);
        QCOMPARE(hw.diskWatts(false), 56);
        // detectDisks counted seven; isDiskOff replaces that with its own capped five, giving 5
        // and 40.
        QVERIFY(!hw.isDiskOff());
        QCOMPARE(hw.diskWatts(true), 5);
        QCOMPARE(hw.diskWatts(false), 40);
    }

    void cpu_data()
    {
        QTest::addColumn<QByteArray>("brand");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("watts");
        // Each part is trimmed of spaces at both ends before the three are joined, so the leading
        // blanks of the first part vanish.
        QTest::newRow("padded with leading spaces")
            << brandParts("              In", "tel(R) Pentium(R", ") M 1.73GHz")
            << "Intel(R) Pentium(R) M 1.73GHz" << 45;
        // Trimming at part edges drops the space between "M" and "1.73GHz", and the changed text
        // earns a different figure, 11 rather than 13.
        QTest::newRow("spaces at boundaries are lost")
            << brandParts("Pentium M    ", "   1.73GHz", "") << "Pentium M1.73GHz" << 11;
        QTest::newRow("space inside a part is kept")
            << brandParts("Pentium M 1.73GH", "z", "") << "Pentium M 1.73GHz" << 13;
        QTest::newRow("16-character parts")
            << QByteArray("Intel(R) Core(TM)2 Duo CPU     T7700  @ 2.40GHz\0", 48)
            << "Intel(R) Core(TM)2 Duo CPU     T7700  @ 2.40GHz" << 45;
        // With no zero byte in all 48 bytes, every byte is kept.
        QTest::newRow("full 48 characters")
            << QByteArray("AMD Athlon(tm) 64 Processor 3200+ abcdefghijklmn")
            << "AMD Athlon(tm) 64 Processor 3200+ abcdefghijklmn" << 62;
        // Each part ends at its first zero byte, so "garbage" is dropped, and the second part's
        // leading space is trimmed.
        QTest::newRow("early zero ends a part")
            << brandParts(QByteArray("Athlon\0garbage", 14), " 750 MHz", "") << "Athlon750 MHz"
            << 56;
        // An all-zero brand gives empty text and the figure 45.
        QTest::newRow("empty brand") << QByteArray(48, '\0') << "" << 45;
    }
    void cpu()
    {
        QFETCH(QByteArray, brand);
        QFETCH(QString, text);
        QFETCH(int, watts);
        sim::setCpuBrand(brand);
        Win32HwInfo hw;
        // Preset so that an empty result shows the text was overwritten, not left alone.
        QString got = QStringLiteral("stale");
        QVERIFY(hw.detectCPU(got));
        QCOMPARE(got, text);
        // The CPU figure is the same for low and high.
        QCOMPARE(hw.cpuWatts(true), watts);
        QCOMPARE(hw.cpuWatts(false), watts);
    }

    void cpuWithoutBrandLeaves_data()
    {
        QTest::addColumn<std::uint32_t>("highestLeaf");
        QTest::newRow("no extended leaves") << std::uint32_t(0);
        QTest::newRow("brand leaves not all offered") << std::uint32_t(0x80000003u);
    }
    void cpuWithoutBrandLeaves()
    {
        QFETCH(std::uint32_t, highestLeaf);
        // Brand leaves that the processor does not admit to are not read.
        sim::setCpuBrand("Intel(R) Pentium(R) 4 CPU 2.40GHz");
        // Leaf 0x80000000 reports the highest extended leaf; the brand needs leaves up to
        // 0x80000004, so 0 or 0x80000003 leaves it unread, the text empty and the figure 45.
        sim::setCpuidLeaf(0x80000000u, highestLeaf, 0, 0, 0);
        Win32HwInfo hw;
        QString text = QStringLiteral("stale");
        QVERIFY(hw.detectCPU(text));
        QCOMPARE(text, QString());
        QCOMPARE(hw.cpuWatts(false), 45);
    }

    void gfx_data()
    {
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("watts");
        QTest::newRow("GeForce") << QStringList{"NVIDIA GeForce 7900 GTX"}
                                 << "NVIDIA GeForce 7900 GTX" << 23;
        // Only the first adapter is described and priced.
        QTest::newRow("first adapter only")
            << QStringList{"ATI Radeon X800 GTO", "NVIDIA GeForce 6600"} << "ATI Radeon X800 GTO"
            << 21;
        // The upper-case name earns 6, the same as an empty name, while its mixed-case form earns
        // 21.
        QTest::newRow("upper case") << QStringList{"RADEON X800 GTO"} << "RADEON X800 GTO" << 6;
        QTest::newRow("empty string") << QStringList{""} << "" << 6;
        // The name is cut to 127 characters, "Radeon " plus 120, the field's size less its
        // terminating zero.
        QTest::newRow("cut to the field")
            << QStringList{QStringLiteral("Radeon ") + QString(200, QLatin1Char('x'))}
            << QStringLiteral("Radeon ") + QString(120, QLatin1Char('x')) << 24;
    }
    void gfx()
    {
        QFETCH(QStringList, devices);
        QFETCH(QString, text);
        QFETCH(int, watts);
        sim::setDisplayDevices(devices);
        Win32HwInfo hw;
        QString got = QStringLiteral("stale");
        QVERIFY(hw.detectGFX(got));
        QCOMPARE(got, text);
        QCOMPARE(hw.gfxWatts(true), watts);
        QCOMPARE(hw.gfxWatts(false), watts);
    }

    void gfxFailureKeepsTextAndWatts_data()
    {
        QTest::addColumn<QByteArray>("failing");
        QTest::newRow("no display device") << QByteArray();
        QTest::newRow("call fails") << QByteArray("EnumDisplayDevicesW");
    }
    void gfxFailureKeepsTextAndWatts()
    {
        QFETCH(QByteArray, failing);
        sim::setDisplayDevices({"NVIDIA GeForce 6600"});
        Win32HwInfo hw;
        QString text;
        QVERIFY(hw.detectGFX(text));
        if (failing.isEmpty())
            sim::setDisplayDevices({});
        else
            sim::setFailing(failing.constData());
        // Unlike a monitor failure, a failed adapter detection returns false but keeps the earlier
        // text and the 19 watts.
        QVERIFY(!hw.detectGFX(text));
        QCOMPARE(text, QStringLiteral("NVIDIA GeForce 6600"));
        QCOMPARE(hw.gfxWatts(false), 19);
    }
};

QTEST_GUILESS_MAIN(TestWin32HwInfo)
#include "tst_Win32HwInfo.moc"
