/*
 * Checks the tables that DeviceTables fills and the DataTable they are built from. The filled
 * tables are checked for name, row count and chosen rows. lookup is checked against a reference
 * that runs each row's anchored expression in order and takes the first match. lookup answers
 * whether a row matched and writes that row's low and high watts through optional pointers,
 * writing nothing on a miss. Texts for the comparison are fixed samples plus variants built from
 * every pattern with a fixed seed. add refuses a row whose own pattern, read as plain text,
 * already matches an earlier row.
 */
#include "engine/DeviceTables.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {

// What a lookup must answer: the first row whose expression alone matches.
struct Reference
{
    // Each pattern must match the whole text, and '.' may cross line breaks; case stays
    // significant.
    explicit Reference(DataTable *table)
    {
        for (int i = 0; i < table->rowCount(); ++i)
            rows.append(QRegularExpression(QRegularExpression::anchoredPattern(table->pattern(i)),
                                           QRegularExpression::DotMatchesEverythingOption));
    }
    // Index of the first matching row, or -1, which lookup must report as a miss.
    int row(const QString &text) const
    {
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).match(text).hasMatch())
                return i;
        }
        return -1;
    }
    QVector<QRegularExpression> rows;
};

// Texts built from a pattern: each wildcard and quantifier filled in a few ways,
// so that they match the row itself or just miss it.
QStringList textsFrom(const QString &pattern, QRandomGenerator &random)
{
    // Fillers for '.*': nothing, spaces, a letter, a line break and symbols, so a row is matched
    // with no text, some text or text across a line break.
    static const QStringList fillers{"", " ", "x", "  ", "(R) ", "\n", "2", "+"};
    // The pattern's own characters make one text, and 12 rounds add variants, so each row yields
    // 13 texts.
    QStringList texts{pattern};
    for (int round = 0; round < 12; ++round) {
        QString text;
        for (int i = 0; i < pattern.size(); ++i) {
            const QChar c = pattern.at(i);
            const QChar next = i + 1 < pattern.size() ? pattern.at(i + 1) : QChar();
            // An escaped dot becomes a dot three times in four and otherwise a comma, which misses
            // the row.
            if (c == QLatin1Char('\\') && next == QLatin1Char('.')) {
                text += random.bounded(4) ? QStringLiteral(".") : QStringLiteral(",");
                // Skips the second character of the pair, which the step above has already filled
                // in.
                ++i;
            } else if (c == QLatin1Char('.') && next == QLatin1Char('*')) {
                text += fillers.at(random.bounded(fillers.size()));
                ++i;
            } else if (c == QLatin1Char('.') && next == QLatin1Char('?')) {
                text += random.bounded(2) ? QString() : QStringLiteral("-");
                ++i;
            } else if (next == QLatin1Char('+') || next == QLatin1Char('*')) {
                const int least = next == QLatin1Char('+') ? 1 : 0;
                text += QString(least + random.bounded(3), c);
                ++i;
            } else if (random.bounded(40) == 0) {
                // An occasional slip: a character dropped or changed in case.
                text += random.bounded(2) ? QString()
                                          : QString(c.isUpper() ? c.toLower() : c.toUpper());
            } else {
                text += c;
            }
        }
        texts.append(text);
    }
    return texts;
}

} // namespace

class TestDeviceTables : public QObject
{
    Q_OBJECT

private:
    DeviceTables tables;

