#include "engine/DeviceTables.h"

#include <QStandardPaths>
#include <QTest>

class TestDeviceTables : public QObject
{
    Q_OBJECT

private:
    DeviceTables tables;

    DataTable *table(const QString &name)
    {
        if (name == QLatin1String("monitor"))
            return tables.monitor();
        if (name == QLatin1String("disk"))
            return tables.disk();
        if (name == QLatin1String("cpu"))
            return tables.cpu();
        if (name == QLatin1String("gfx"))
            return tables.gfx();
        return tables.other();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        tables.fill();
    }

    void filledTables_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("lastPattern");
        QTest::newRow("monitor") << "monitor" << 7 << "30\" monitor";
        QTest::newRow("disk") << "disk" << 1 << "Disk";
        QTest::newRow("cpu") << "cpu" << 85 << ".*";
        QTest::newRow("gfx") << "gfx" << 46 << ".*";
        QTest::newRow("other") << "other" << 1 << ".*";
    }
    void filledTables()
    {
        QFETCH(QString, name);
        QFETCH(int, rows);
        QFETCH(QString, lastPattern);
        DataTable *t = table(name);
        QCOMPARE(QString::fromLatin1(t->tableName()), name);
        QCOMPARE(t->rowCount(), rows);
        QCOMPARE(t->pattern(rows - 1), lastPattern);
    }

    void gfxRefusesThreeRows()
    {
        DataTable *gfx = tables.gfx();
        // Row 12 (GTX) is gone, so row 11 is followed by row 13.
        QCOMPARE(gfx->pattern(10), QStringLiteral(".*GeForce.*7900.*GT.*"));
        QCOMPARE(gfx->pattern(11), QStringLiteral(".*GeForce.*FX.*5700.*"));
        for (int i = 0; i < gfx->rowCount(); ++i) {
            const QString p = gfx->pattern(i);
            QVERIFY2(p != QLatin1String(".*GeForce.*7900.*GTX.*") &&
                         p != QLatin1String(".*Radeon.*X1900.*XTX.*") &&
                         p != QLatin1String(".*Radeon.*X800.*GTO.*"),
                     qPrintable(p));
        }
        QCOMPARE(gfx->pattern(17), QStringLiteral(".*Geforce.?2.*"));
    }

    void cpuKeepsUnreachableDuplicate()
    {
        DataTable *cpu = tables.cpu();
        QCOMPARE(cpu->pattern(7), cpu->pattern(4));
        QCOMPARE(cpu->rowWatts(4).high, 26);
        QCOMPARE(cpu->rowWatts(7).high, 24);
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matched");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");

        QTest::newRow("cpu first match wins") << "cpu"
                                              << "Pentium M 1.73GHz" << true << 13 << 13;
        QTest::newRow("cpu next row") << "cpu"
                                      << "Pentium M 1.70GHz" << true << 10 << 10;
        QTest::newRow("cpu family row") << "cpu"
                                        << "Athlon(tm) 64 Processor 3200+" << true << 62 << 62;
        QTest::newRow("cpu general 64")
            << "cpu"
            << "Athlon(tm) 64 X2 Dual Core Processor 4200+" << true << 59 << 59;
        QTest::newRow("cpu whole text") << "cpu"
                                        << "Athlon 750 MHz" << true << 49 << 49;
        QTest::newRow("cpu whole text, longer") << "cpu"
                                                << "Athlon 750 MHz Processor" << true << 56 << 56;
        QTest::newRow("cpu plus repeats") << "cpu"
                                          << "Athlon XP 1900+" << true << 45 << 45;
        QTest::newRow("cpu duplicate row unreachable")
            << "cpu"
            << "Intel Pentium III 866 MHz" << true << 26 << 26;
        QTest::newRow("cpu dot crosses line break") << "cpu"
                                                    << "Pentium 4\nCPU 2.40GHz" << true << 46 << 46;
        QTest::newRow("cpu case-sensitive") << "cpu"
                                            << "pentium 4 2.40GHz" << true << 45 << 45;
        QTest::newRow("cpu empty") << "cpu"
                                   << "" << true << 45 << 45;
        QTest::newRow("cpu unknown") << "cpu"
                                     << "AMD EPYC 7763 64-Core Processor" << true << 45 << 45;

        QTest::newRow("gfx refused GTX") << "gfx"
                                         << "GeForce 7900 GTX" << true << 23 << 23;
        QTest::newRow("gfx refused GTO") << "gfx"
                                         << "Radeon X800 GTO" << true << 21 << 21;
        QTest::newRow("gfx case-sensitive") << "gfx"
                                            << "RADEON X800 GTO" << true << 6 << 6;
        QTest::newRow("gfx Geforce spelling") << "gfx"
                                              << "Geforce2 MX" << true << 8 << 8;
        QTest::newRow("gfx GeForce spelling") << "gfx"
                                              << "GeForce2 MX" << true << 4 << 4;
        QTest::newRow("gfx empty") << "gfx"
                                   << "" << true << 6 << 6;

        QTest::newRow("monitor class") << "monitor"
                                       << "17-19\" monitor" << true << 2 << 36;
        QTest::newRow("monitor trailing text") << "monitor"
                                               << "17-19\" monitor " << false << 0 << 0;
        QTest::newRow("monitor empty") << "monitor"
                                       << "" << false << 0 << 0;
        QTest::newRow("disk") << "disk"
                              << "Disk" << true << 1 << 8;
        QTest::newRow("disk lower case") << "disk"
                                         << "disk" << false << 0 << 0;
        QTest::newRow("other") << "other"
                               << ".*" << true << 3 << 15;
    }
    void lookup()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, matched);
        QFETCH(int, low);
        QFETCH(int, high);
        int gotLow = -1;
        int gotHigh = -1;
        QCOMPARE(table(name)->lookup(text, &gotLow, &gotHigh), matched);
        // A miss writes nothing.
        QCOMPARE(gotLow, matched ? low : -1);
        QCOMPARE(gotHigh, matched ? high : -1);
        // Each out-pointer is optional.
        int only = -1;
        QCOMPARE(table(name)->lookup(text, nullptr, &only), matched);
        QCOMPARE(only, matched ? high : -1);
        QCOMPARE(table(name)->lookup(text), matched);
    }

    void add_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("specific before general")
            << QByteArray(".*Athlon 750 MHz") << QByteArray(".*Athlon.*") << true;
        QTest::newRow("general before specific")
            << QByteArray(".*Athlon.*") << QByteArray(".*Athlon 750 MHz") << false;
        QTest::newRow("different pattern matching the text")
            << QByteArray(".*GeForce.*7900.*GT.*") << QByteArray(".*GeForce.*7900.*GTX.*") << false;
        QTest::newRow("identical, not matching itself")
            << QByteArray(".*Pentium.?III.*866.*MHz") << QByteArray(".*Pentium.?III.*866.*MHz")
            << true;
        QTest::newRow("identical literal") << QByteArray("Disk") << QByteArray("Disk") << false;
    }
    void add()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(bool, accepted);
        DataTable t;
        QVERIFY(t.add(first.constData(), 1, 2));
        QCOMPARE(t.add(second.constData(), 3, 4), accepted);
        QCOMPARE(t.rowCount(), accepted ? 2 : 1);
        if (accepted) {
            QCOMPARE(t.pattern(1), QString::fromLatin1(second));
            QCOMPARE(t.rowWatts(1).low, 3);
            QCOMPARE(t.rowWatts(1).high, 4);
        }
    }

    void nameIsAlwaysTerminated()
    {
        DataTable t;
        QCOMPARE(t.tableName(), "");
        t.setName("a-very-long-name");
        QCOMPARE(t.tableName(), "a-very-lo");
    }
};

QTEST_GUILESS_MAIN(TestDeviceTables)
#include "tst_DeviceTables.moc"
