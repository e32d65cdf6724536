/*
 * Tests how SvEngine saves and loads its settings on a simulated machine: the stored file is
 * Base64 over XML, read back through readRaw and readXml. A test sets values on one engine and
 * saves them. It then checks the decoded XML text or loads it into a fresh Fixture engine, or
 * writes hand-made XML first and checks what an engine loads from it. initTestCase switches Qt's
 * standard paths to test mode and enables the simulation once; init resets the simulation and
 * deletes the settings folder before each test, so no file carries over. main either runs the
 * suite or, when SV_SAVE_LOOP is set, becomes the saving child that killedSaveLeavesAWholeFile
 * kills.
 */
#include "MockClock.h"
#include "tests/support/KWhTotals.h"
#include "tests/support/UserData.h"

#include "engine/SettingsFile.h"
#include "engine/SvEngine.h"
#include "winapi/sim.h"

#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

#include <clocale>
#include <cstdio>
#include <unistd.h>

namespace {

using namespace UserData;

// Gives the first child of the root element with the given name, or a null element when none
// exists; attribute() on a null element returns an empty string, so a missing section shows up as
// empty texts.
QDomElement section(const QDomDocument &doc, const QString &name)
{
    return doc.documentElement().firstChildElement(name);
}

// Parses the decoded XML of the saved file; a parse failure leaves the document null instead of
// failing the test, so tests that must know call setContent themselves or check isNull.
QDomDocument readDocument()
{
    QDomDocument doc;
    doc.setContent(readXml());
    return doc;
}

// An engine started on the simulated machine, so the applying setters write its scheme.
struct Fixture
{
    // initialise also reads the settings file: fileWithOverlongNameSavesReadably relies on engines
    // that show the file's values with no loadSettings call.
    Fixture() { initialised = engine.initialise(); }
    SvEngine engine;
    bool initialised;
};

// The monitor time-out of the scheme in force, in seconds.
DWORD appliedMonitorSeconds()
{
    // Reads back what the simulation holds as applied, so a default of 15 minutes shows as 900.
    return sim::appliedPowerValue(GUID_VIDEO_SUBGROUP, GUID_VIDEO_POWERDOWN_TIMEOUT);
}

// Every value set away from its default, with the characters XML must escape.
void fillEngine(SvEngine &e)
{
    e.setMode(3);
    // Two thirds has no exact 12-digit form, so it checks that the save rounds it to
    // 0.666666666667.
    e.setTreesSaved(2.0 / 3.0);
    // A value whose 12-digit text, 1e-05, parses back to the same double, so it must come back
    // exactly.
    e.setOilSaved(1e-05);
    // Fourteen significant digits, written as 12345.6789012 and so not equal after reloading.
    e.setPowerSaved(12345.678901234);
    e.setMonitorOffTime(7, true);
    e.setDiskOffTime(2, false);
    e.setPCOffTime(90, true);
    e.setPCOffOption(1);
    // Milliseconds and an afternoon hour exercise the time format, written as 143005123pm.
    e.setNoShutdownBefore(QTime(14, 30, 5, 123));
    // Missing blank after the second comma: the save writes the list back joined with a comma and
    // a blank.
    e.setNoShutdownIf(QStringLiteral("a.exe, my game.exe,c&d.exe"));
    // Carries each of the characters XML escapes in attributes, plus a non-ASCII letter.
    e.setUser(QStringLiteral("J\u00fcrgen <\"&'>"));
    // The password is written only in protected form, so these characters test the protection
    // round trip, not escaping.
    e.setPassword(QStringLiteral("p\u00e4ss&<\"\t"));
    e.setAddMySavings(false);
    e.setAccountRank(-42);
    e.setAccountPCCount(3);
    e.setAccountTrees(0.053);
    // A huge negative value, written as -1.5e+300.
    e.setAccountOil(-1.5e300);
    e.setAccountPower(1234.5);
    // Tab, newline and carriage return would be turned into blanks by attribute normalisation
    // unless written as character references.
    e.setUrlLogin(QStringLiteral("/l?u=%s&p=%S\tx\ny\rz"));
    e.setUrlStats(QStringLiteral("/s?\"quoted\" <tag>"));
    e.setLastShutdown(QDateTime(QDate(2008, 3, 7), QTime(14, 30, 5, 123)));
    e.setLastLocalStats(0.1);
    e.setLastSentStats(QStringLiteral("alpha"), 1.25);
    e.setLastSentStats(QStringLiteral("beta"), 2.5);
    // Sent-stats times are free text, kept as given.
    e.setLastSentStatsTime(QStringLiteral("alpha"), QStringLiteral("Mon Jan 5 10:00:00 2009"));
    e.setLastSentStatsTime(QStringLiteral("beta"), QStringLiteral("x & <y>"));
}

// Compares every value fillEngine sets, pair by pair; a failed QCOMPARE returns from this helper
// only, but the test is still marked failed. The PC-off time is compared through its controller.
void compareEngines(SvEngine &a, SvEngine &b)
{
    QCOMPARE(a.getMode(), b.getMode());
    QCOMPARE(a.getTreesSaved(), b.getTreesSaved());
    QCOMPARE(a.getOilSaved(), b.getOilSaved());
    QCOMPARE(a.getPowerSaved(), b.getPowerSaved());
    QCOMPARE(a.getMonitorOffTime(), b.getMonitorOffTime());
    QCOMPARE(a.isMonitorOffInMinutes(), b.isMonitorOffInMinutes());
    QCOMPARE(a.getDiskOffTime(), b.getDiskOffTime());
    QCOMPARE(a.isDiskOffInMinutes(), b.isDiskOffInMinutes());
    QCOMPARE(a.getPCOffController()->getConfiguredTime(true),
             b.getPCOffController()->getConfiguredTime(true));
    QCOMPARE(a.isPCOffInMinutes(), b.isPCOffInMinutes());
    QCOMPARE(a.getPCOffOption(), b.getPCOffOption());
    QCOMPARE(a.getNoShutdownBefore(), b.getNoShutdownBefore());
    QCOMPARE(a.getNoShutdownIf(), b.getNoShutdownIf());
    QCOMPARE(a.getUser(), b.getUser());
    QCOMPARE(a.getPassword(), b.getPassword());
    QCOMPARE(a.getAddMySavings(), b.getAddMySavings());
    QCOMPARE(a.getAccountRank(), b.getAccountRank());
    QCOMPARE(a.getAccountPCCount(), b.getAccountPCCount());
    QCOMPARE(a.getAccountTrees(), b.getAccountTrees());
    QCOMPARE(a.getAccountOil(), b.getAccountOil());
    QCOMPARE(a.getAccountPower(), b.getAccountPower());
    QCOMPARE(a.getUrlLogin(), b.getUrlLogin());
    QCOMPARE(a.getUrlStats(), b.getUrlStats());
    QCOMPARE(a.getLastShutdown(), b.getLastShutdown());
    QCOMPARE(a.getLastLocalStats(), b.getLastLocalStats());
    QCOMPARE(a.getLastSentStatsMap(), b.getLastSentStatsMap());
    QCOMPARE(a.getLastSentStatsTimeMap(), b.getLastSentStatsTimeMap());
}

// Reals survive the file to 12 significant digits.
bool sameReal(double a, double b)
{
    // Compares the 'g' texts at 12 significant digits, so 2/3 and its reloaded value both give
    // 0.666666666667.
    return QString::number(a, 'g', 12) == QString::number(b, 'g', 12);
}

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Test mode sends QStandardPaths to test locations, so the settings folder the tests
        // delete is never the user's own.
        QStandardPaths::setTestModeEnabled(true);
        sim::enable();
    }
    void init()
    {
        // Every test starts with a fresh simulated machine and no settings folder at all.
        sim::reset();
        QDir(folder()).removeRecursively();
    }

    void defaultFileMatchesGolden()
    {
        Fixture f;
        // setDefaults fixes every value, so the saved text can be compared byte for byte.
        f.engine.setDefaults();
        f.engine.saveSettings();
        // The golden copy holds the exact XML of a default save, not its Base64.
        QFile golden(QStringLiteral(SV_TEST_DATA_DIR "/default-userData.xml"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        const QByteArray expected = golden.readAll();
        // readXml gives the decoded XML.
        QCOMPARE(readXml(), expected);
        // One line of Base64, no newline at the end.
        QCOMPARE(readRaw(), expected.toBase64());
    }

    void everyValueRoundTrips()
    {
        // Engine a holds every value away from its default and saves the file that b and c then
        // load.
        Fixture a;
        fillEngine(a.engine);
        a.engine.saveSettings();
        // Kept to show later that a save with a password differs from one without.
        const QByteArray first = readRaw();

        Fixture b;
        b.engine.loadSettings();
        // 1e-05 survives exactly, while the two reals with more than 12 digits only match after
        // rounding.
        QCOMPARE(b.engine.getOilSaved(), 1e-05);
        QVERIFY(sameReal(b.engine.getTreesSaved(), 2.0 / 3.0));
        QVERIFY(sameReal(b.engine.getPowerSaved(), 12345.678901234));
        // Copying a's reals into b lets compareEngines check all remaining values for exact
        // equality.
        b.engine.setTreesSaved(a.engine.getTreesSaved());
        b.engine.setPowerSaved(a.engine.getPowerSaved());
        compareEngines(a.engine, b.engine);

        // The same values give the same text, byte for byte, except the password's
        // random nonce.
        Fixture c;
        // c holds what a saved; clearing both passwords removes the only random part of the text.
        c.engine.loadSettings();
        c.engine.setPassword(QString());
        a.engine.setPassword(QString());
        a.engine.saveSettings();
        const QByteArray second = readRaw();
        // c saves over a's second file; equal bytes show that loading and saving again changes
        // nothing.
        c.engine.saveSettings();
        QCOMPARE(readRaw(), second);
        // The first save carried a protected password, so it must differ from the password-free
        // one.
        QVERIFY(first != second);
    }

    // Checks the exact XML layout: one section per line indented by two blanks, sys children by
    // four, and a final newline, which makes the eleventh split piece empty.
    void attributesStandInTableOrder()
    {
        Fixture f;
        fillEngine(f.engine);
        f.engine.saveSettings();
        const QString xml = QString::fromUtf8(readXml());
        const QStringList lines = xml.split(QLatin1Char('\n'));
        // Ten lines of text and the empty piece after the final newline.
        QCOMPARE(lines.size(), 11);
        QCOMPARE(lines.at(0), QStringLiteral("<solvane>"));
        // The general line is checked by its start only.
        QVERIFY(lines.at(1).startsWith(
            QStringLiteral("  <general mode=\"3\" trees=\"0.666666666667\" oil=\"1e-05\" "
                           "power=\"12345.6789012\"/>")));
        QCOMPARE(lines.at(2),
                 QStringLiteral("  <adv monitorofftime=\"7\" diskofftime=\"2\" pcofftime=\"90\" "
                                "monitoroffinminutes=\"1\" diskoffinminutes=\"0\" "
                                "pcoffinminutes=\"1\" pcoffoption=\"1\" "
                                "noshutdownbefore=\"143005123pm\" "
                                "noshutdownif=\"a.exe, my game.exe, c&amp;d.exe\"/>"));
        // The protected password differs on each save, so this line is checked by its start and
        // end around it. The user shows that <, & and " are escaped while ' and > stand as they
        // are.
        QVERIFY(lines.at(3).startsWith(QStringLiteral(
            "  <myaccount user=\"J\u00fcrgen &lt;&quot;&amp;'>\" protectedpassword=\"")));
        QVERIFY(lines.at(3).endsWith(QStringLiteral(
            "\" addmysavings=\"0\" accountrank=\"-42\" accountpccount=\"3\" "
            "accounttrees=\"0.053\" accountoil=\"-1.5e+300\" accountpower=\"1234.5\"/>")));
        // Tab, newline and carriage return appear as &#x9;, &#xa; and &#xd;.
        QCOMPARE(lines.at(4), QStringLiteral("  <communication "
                                             "url_login=\"/l?u=%s&amp;p=%S&#x9;x&#xa;y&#xd;z\" "
                                             "url_stats=\"/s?&quot;quoted&quot; &lt;tag>\"/>"));
        // lastShutdown is day, month, year, then hours in 24-hour form, minutes, seconds,
        // milliseconds and am or pm: 7 March 2008 14:30:05.123 gives 07032008143005123pm.
        QCOMPARE(lines.at(5), QStringLiteral("  <sys lastShutdown=\"07032008143005123pm\" "
                                             "lastLocalStats=\"0.1\">"));
        // Each user of the sent-stats maps becomes an attribute of its child element.
        QCOMPARE(lines.at(6), QStringLiteral("    <lastSentStats alpha=\"1.25\" beta=\"2.5\"/>"));
        QCOMPARE(lines.at(7), QStringLiteral("    <lastSentStatsTime alpha=\"Mon Jan 5 10:00:00 "
                                             "2009\" beta=\"x &amp; &lt;y>\"/>"));
        QCOMPARE(lines.at(8), QStringLiteral("  </sys>"));
        QCOMPARE(lines.at(9), QStringLiteral("</solvane>"));
        QVERIFY(lines.at(10).isEmpty());
        // The plain password attribute is never written; only protectedpassword is.
        QVERIFY(!xml.contains(QLatin1String(" password=")));
    }

    // Pairs reals with their %.12g text and times with the hhmmsszzz text plus am or pm: noon
    // gives 120000000pm, 11:59:59.999 gives 115959999am, and an invalid time an empty text.
    void realsAndTimesWrite_data()
    {
        QTest::addColumn<double>("real");
        QTest::addColumn<QString>("realText");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("timeText");
        QTest::newRow("zero, midnight") << 0.0 << "0" << QTime(0, 0) << "000000000am";
        QTest::newRow("12.5, noon") << 12.5 << "12.5" << QTime(12, 0) << "120000000pm";
        QTest::newRow("0.053, before noon")
            << 0.053 << "0.053" << QTime(11, 59, 59, 999) << "115959999am";
        QTest::newRow("two thirds, afternoon")
            << 2.0 / 3.0 << "0.666666666667" << QTime(14, 30, 5, 123) << "143005123pm";
        QTest::newRow("small, late") << 1e-05 << "1e-05" << QTime(23, 59, 59, 999) << "235959999pm";
        // 1e15 has more digits than %g keeps without an exponent at 12 digits, so it is written
        // 1e+15.
        QTest::newRow("large, invalid") << 1e15 << "1e+15" << QTime() << "";
        QTest::newRow("negative") << -0.25 << "-0.25" << QTime(0, 0, 0, 1) << "000000001am";
    }
    void realsAndTimesWrite()
    {
        QFETCH(double, real);
        QFETCH(QString, realText);
        QFETCH(QTime, time);
        QFETCH(QString, timeText);
        char printed[64];
        // Checks first that each expected text matches the C library's %.12g, the format the file
        // is held to.
        std::snprintf(printed, sizeof printed, "%.12g", real);
        QCOMPARE(QString::fromLatin1(printed), realText);

        Fixture f;
        f.engine.setDefaults();
        f.engine.setPowerSaved(real);
        f.engine.setNoShutdownBefore(time);
        f.engine.saveSettings();
        const QDomDocument doc = readDocument();
        // The real goes into power and the time into noshutdownbefore, both checked in the XML.
        QCOMPARE(section(doc, "general").attribute("power"), realText);
        QCOMPARE(section(doc, "adv").attribute("noshutdownbefore"), timeText);

        Fixture g;
        g.engine.loadSettings();
        // Each listed real is short enough to reload exactly, and an invalid time reloads as
        // invalid.
        QCOMPARE(g.engine.getPowerSaved(), real);
        QCOMPARE(g.engine.getNoShutdownBefore(), time);
        QCOMPARE(g.engine.getNoShutdownBefore().isValid(), time.isValid());
    }

    void commaLocaleChangesNothing()
    {
        // The current C locale is kept so it can be put back afterwards.
        const QByteArray before = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            QSKIP("de_DE.UTF-8 is not generated; run scripts/install-deps.sh");
        // Qt's default locale is switched too, so neither C nor Qt formatting would give a dot by
        // chance.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        char printed[32];
        std::snprintf(printed, sizeof printed, "%.12g", 12.5);
        // Proves the comma locale is really in force, so a writer that used it would be caught.
        QCOMPARE(QByteArray(printed), QByteArray("12,5")); // the locale is in force

        Fixture f;
        f.engine.setDefaults();
        f.engine.setPowerSaved(12.5);
        f.engine.setAccountPower(1234567.25);
        f.engine.setLastSentStats(QStringLiteral("alpha"), 0.5);
        f.engine.saveSettings();
        const QDomDocument doc = readDocument();
        Fixture g;
        // Loading happens while the comma locale is still in force.
        g.engine.loadSettings();

        // Both locales are restored before any QCOMPARE, since a failing one returns at once and
        // would leave the German locale for the tests after it.
        QLocale::setDefault(QLocale::c());
        std::setlocale(LC_ALL, before.constData());
        // The file keeps a dot whatever the locale.
        QCOMPARE(section(doc, "general").attribute("power"), QStringLiteral("12.5"));
        QCOMPARE(section(doc, "myaccount").attribute("accountpower"), QStringLiteral("1234567.25"));
        QCOMPARE(g.engine.getPowerSaved(), 12.5);
        QCOMPARE(g.engine.getAccountPower(), 1234567.25);
        QCOMPARE(g.engine.getLastSentStats(QStringLiteral("alpha")), 0.5);
    }

    // The kWh totals are read below 5e24 in magnitude as the file writes them, to 12 digits:
    // a figure the first load takes is saved as a text the next start takes as well, and one
    // whose written form would reach the limit reads as 0 at once, not after the next save.
    void kWhTotalsAtTheLimitSurviveARestart_data()
    {
        // The figure stands in power, accountpower, lastLocalStats and lastSentStats; written
        // is each as the save writes it.
        QTest::addColumn<QString>("figure");
        QTest::addColumn<QString>("written");

        // The figure is the text put into the file; written is the text the save must produce from
        // what the first engine took.
        QTest::newRow("4.99e24") << "4.99e24"
                                 << "4.99e+24";
        QTest::newRow("largest 12-digit figure") << "4.99999999999e24"
                                                 << "4.99999999999e+24";
        QTest::newRow("below the rounding boundary") << "4.999999999994e24"
                                                     << "4.99999999999e+24";
        QTest::newRow("just below it, the double before 4.999999999995e24")
            << "4.999999999994999e24"
            << "4.99999999999e+24";
        // Here %.12g would round to 5e+24 and reach the limit, so the first load takes 0 and the
        // save writes 0.
        QTest::newRow("at it (the double just above)") << "4.999999999995e24"
                                                       << "0";
        QTest::newRow("above it") << "4.999999999996e24"
                                  << "0";
        QTest::newRow("5e24") << "5e24"
                              << "0";
        QTest::newRow("negative, just below") << "-4.999999999994999e24"
                                              << "-4.99999999999e+24";
        QTest::newRow("negative, at it") << "-4.999999999995e24"
                                         << "0";
        QTest::newRow("negative largest") << "-4.99999999999e24"
                                          << "-4.99999999999e+24";
        // Fourteen nines round up to 5e+24 at 12 digits, so this figure is taken as 0 as well.
        QTest::newRow("14 nines, rounds up") << "4.99999999999999e24"
                                             << "0";
        QTest::newRow("negative, 13 nines, rounds up") << "-4.9999999999999e24"
                                                       << "0";
        QTest::newRow("4.9999999999996e24, rounds up") << "4.9999999999996e24"
                                                       << "0";
    }
    void kWhTotalsAtTheLimitSurviveARestart()
    {
        QFETCH(QString, figure);
        QFETCH(QString, written);
        // One figure goes into all four kWh totals: power, accountpower, lastLocalStats and ann's
        // lastSentStats entry.
        writeXml(QStringLiteral("<solvane><general mode=\"3\" power=\"%1\"/>"
                                "<myaccount user=\"ann\" accountpower=\"%1\"/>"
                                "<sys lastLocalStats=\"%1\"><lastSentStats ann=\"%1\"/>"
                                "<lastSentStatsTime/></sys></solvane>")
                     .arg(figure)
                     .toUtf8());
        Fixture first;
        QVERIFY(first.initialised);
        // The ann entry is kept even when its value is taken as 0.
        QCOMPARE(first.engine.getLastSentStatsMap().keys(), QStringList{"ann"});
        // The four totals as the first engine holds them after its start.
        const QList<double> taken = KWhTotals::held(first.engine, "ann");
        first.engine.saveSettings();
        // The four totals as they stand in the saved XML.
        const QStringList texts = KWhTotals::written("ann");

        // The next start: a fresh engine loads the saved file.
        Fixture second;
        QVERIFY(second.initialised);
        // An empty result means the second start took each written text as written; otherwise it
        // is the message shown on failure.
        const QString wrong =
            KWhTotals::readAsWritten(taken, KWhTotals::held(second.engine, "ann"), texts);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // A figure whose written form would reach the limit was never taken.
        QCOMPARE(texts, QStringList(4, written));
    }

    void textsRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("integer");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<double>("real");
        // A nonzero integer reads as a true flag: "2" gives true and "-3" does too.
        QTest::newRow("two") << "2" << 2 << true << 2.0;
        // Text that is not a whole number reads as 0 and false.
        QTest::newRow("yes") << "yes" << 0 << false << 0.0;
        QTest::newRow("empty") << "" << 0 << false << 0.0;
        QTest::newRow("negative") << "-3" << -3 << true << -3.0;
        // A decimal comma does not parse as a number, so even the real reads 0.
        QTest::newRow("decimal comma") << "1,5" << 0 << false << 0.0;
        QTest::newRow("exponent") << "1e-05" << 0 << false << 1e-05;
        // nan and the infinities read as 0.0 for the real.
        QTest::newRow("nan") << "nan" << 0 << false << 0.0;
        QTest::newRow("inf") << "inf" << 0 << false << 0.0;
        QTest::newRow("-inf") << "-inf" << 0 << false << 0.0;
        // Too large for an int, so the integer and flag read 0 and false, while the real still
        // takes the value.
        QTest::newRow("overflow") << "99999999999" << 0 << false << 99999999999.0;
    }
    void textsRead()
    {
        QFETCH(QString, text);
        QFETCH(int, integer);
        QFETCH(bool, flag);
        QFETCH(double, real);
        // Escaped so any text sits safely inside the attribute quotes.
        QString value = text.toHtmlEscaped();
        const QByteArray xml =
            QStringLiteral("<solvane><general mode=\"3\" power=\"%1\"/>"
                           "<adv monitorofftime=\"%1\" monitoroffinminutes=\"%1\"/>"
                           "<myaccount accountrank=\"%1\" addmysavings=\"%1\"/></solvane>")
                .arg(value)
                .toUtf8();
        writeXml(xml);
        Fixture f;
        f.engine.loadSettings();
        // mode 3 proves the file itself was read.
        QCOMPARE(f.engine.getMode(), 3);
        QCOMPARE(f.engine.getPowerSaved(), real);
        // The engine holds a negative time as never.
        QCOMPARE(f.engine.getMonitorOffTime(), qMax(integer, 0));
        QCOMPARE(f.engine.isMonitorOffInMinutes(), flag);
        // accountrank takes negative values as they are, unlike the monitor time.
        QCOMPARE(f.engine.getAccountRank(), integer);
        QCOMPARE(f.engine.getAddMySavings(), flag);
    }

    void unreadableFileTakesDefaults_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("raw");
        // No file at all: init has removed the folder, and nothing is written.
        QTest::newRow("no file") << false << QByteArray();
        QTest::newRow("empty file") << true << QByteArray();
        // Valid Base64 whose content is not XML.
        QTest::newRow("not xml") << true << QByteArray("not xml at all").toBase64();
        // XML cut off in the middle of an element.
        QTest::newRow("cut off") << true << QByteArray("<solvane><general mode=\"2\"").toBase64();
    }
    void unreadableFileTakesDefaults()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, raw);
        if (exists)
            writeRaw(raw);
        Fixture f;
        // Values set before loading show which ones an unreadable file resets: the user returns to
        // its default, while lastLocalStats keeps 5.0.
        f.engine.setUser(QStringLiteral("someone"));
        f.engine.setLastLocalStats(5.0);
        f.engine.loadSettings();
        QCOMPARE(f.engine.getUser(), QStringLiteral("solvane"));
        QCOMPARE(f.engine.getMode(), 0);
        QCOMPARE(f.engine.getNoShutdownBefore(), QTime(0, 0));
        QCOMPARE(f.engine.getLastLocalStats(), 5.0);
        QVERIFY(f.initialised);
        // The default monitor time of 15 minutes is applied as 900 seconds.
        QCOMPARE(appliedMonitorSeconds(), DWORD(15 * 60));
        // The default disk time, 1 not in minutes, is applied as 3600 seconds.
        QCOMPARE(sim::appliedPowerValue(GUID_DISK_SUBGROUP, GUID_DISK_POWERDOWN_TIMEOUT),
                 DWORD(3600));

        // A save after defaults writes all five sections in this order.
        f.engine.saveSettings();
        const QDomDocument doc = readDocument();
        QStringList sections;
        for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull();
             e = e.nextSiblingElement())
            sections << e.tagName();
        QCOMPARE(sections, (QStringList{"general", "adv", "myaccount", "communication", "sys"}));
    }

    void base64WithLineBreaksReads()
    {
        // Another root name, an unknown element and stray text are ignored; the user holds an
        // encoded newline.
        const QByteArray b64 = QByteArray("<other><myaccount user=\"x&#xa;y\"/><unknown/>text<sys "
                                          "lastLocalStats=\"4.5\"/></other>")
                                   .toBase64();
        QByteArray broken;
        // Inserts CR, LF, a blank and a tab after every ten Base64 characters; the reader must
        // skip them all.
        for (int i = 0; i < b64.size(); i += 10)
            broken += b64.mid(i, 10) + "\r\n \t";
        writeRaw(broken);
        Fixture f;
        f.engine.loadSettings();
        // The &#xa; reference becomes a real newline.
        QCOMPARE(f.engine.getUser(), QStringLiteral("x\ny"));
        QCOMPARE(f.engine.getLastLocalStats(), 4.5);
    }

    void absentSectionsKeepValues()
    {
        // Only general exists, so every other section is absent.
        writeXml("<solvane><general mode=\"3\"/></solvane>");
        Fixture f;
        // Values set before loading are the ones absent sections must leave alone.
        f.engine.setMonitorOffTime(7, true);
        f.engine.setUser(QStringLiteral("kept"));
        f.engine.setUrlLogin(QStringLiteral("/kept"));
        f.engine.setLastLocalStats(7.0);
        f.engine.setPowerSaved(9.0);
        f.engine.loadSettings();
        QCOMPARE(f.engine.getMode(), 3);
        // 7 minutes gives 420 seconds.
        QCOMPARE(appliedMonitorSeconds(), DWORD(7 * 60)); // no preset, no stored times
        QCOMPARE(f.engine.getUser(), QStringLiteral("kept"));
        QCOMPARE(f.engine.getUrlLogin(), QStringLiteral("/kept"));
        QCOMPARE(f.engine.getLastLocalStats(), 7.0);
        // Absent attributes of a present section take their defaults.
        QCOMPARE(f.engine.getPowerSaved(), 0.0);
    }

    void absentAttributesTakeDefaults()
    {
        // The clock is fixed at 18:00 because an absent noshutdownbefore takes the current time.
        MockClock clock(QDateTime(QDate(2026, 1, 2), QTime(18, 0, 0, 0)));
        // Each section is present but empty, so every attribute in it takes its default.
        writeXml("<solvane><adv/><myaccount/><communication/><sys/></solvane>");
        Fixture f;
        f.engine.loadSettings();
        QCOMPARE(f.engine.getMonitorOffTime(), 15);
        QVERIFY(f.engine.isMonitorOffInMinutes());
        QCOMPARE(f.engine.getDiskOffTime(), 1);
        QVERIFY(!f.engine.isDiskOffInMinutes());
        QCOMPARE(f.engine.getPCOffController()->getConfiguredTime(true), 0);
        // The default is the mocked clock's time.
        QCOMPARE(f.engine.getNoShutdownBefore(), QTime(18, 0, 0, 0));
        QCOMPARE(f.engine.getUser(), QStringLiteral("solvane"));
        QVERIFY(f.engine.getPassword().isEmpty());
        QVERIFY(f.engine.getAddMySavings());
        QCOMPARE(f.engine.getUrlLogin(),
                 QStringLiteral("/client/clientLogin?username=%s&password=%S&clientId=%i"));
        // With no lastShutdown the shutdown time stays invalid.
        QVERIFY(!f.engine.getLastShutdown().isValid());
    }

    // The defaults that equal a freshly constructed engine's values: set otherwise first, so
    // only the defaults can bring them back.
    void absentAttributesTakeDefaultsOverOtherValues()
    {
        // Both sections are present and empty.
        writeXml("<solvane><adv/><communication/></solvane>");
        Fixture f;
        // Non-default values, so that only the defaults can bring them back.
        f.engine.setDiskOffTime(7, true);
        f.engine.setPCOffTime(5, true);
        f.engine.setPCOffOption(1);
        f.engine.setUrlStats(QStringLiteral("/other"));
        f.engine.loadSettings();
        QCOMPARE(f.engine.getDiskOffTime(), 1);
        QVERIFY(!f.engine.isDiskOffInMinutes());
        QCOMPARE(f.engine.getPCOffController()->getConfiguredTime(true), 0);
        QVERIFY(!f.engine.isPCOffInMinutes());
        // The PC-off option returns to 0.
        QCOMPARE(f.engine.getPCOffOption(), 0);
        QCOMPARE(f.engine.getUrlStats(),
                 QStringLiteral("/client/clientStats?username=%s&kWh=%s&clientId=%d&kWhLocal=%s"));
    }

    void emptyAttributesReadEmpty()
    {
        // Present but empty attributes differ from absent ones: they read as 0, false, invalid or
        // empty, not as the defaults.
        writeXml("<solvane><adv monitorofftime=\"\" monitoroffinminutes=\"\" diskofftime=\"\" "
                 "noshutdownbefore=\"\" noshutdownif=\"\"/><myaccount user=\"\" "
                 "addmysavings=\"\" protectedpassword=\"\" password=\"plain\"/><sys "
                 "lastShutdown=\"\" lastLocalStats=\"\"/></solvane>");
        Fixture f;
        // Non-empty values set first, so the empty file values must visibly clear them.
        f.engine.setNoShutdownIf(QStringLiteral("a.exe"));
        f.engine.setLastShutdown(QDateTime::currentDateTime());
        f.engine.loadSettings();
        QCOMPARE(f.engine.getMonitorOffTime(), 0);
        QVERIFY(!f.engine.isMonitorOffInMinutes());
        QCOMPARE(f.engine.getDiskOffTime(), 0);
        // An empty time reads as invalid, not as midnight.
        QVERIFY(!f.engine.getNoShutdownBefore().isValid());
        QVERIFY(f.engine.getNoShutdownIf().isEmpty());
        QVERIFY(f.engine.getUser().isEmpty());
        QVERIFY(!f.engine.getAddMySavings());
        QVERIFY(f.engine.getPassword().isEmpty()); // protectedpassword wins
        QVERIFY(!f.engine.getLastShutdown().isValid());
    }

    void pcOffTimeIsWrittenInItsUnit()
    {
        Fixture f;
        f.engine.setDefaults();
        // Sets the time in its unit and then sets the controller's configured time apart; the file
        // holds the former.
        f.engine.setPCOffTime(2, false);
        // The 125 on the controller must not reach the file.
        f.engine.getPCOffController()->setConfiguredTime(125);
        f.engine.saveSettings();
        const QDomElement adv = section(readDocument(), "adv");
        QCOMPARE(adv.attribute("pcofftime"), QStringLiteral("2"));
        QCOMPARE(adv.attribute("pcoffinminutes"), QStringLiteral("0"));
    }

    void noShutdownIfList()
    {
        Fixture f;
        f.engine.setDefaults();
        // A list is written joined with a comma and a blank.
        f.engine.setNoShutdownIfList({"a.exe", "b.exe"});
        f.engine.saveSettings();
        QCOMPARE(section(readDocument(), "adv").attribute("noshutdownif"),
                 QStringLiteral("a.exe, b.exe"));
        Fixture g;
        g.engine.loadSettings();
        // Reading splits the text back into the list.
        QCOMPARE(g.engine.getNoShutdownIf(), (QStringList{"a.exe", "b.exe"}));

        // An empty list is still written as a present, empty attribute.
        g.engine.setNoShutdownIf(QString());
        g.engine.saveSettings();
        const QDomElement adv = section(readDocument(), "adv");
        QVERIFY(adv.hasAttribute("noshutdownif"));
        QVERIFY(adv.attribute("noshutdownif").isEmpty());
    }

    void passwordRule()
    {
        // A plain password from an older file loads; the next save protects it.
        writeXml("<solvane><myaccount user=\"u\" password=\"old &amp; plain\"/></solvane>");
        Fixture f;
        f.engine.loadSettings();
        // The &amp; in the file reads as a plain ampersand.
        QCOMPARE(f.engine.getPassword(), QStringLiteral("old & plain"));
        f.engine.saveSettings();
        const QDomElement account = section(readDocument(), "myaccount");
        QVERIFY(!account.hasAttribute("password"));
        QVERIFY(!account.attribute("protectedpassword").isEmpty());
        // Neither the plain attribute nor the text of the password remains in the XML after the
        // save.
        QVERIFY(!readXml().contains("plain"));

        Fixture g;
        g.engine.loadSettings();
        // The protected form written by f loads back to the same password.
        QCOMPARE(g.engine.getPassword(), QStringLiteral("old & plain"));

        // Another user's (or a damaged) protected password reads as empty; the rest loads.
        sim::replaceDataProtectionKey();
        Fixture h;
        h.engine.loadSettings();
        QVERIFY(h.engine.getPassword().isEmpty());
        QCOMPARE(h.engine.getUser(), QStringLiteral("u"));

        // A protectedpassword that is not Base64 still takes precedence over the plain attribute,
        // so the password reads empty.
        writeXml("<solvane><myaccount user=\"v\" protectedpassword=\"%%%not base64\" "
                 "password=\"plain\"/></solvane>");
        Fixture i;
        i.engine.loadSettings();
        QVERIFY(i.engine.getPassword().isEmpty());
        QCOMPARE(i.engine.getUser(), QStringLiteral("v"));
    }

    void sectionTwiceLaterWins()
    {
        // The same section twice: the later one is read alone, not merged with the earlier.
        writeXml("<solvane><myaccount user=\"first\" accountrank=\"1\"/>"
                 "<myaccount user=\"second\"/></solvane>");
        Fixture f;
        f.engine.loadSettings();
        QCOMPARE(f.engine.getUser(), QStringLiteral("second"));
        // accountrank stood only in the first section, so it takes its default.
        QCOMPARE(f.engine.getAccountRank(), 0);
    }

    void perUserEntriesAddToTheMaps()
    {
        // Two elements with the same name, each holding a different user.
        writeXml("<solvane><sys><lastSentStats alpha=\"1.5\"/><lastSentStats beta=\"9\"/>"
                 "</sys></solvane>");
        Fixture f;
        // A value set before loading shows that loading adds entries to the maps without clearing
        // them.
        f.engine.setLastSentStats(QStringLiteral("kept"), 3.0);
        f.engine.loadSettings();
        QCOMPARE(f.engine.getLastSentStats(QStringLiteral("alpha")), 1.5);
        QCOMPARE(f.engine.getLastSentStats(QStringLiteral("kept")), 3.0);
        // Only the first child of each name is read.
        QVERIFY(!f.engine.getLastSentStatsMap().contains(QStringLiteral("beta")));
    }

    // Names and values as the reader gives them, whatever the values hold; the element's
    // children are no entries.
    void perUserEntriesReadExactly()
    {
        // Attribute names with a dot, a colon and a dash, single quotes and blanks round the
        // equals sign; the element's text, including f="9", and its child's f attribute are not
        // entries.
        writeXml("<solvane><sys><lastSentStats a.b=\"1.5\" ns:c='2' d-e = \"3\">text \"q\" "
                 "f=\"9\"<x f=\"4\"/></lastSentStats><lastSentStatsTime a.b=\"say "
                 "&quot;hi&quot; = x\" ns:c=\" two  blanks \" d-e=\"&#xa;l&#x9;&lt;&gt;&amp;'\" "
                 "g=\"\" h='\"'/></sys></solvane>");
        Fixture f;
        f.engine.loadSettings();
        // The three names come back as written, each with its value.
        const QMap<QString, double> kWh{{"a.b", 1.5}, {"ns:c", 2.0}, {"d-e", 3.0}};
        QCOMPARE(f.engine.getLastSentStatsMap(), kWh);
        // Entities and character references decode to their characters, and blanks in a value are
        // kept as they are.
        const QMap<QString, QString> sent{{"a.b", "say \"hi\" = x"},
                                          {"ns:c", " two  blanks "},
                                          {"d-e", "\nl\t<>&'"},
                                          {"g", ""},
                                          {"h", "\""}};
        QCOMPARE(f.engine.getLastSentStatsTimeMap(), sent);
    }

    void manyUsersRoundTrip()
    {
        Fixture f;
        f.engine.setDefaults();
        // Every third name holds a blank, @ and quotes, so it cannot stand as an XML attribute
        // name as it is.
        for (int i = 0; i < 2000; ++i) {
            const QString name =
                i % 3 ? QStringLiteral("user%1").arg(i) : QStringLiteral("user %1@\"x\"").arg(i);
            f.engine.setLastSentStats(name, i * 0.5);
            f.engine.setLastSentStatsTime(name, QStringLiteral("t=\"%1\"").arg(i));
        }
        f.engine.saveSettings();
        Fixture g;
        g.engine.loadSettings();
        // Both maps, two thousand entries each, come back whole.
        QCOMPARE(g.engine.getLastSentStatsMap(), f.engine.getLastSentStatsMap());
        QCOMPARE(g.engine.getLastSentStatsTimeMap(), f.engine.getLastSentStatsTimeMap());
    }

    void valuesXmlCannotCarryAreDropped()
    {
        Fixture f;
        f.engine.setDefaults();
        // Holds characters XML cannot carry: control characters other than tab, U+FFFE, U+FFFF and
        // lone surrogates.
        QString odd = QStringLiteral("a\u0001b\u001fc\td");
        odd += QChar(0xFFFE);
        odd += QChar(0xFFFF);
        odd += QChar(0xD800); // lone high surrogate
        odd += QStringLiteral("e");
        odd += QChar(0xDC00); // lone low surrogate
        // A well-formed surrogate pair must survive.
        odd += QString::fromUcs4(U"\U0001F600");
        f.engine.setUser(odd);
        // A leading NUL on the stats URL.
        f.engine.setUrlStats(QString(QChar(0)) + QStringLiteral("x"));
        f.engine.setLastSentStatsTime(QStringLiteral("alpha"), QStringLiteral("\u0002t"));
        f.engine.saveSettings();

        Fixture g;
        g.engine.loadSettings();
        // Only the characters XML can carry remain: abc, tab, de and the paired character.
        QCOMPARE(g.engine.getUser(), QStringLiteral("abc\tde") + QString::fromUcs4(U"\U0001F600"));
        QCOMPARE(g.engine.getUrlStats(), QStringLiteral("x"));
        QCOMPARE(g.engine.getLastSentStatsTime(QStringLiteral("alpha")), QStringLiteral("t"));
    }

    void userNamesComeBackUnchanged_data()
    {
        QTest::addColumn<QString>("name");
        // asIs is true when the name is written as the attribute name itself and false when it
        // must be escaped.
        QTest::addColumn<bool>("asIs");
        QTest::newRow("plain") << "alpha" << true;
        QTest::newRow("non-ascii letters") << "J\u00fcrgen_\u00e9t\u00e9-2.0" << true;
        // _x followed by a letter that does not form an escape stays as it is.
        QTest::newRow("underscore x") << "_xavier" << true;
        QTest::newRow("blank and at") << "john doe@mail" << false;
        QTest::newRow("leading digit") << "1abc" << false;
        QTest::newRow("leading dash") << "-abc" << false;
        QTest::newRow("colon") << "ns:name" << false;
        // Names may not start with xml in any case, so it is escaped.
        QTest::newRow("xml prefix") << "XmLuser" << false;
        // A name that looks like an escape must itself be escaped so it reads back as written.
        QTest::newRow("escape lookalike") << "_x0041_" << false;
        QTest::newRow("lookalike made by escape") << "_xABCD:" << false;
        QTest::newRow("quotes and amp") << "a\"b&c<d>" << false;
        QTest::newRow("control and tab") << "a\u0001\tb" << false;
        // Characters outside the basic plane may start a name, so it stays as it is.
        QTest::newRow("astral") << QString::fromUcs4(U"\U0001F600smile") << true;
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x" << false;
        QTest::newRow("nul") << QString(QChar(0)) + "n" << false;
        QTest::newRow("byte-order mark") << QString(QChar(0xFEFF)) + "n" << false;
        QTest::newRow("astral pair first") << QString::fromUcs4(U"\U0001F600") << true;
    }
    void userNamesComeBackUnchanged()
    {
        QFETCH(QString, name);
        QFETCH(bool, asIs);
        Fixture f;
        f.engine.setDefaults();
        f.engine.setLastSentStats(name, 2.5);
        f.engine.setLastSentStatsTime(name, QStringLiteral("time"));
        // An empty name is left out, so the element holds two attributes.
        f.engine.setLastSentStats(QString(), 1.0); // an empty name is not written
        f.engine.setLastSentStats(QStringLiteral("zeta"), 3.5);
        f.engine.saveSettings();

        const QDomDocument doc = readDocument();
        QVERIFY(!doc.isNull());
        const QDomElement stats = section(doc, "sys").firstChildElement("lastSentStats");
        QCOMPARE(stats.attributes().count(), 2);
        // The raw name is present only when it needed no escaping.
        QCOMPARE(stats.hasAttribute(name), asIs);

        Fixture g;
        g.engine.loadSettings();
        // Escaped or not, the name reads back exactly, with both its entries.
        QCOMPARE(g.engine.getLastSentStatsMap().size(), 2);
        QCOMPARE(g.engine.getLastSentStats(name), 2.5);
        QCOMPARE(g.engine.getLastSentStatsTime(name), QStringLiteral("time"));
        QCOMPARE(g.engine.getLastSentStats(QStringLiteral("zeta")), 3.5);
    }

    // Qt's reader takes back attribute names of at most 4,096 UTF-16 code units; a longer
    // one fails the file or reads as another name, so its entry is not written.
    void overlongNamesAreLeftOut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kept");
        const QString astral = QString::fromUcs4(U"\U0001F600");
        // "xml" may not begin a name: the x is written as _x0078_, six more characters.
        QTest::newRow("escaped to 4096") << "xml" + QString(4087, 'a') << true;
        QTest::newRow("escaped to 4097") << "xml" + QString(4088, 'a') << false;
        // 4096 as given, but 4102 once escaped, so it is left out.
        QTest::newRow("escaped from 4096") << "xml" + QString(4093, 'a') << false;
        QTest::newRow("plain 4096") << QString(4096, 'a') << true;
        QTest::newRow("plain 4097") << QString(4097, 'a') << false;
        // A character outside the basic plane counts as two code units: 2 + 4094 = 4096.
        QTest::newRow("astral, 4096 code units") << astral + QString(4094, 'a') << true;
        QTest::newRow("astral, 4097 code units") << astral + QString(4095, 'a') << false;
        // Each blank is escaped to seven characters: 1 + 585 × 7 = 4096, while 586 blanks give
        // 4103.
        QTest::newRow("blanks escaped to 4096") << "a" + QString(585, ' ') << true;
        QTest::newRow("blanks escaped to 4103") << "a" + QString(586, ' ') << false;
    }
    void overlongNamesAreLeftOut()
    {
        QFETCH(QString, name);
        QFETCH(bool, kept);
        Fixture f;
        f.engine.setDefaults();
        // The other values show that leaving one name out does not spoil the rest of the file.
        f.engine.setPowerSaved(123.5);
        f.engine.setUser(QStringLiteral("keepme"));
        f.engine.setLastSentStats(name, 2.5);
        f.engine.setLastSentStatsTime(name, QStringLiteral("time"));
        f.engine.setLastSentStats(QStringLiteral("zeta"), 3.5);
        f.engine.setLastSentStatsTime(QStringLiteral("zeta"), QStringLiteral("later"));
        f.engine.saveSettings();
        QDomDocument doc;
        // The saved file must parse whatever the name's length.
        QVERIFY(doc.setContent(readXml()));

        Fixture g;
        g.engine.loadSettings();
        QCOMPARE(g.engine.getPowerSaved(), 123.5);
        QCOMPARE(g.engine.getUser(), QStringLiteral("keepme"));
        QCOMPARE(g.engine.getLastSentStats(QStringLiteral("zeta")), 3.5);
        QCOMPARE(g.engine.getLastSentStatsTime(QStringLiteral("zeta")), QStringLiteral("later"));
        QCOMPARE(g.engine.getLastSentStatsMap().contains(name), kept);
        QCOMPARE(g.engine.getLastSentStatsTimeMap().contains(name), kept);
        // With the name left out only zeta remains.
        QCOMPARE(g.engine.getLastSentStatsMap().size(), kept ? 2 : 1);
        if (kept) {
            QCOMPARE(g.engine.getLastSentStats(name), 2.5);
            QCOMPARE(g.engine.getLastSentStatsTime(name), QStringLiteral("time"));
        }
    }

    // A file that loads with a name of 4,096 characters that is written longer.
    void fileWithOverlongNameSavesReadably()
    {
        // 4096 characters, so the reader takes it, but the save would escape the leading x to 4102
        // characters.
        const QByteArray name = "xml" + QByteArray(4093, 'a');
        writeXml("<solvane><general mode=\"3\" power=\"123.5\"/><myaccount user=\"keepme\"/>"
                 "<sys><lastSentStats " +
                 name + "=\"7\" alpha=\"1.5\"/></sys></solvane>");
        Fixture f;
        // The values come from initialise itself; no loadSettings call is made.
        QCOMPARE(f.engine.getPowerSaved(), 123.5);
        QCOMPARE(f.engine.getUser(), QStringLiteral("keepme"));
        QCOMPARE(f.engine.getLastSentStats(QString::fromLatin1(name)), 7.0);
        // This save drops the entry it cannot write readably.
        f.engine.saveSettings();

        Fixture g;
        QCOMPARE(g.engine.getPowerSaved(), 123.5);
        QCOMPARE(g.engine.getUser(), QStringLiteral("keepme"));
        // The other user's entry and the rest of the file survive the dropped name.
        QCOMPARE(g.engine.getLastSentStats(QStringLiteral("alpha")), 1.5);
        QVERIFY(!g.engine.getLastSentStatsMap().contains(QString::fromLatin1(name)));
    }

    void staleTemporariesAreRemoved()
    {
        QDir().mkpath(folder());
        // Two names made of the file name and a six-character suffix.
        const QStringList stale{"userData.dat.Ab12Cd", "userData.dat.zzzzzz"};
        for (const QString &name : stale) {
            QFile t(folder() + "/" + name);
            QVERIFY(t.open(QIODevice::WriteOnly));
        }
        // A .bak file must survive the save.
        QFile keep(folder() + "/userData.dat.bak");
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        Fixture f;
        f.engine.setDefaults();
        f.engine.saveSettings();
        // Hidden files are listed too, so nothing remains out of sight.
        const QStringList left = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, (QStringList{"userData.dat", "userData.dat.bak"}));
    }

    void unwritableFolderWritesNothing()
    {
        // Root ignores permission bits, so the folder could not be made unwritable.
        if (::geteuid() == 0)
            QSKIP("permissions do not bind root");
        Fixture f;
        f.engine.setDefaults();
        f.engine.saveSettings();
        const QByteArray before = readRaw();
        // Read and search only: no file can be created or renamed in the folder.
        QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        f.engine.setUser(QStringLiteral("changed"));
        f.engine.saveSettings();
        // Write permission is restored before comparing, so a failure cannot leave a folder that
        // init cannot delete.
        QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
        // The failed save left the earlier file byte for byte.
        QCOMPARE(readRaw(), before);
    }

    // A save killed at any moment leaves the old file or the new one, whole.
    void killedSaveLeavesAWholeFile()
    {
        // The seed is logged so that a failing run's kill timings can be repeated.
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);
        QElapsedTimer elapsed;
        elapsed.start();
        int kills = 0;
        // At most 40 kills, and no new kill after 30 seconds.
        for (; kills < 40 && elapsed.elapsed() < 30000; ++kills) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // SV_SAVE_LOOP makes main run saveLoop; main only tests whether it is set.
            env.insert(QStringLiteral("SV_SAVE_LOOP"), QString::number(kills));
            child.setProcessEnvironment(env);
            // The child is this same test program.
            child.start(QCoreApplication::applicationFilePath(), QStringList());
            QVERIFY(child.waitForStarted());
            // Killed during a later save, so that an old file stands to be lost.
            QVERIFY(child.waitForReadyRead(30000));
            // A random delay of 0 to 39 ms spreads the kills over different moments of a save.
            QTest::qWait(int(random.bounded(0, 40)));
            child.kill();
            QVERIFY(child.waitForFinished());

            // The file must exist after every kill, parse, and hold a whole save's content.
            QVERIFY(QFile::exists(path()));
            QDomDocument doc;
            QVERIFY2(doc.setContent(readXml()), qPrintable(QStringLiteral("kill %1").arg(kills)));
            const QDomElement sys = section(doc, "sys");
            QVERIFY(!sys.firstChildElement("lastSentStatsTime").isNull());
            // The child's user of 4000 characters shows the file is one of its saves, not a
            // default one.
            QVERIFY(section(doc, "myaccount").attribute("user").size() == 4000);
        }
        // One more save by a fresh engine clears any temporaries the killed children left, leaving
        // only userData.dat.
        QVERIFY(QFile::exists(path()));
        Fixture f;
        f.engine.setDefaults();
        f.engine.saveSettings();
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"userData.dat"});
    }
};