    // Maps a data-row name to its table; any name not listed falls to the other table.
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
        // Filled once for every test function; the test functions only look rows up and never add
        // any.
        tables.fill();
    }

    void filledTables_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("lastPattern");
        // cpu, gfx and other end in '.*', a catch-all for any text, so lookups in those tables
        // never miss.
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
        // Rows 4 and 7 hold the same pattern with different high watts. Since the first match
        // wins, a matching text always gets row 4's 26, as the "duplicate row unreachable" lookup
        // row shows.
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
        // A lower-case text misses the specific rows and lands on the catch-all's 45 watts, the
        // same answer as the empty and unknown texts.
        QTest::newRow("cpu case-sensitive") << "cpu"
                                            << "pentium 4 2.40GHz" << true << 45 << 45;
        QTest::newRow("cpu empty") << "cpu"
                                   << "" << true << 45 << 45;
        QTest::newRow("cpu unknown") << "cpu"
                                     << "AMD EPYC 7763 64-Core Processor" << true << 45 << 45;

        // Texts for the refused rows still match through other rows of the table and get their
        // watts.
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
        // Monitor rows must cover the whole text and there is no catch-all, so one trailing space
        // is a miss.
        QTest::newRow("monitor trailing text") << "monitor"
                                               << "17-19\" monitor " << false << 0 << 0;
        QTest::newRow("monitor empty") << "monitor"
                                       << "" << false << 0 << 0;
        QTest::newRow("disk") << "disk"
                              << "Disk" << true << 1 << 8;
        QTest::newRow("disk lower case") << "disk"
                                         << "disk" << false << 0 << 0;
        // The literal text ".*" meets the table's only row, '.*', which matches anything.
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
        // Starting at -1 lets a miss be told apart from written values.
        int gotLow = -1;
        int gotHigh = -1;
        QCOMPARE(table(name)->lookup(text, &gotLow, &gotHigh), matched);
        // A miss writes nothing.
        QCOMPARE(gotLow, matched ? low : -1);
        QCOMPARE(gotHigh, matched ? high : -1);
        // Each out-pointer is optional.
        int only = -1;
        // Null for low must give the same answer and still fill high.
        QCOMPARE(table(name)->lookup(text, nullptr, &only), matched);
        QCOMPARE(only, matched ? high : -1);
        QCOMPARE(table(name)->lookup(text), matched);
    }

    // Qt's expressions refuse a text that is not valid UTF-16, even for ".*". A lone surrogate
    // stands for one character, so each text takes the row that its cleaned form takes.
    void lookupTakesLoneSurrogatesAsOneCharacter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clean");
        QTest::addColumn<int>("watts");
        // Lone surrogate units; high followed by low forms one valid pair.
        const QChar high(0xD800);
        const QChar low(0xDC00);
        const QChar replacement(QChar::ReplacementCharacter);
        QTest::newRow("gfx, high surrogate at the end")
            << "gfx" << QString("NVIDIA GeForce 7600 GS") + high
            << QString("NVIDIA GeForce 7600 GS") + replacement << 14;
        // ".?" between "Pentium" and "M" takes exactly one character.
        QTest::newRow("cpu, low surrogate inside")
            << "cpu" << QString("Intel Pentium") + low + "M 1.73GHz"
            << QString("Intel Pentium") + replacement + "M 1.73GHz" << 13;
        // Low before high is no pair, so each counts as one character; '.?' cannot take both, and
        // the text falls to the catch-all's 45.
        QTest::newRow("cpu, low before high is two characters")
            << "cpu" << QString("Intel Pentium") + low + high + "M 1.73GHz"
            << QString("Intel Pentium") + replacement + replacement + "M 1.73GHz" << 45;
        // The high-low pair stays as it is, and only the trailing low unit is replaced.
        QTest::newRow("gfx, catch-all") << "gfx" << QString("Matrox ") + high + low + low
                                        << QString("Matrox ") + high + low + replacement << 6;
        QTest::newRow("cpu, catch-all") << "cpu" << QString(high) << QString(replacement) << 45;
        // A valid pair is one character already and stays as it is.
        QTest::newRow("gfx, valid pair") << "gfx" << QString("GeForce 7600 GS ") + high + low
                                         << QString("GeForce 7600 GS ") + high + low << 14;
    }
    void lookupTakesLoneSurrogatesAsOneCharacter()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, clean);
        QFETCH(int, watts);
        QVERIFY(clean.isValidUtf16());
        int low = -1;
        int high = -1;
        // The clean text is looked up first, so the expected watts come from a text the
        // expressions accept.
        QVERIFY(table(name)->lookup(clean, &low, &high));
        QCOMPARE(high, watts);
        low = high = -1;
        QVERIFY(table(name)->lookup(text, &low, &high));
        // In these rows the matched row's low and high watts are equal, so one column serves both.
        QCOMPARE(low, watts);
        QCOMPARE(high, watts);
    }

    // The cached rows answer exactly as running every row's expression in turn.
    void lookupAgreesWithPlainMatching()
    {
        // A fixed seed gives the same generated texts on every run, so a failure can be repeated.
        QRandomGenerator random(1105);
        QStringList texts{"",
                          "Athlon XP 1900+",
                          "Intel Pentium III 866 MHz",
                          "GeForce 7900 GTX",
                          "Athlon(tm) 64 X2 Dual Core Processor 4200+",
                          "Pentium 4\nCPU 2.40GHz",
                          "Pentium  III 600 700 733 850 866 1000 1266 MHz"};
        // Texts from all tables are pooled first, so texts built for one table also probe every
        // other table.
        for (const char *name : {"monitor", "disk", "cpu", "gfx", "other"}) {
            DataTable *t = table(QString::fromLatin1(name));
            for (int i = 0; i < t->rowCount(); ++i)
                texts += textsFrom(t->pattern(i), random);
        }
        for (const char *name : {"monitor", "disk", "cpu", "gfx", "other"}) {
            DataTable *t = table(QString::fromLatin1(name));
            const Reference reference(t);
            for (const QString &text : qAsConst(texts)) {
                const int row = reference.row(text);
                int low = -1;
                int high = -1;
                // On a mismatch the table name and text are printed.
                QVERIFY2(t->lookup(text, &low, &high) == (row >= 0),
                         qPrintable(QString::fromLatin1(name) + QLatin1String(": ") + text));
                if (row >= 0) {
                    QCOMPARE(low, t->rowWatts(row).low);
                    QCOMPARE(high, t->rowWatts(row).high);
                }
            }
        }
    }

    // Patterns outside what the tables use still match as plain expressions do.
    void unusualPatterns_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matched");
        QTest::newRow("alternation") << QByteArray(".*Foo|Bar") << "Bar" << true;
        QTest::newRow("optional letter") << QByteArray("Ab?c") << "Ac" << true;
        QTest::newRow("starred letter") << QByteArray("Ab*c") << "Abbbc" << true;
        // '+' repeats only the character before it: "2800+" needs "280" followed by at least one
        // '0'.
        QTest::newRow("plus keeps one") << QByteArray("2800+.*") << "28000+" << true;
        QTest::newRow("plus needs one") << QByteArray("2800+.*") << "280+" << false;
        QTest::newRow("escaped dot") << QByteArray("1\\.5") << "1.5" << true;
        QTest::newRow("escaped dot is no wildcard") << QByteArray("1\\.5") << "125" << false;
        QTest::newRow("inline option") << QByteArray("(?i)disk") << "DISK" << true;
        QTest::newRow("class escape") << QByteArray("x\\d") << "x5" << true;
        // The class must cover the whole text, so the 'D' makes it miss.
        QTest::newRow("character class") << QByteArray("[A-C]+") << "ABDA" << false;
        QTest::newRow("counted") << QByteArray("a{2}b") << "aab" << true;
        QTest::newRow("lazy") << QByteArray("a.*?b") << "axxb" << true;
        QTest::newRow("group quantified") << QByteArray("(ab)?c") << "c" << true;
        QTest::newRow("invalid") << QByteArray("(abc") << "(abc" << false;
    }
    void unusualPatterns()
    {
        QFETCH(QByteArray, pattern);
        QFETCH(QString, text);
        QFETCH(bool, matched);
        DataTable t;
        // add accepts even an invalid pattern; only its match result is compared.
        QVERIFY(t.add(pattern.constData(), 1, 2));
        // Matching an invalid expression makes Qt print a warning, which is declared expected
        // here; such a row never matches.
        if (!QRegularExpression(QString::fromLatin1(pattern)).isValid())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("invalid QRegularExpression"));
        QCOMPARE(t.lookup(text), matched);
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
        // Read as text, this pattern does not match itself: after the word, the pattern's '.?'
        // meets the two characters ".?" and cannot reach "III".
        QTest::newRow("identical, not matching itself")
            << QByteArray(".*Pentium.?III.*866.*MHz") << QByteArray(".*Pentium.?III.*866.*MHz")
            << true;
        // A pattern without wildcards matches itself as text, so its copy is refused.
        QTest::newRow("identical literal") << QByteArray("Disk") << QByteArray("Disk") << false;
    }
    void add()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(bool, accepted);
        DataTable t;
        QVERIFY(t.add(first.constData(), 1, 2));
        // A specific text placed after a general pattern that matches it is refused; the reverse
        // order keeps both rows.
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
        // An unnamed table's name is empty; a longer name is cut to its first nine characters.
        QCOMPARE(t.tableName(), "");
        t.setName("a-very-long-name");
        QCOMPARE(t.tableName(), "a-very-lo");
    }
};

QTEST_GUILESS_MAIN(TestDeviceTables)
#include "tst_DeviceTables.moc"