// The child of killedSaveLeavesAWholeFile: saves a large file until it is killed.
static int saveLoop()
{
    // Plain setters only: the child never touches a power scheme.
    SvEngine engine;
    // A 4000-character user and 2000 entries make each save large, so kills are likely to land
    // mid-write.
    engine.setUser(QString(4000, QLatin1Char('u')));
    for (int i = 0; i < 2000; ++i)
        engine.setLastSentStatsTime(QStringLiteral("user%1").arg(i), QString(50, QLatin1Char('t')));
    // Loops until killed; each save differs by its power figure.
    for (int i = 0;; ++i) {
        engine.setPowerSaved(i);
        engine.saveSettings();
        // Reports once, after the first complete save, so the parent kills only when an old file
        // exists to be lost.
        if (i == 0) {
            std::fputs("saved\n", stdout);
            std::fflush(stdout);
        }
    }
}

int main(int argc, char **argv)
{
    // The application object serves both modes; the parent needs it for QProcess and
    // applicationFilePath.
    QCoreApplication app(argc, argv);
    // Child mode: saveLoop saves until it is killed.
    if (qEnvironmentVariableIsSet("SV_SAVE_LOOP"))
        return saveLoop();
    TestSettingsFile test;
    // Sets the main source path that QTest uses to find files given relative to the source.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SettingsFile.moc"
