/*
 * Drives SvComms against a local HTTP test server and checks both sides of each exchange: the
 * login GET and stats POST the server receives, and what the replies leave in the SvEngine, in its
 * stored server settings and in its settings file. Before every case, init builds a fresh server,
 * engine and comms. The engine is pointed at the server and given a default user, the default URL
 * templates and savings added. Cleanup tears these down in reverse order. Data-driven rows cover
 * template handling, length limits, reply parsing, total limits near 5e24 and percent-encoding,
 * with signal spies and the recorded requests standing in for the settings window.
 */
#include "tests/support/HttpTestServer.h"
#include "tests/support/KWhTotals.h"
#include "tests/support/StoredServer.h"
#include "tests/support/UserData.h"

#include "comms/SvComms.h"
#include "engine/SvEngine.h"
#include "skin/DialogSeam.h"
#include "winapi/sim.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <clocale>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

// The default login template: %s takes the user, %S the MD5 hex of the password and %i the client
// identifier. The rows expect the clientId part to be dropped when the identifier is 0 and nothing
// is stored.
const QString DefaultLogin = "/client/clientLogin?username=%s&password=%S&clientId=%i";
// The stats template: the part before '?' becomes the POST target and the filled-in rest the form
// body, e.g. username=...&kWh=10.500000000000&clientId=42&kWhLocal=8.000000000000.
const QString DefaultStats = "/client/clientStats?username=%s&kWh=%s&clientId=%d&kWhLocal=%s";

// Gives the lowercase hex digest, the form the login requests carry in place of the password.
QByteArray md5Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// "%0.12f" as the C run time writes it in the "C" locale: the reference for the kWh fields.
QByteArray printfFigure(double value)
{
    // 400 bytes hold any double in this format: the largest finite one has 309 digits before the
    // point, and with sign, point and 12 decimals that makes 323 characters.
    char text[400];
    std::snprintf(text, sizeof text, "%0.12f", value);
    return text;
}

// Parses the saved settings file and returns its top-level child element of that name. On an
// unreadable file it returns a null element, whose attributes read as empty strings, so the
// comparisons fail.
QDomElement settingsFileSection(const QString &name)
{
    QDomDocument document;
    if (!document.setContent(UserData::readXml()))
        return {};
    return document.documentElement().firstChildElement(name);
}

} // namespace

// Each private slot is one Qt Test case. The three members are rebuilt by init before every case
// and reset by cleanup after it.
class TestSvComms : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SvEngine> engine;
    std::unique_ptr<HttpTestServer> server;
    // Created last and handed the engine pointer, so cleanup resets it before the engine.
    std::unique_ptr<SvComms> comms;

    // Stores the host and port where the engine reads its server settings, then reloads them;
    // storing alone would leave the engine on its old address.
    void pointAt(const QString &host, int port)
    {
        storeServer(host, port);
        engine->loadServerSettings();
    }

    // Login, then the upload from inside loginSucceeded, as the settings window does it.
    void uploadAfterLogin(const QString &user)
    {
        // The connection's context is comms itself, so the connection goes when cleanup resets
        // comms. A failed QVERIFY inside the lambda only leaves the lambda, but Qt Test still
        // records the failure.
        connect(comms.get(), &SvComms::loginSucceeded, comms.get(),
                [this, user] { QVERIFY(comms->sendStats(user)); });
    }

private slots:
    void initTestCase()
    {
        // Test mode sends QStandardPaths lookups to test locations, so the settings file the tests
        // write and delete is never a real user's.
        QStandardPaths::setTestModeEnabled(true);
        sim::enable();
    }

    void init()
    {
        // Every case starts from an empty state: no machine values, no dialog messages, dialogs
        // answered with 0, no stored settings and no settings file.
        sim::reset();
        DialogSeam::reset();
        DialogSeam::setAnswer(0);
        QSettings("Solvane 2.0", "Settings").clear();
        QFile::remove(UserData::path());

        // The server must be listening before pointAt below reads its port.
        server = std::make_unique<HttpTestServer>();
        QVERIFY(server->listen());
        server->answerWith("", ""); // an empty 200 unless the test says otherwise
        engine = std::make_unique<SvEngine>();
        pointAt("127.0.0.1", server->port());
        engine->setUser("ann");
        engine->setUrlLogin(DefaultLogin);
        engine->setUrlStats(DefaultStats);
        engine->setAddMySavings(true);
        // Comms is made last, once the engine it is handed is fully set up.
        comms = std::make_unique<SvComms>(nullptr);
        comms->setEngine(engine.get());
    }

    void cleanup()
    {
        // Reset in reverse order of creation: comms goes before the engine it was given, and the
        // server goes last, once nothing can still be talking to it.
        comms.reset();
        engine.reset();
        server.reset();
        DialogSeam::reset();
    }

    void cleanupTestCase() { sim::disable(); }

    // Each row gives the login inputs and the exact target expected; a clientId of 0 means none is
    // set and a null stored value means no machine value. A known identifier fills %i and beats a
    // stored one. With no identifier, a stored one forces the default path whatever the template;
    // with neither, the clientId part is dropped. %% becomes %.
    void loginRequest_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("clientId");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("urlLogin");
        QTest::addColumn<QByteArray>("target");

        const QByteArray secret = md5Hex("secret");
        QTest::newRow("known identifier, default template")
            << "ann"
            << "secret" << 7 << QString() << DefaultLogin
            << "/client/clientLogin?username=ann&password=" + secret + "&clientId=7";
        QTest::newRow("known identifier wins over the stored one")
            << "ann"
            << "secret" << 7 << "PC-4711" << DefaultLogin
            << "/client/clientLogin?username=ann&password=" + secret + "&clientId=7";
        QTest::newRow("known identifier, own template")
            << "ann"
            << "secret" << 7 << QString() << "/api/in?u=%s&p=%S&c=%d&x=%%25"
            << "/api/in?u=ann&p=" + secret + "&c=7&x=%25";
        QTest::newRow("no identifier, nothing stored")
            << "ann"
            << "secret" << 0 << QString() << DefaultLogin
            << "/client/clientLogin?username=ann&password=" + secret;
        QTest::newRow("no identifier, stored one whatever the template")
            << "ann"
            << "secret" << 0 << "PC-4711"
            << "/api/in?u=%s&p=%S&c=%d"
            << "/client/clientLogin?username=ann&password=" + secret + "&clientId=PC-4711";
        // Even an empty password is hashed, so the field carries a 32-digit digest rather than
        // nothing.
        QTest::newRow("empty password") << "ann"
                                        << "" << 0 << QString() << DefaultLogin
                                        << QByteArray("/client/clientLogin?username=ann&password="
                                                      "d41d8cd98f00b204e9800998ecf8427e");
        QTest::newRow("letters and digits as typed")
            << "Ann2008"
            << "secret" << 0 << QString() << DefaultLogin
            << "/client/clientLogin?username=Ann2008&password=" + secret;
        // The digest is taken over the Latin-1 bytes, one byte for the umlaut, not its UTF-8 form.
        QTest::newRow("Latin-1 password")
            << "ann" << QString::fromLatin1("p\xe4sswort") << 0 << QString() << DefaultLogin
            << "/client/clientLogin?username=ann&password=" + md5Hex("p\xe4sswort");
        // The five-character password is hashed only up to its zero character, as if it were "ab".
        QTest::newRow("password up to its first zero")
            << "ann" << QString::fromLatin1("ab\0cd", 5) << 0 << QString() << DefaultLogin
            << "/client/clientLogin?username=ann&password=" + md5Hex("ab");
    }

    void loginRequest()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, clientId);
        QFETCH(QString, stored);
        QFETCH(QString, urlLogin);
        QFETCH(QByteArray, target);

        // A clientId of 0 in a row leaves the engine with its default of none.
        if (clientId != 0)
            engine->setClientId(clientId);
        // A stored identifier goes in as the default value of the program's machine key, which the
        // login uses when the engine has none.
        if (!stored.isNull())
            sim::setMachineValue("SOFTWARE\\Solvane", "", stored);
        engine->setUrlLogin(urlLogin);
        // A positive body makes the login succeed, so the spy below has a signal to wait for.
        server->answerWith("5", "");
        QSignalSpy succeeded(comms.get(), &SvComms::loginSucceeded);

        QVERIFY(comms->login(user, password, false));
        QVERIFY(succeeded.wait());
        // Exactly one plain GET with no body reaches the server, and nothing is shown to the user.
        QCOMPARE(server->requests().size(), 1);
        const HttpTestServer::Request &request = server->requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, target);
        QCOMPARE(request.version, QByteArray("HTTP/1.1"));
        QVERIFY(request.body.isEmpty());
        QVERIFY(DialogSeam::shownMessages().isEmpty());
    }

    // Only a body that is wholly a positive integer is taken as an identifier. Zero, negatives, an
    // empty body and trailing letters fail. The HTTP status is never checked, so a 404 carrying
    // "17" still succeeds.
    void loginReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("clientId");

        QTest::newRow("zero") << QByteArray("0") << 200 << 0;
        QTest::newRow("negative") << QByteArray("-3") << 200 << 0;
        QTest::newRow("empty") << QByteArray() << 200 << 0;
        QTest::newRow("number and letters") << QByteArray("12abc") << 200 << 0;
        QTest::newRow("identifier") << QByteArray("42") << 200 << 42;
        QTest::newRow("status not looked at") << QByteArray("17") << 404 << 17;
    }

    void loginReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(int, clientId);

        server->answerBy([body, status](const HttpTestServer::Request &) {
            return HttpTestServer::Answer{body, status};
        });
        QSignalSpy succeeded(comms.get(), &SvComms::loginSucceeded);
        QSignalSpy failed(comms.get(), &SvComms::loginFailed);

        QVERIFY(comms->login("ann", "secret", false));
        // Waits for whichever signal comes, since a failed login emits loginFailed instead of
        // loginSucceeded.
        QTRY_COMPARE(succeeded.size() + failed.size(), 1);
        QCOMPARE(succeeded.size(), clientId > 0 ? 1 : 0);
        // After a failure the identifier stays at 0.
        QCOMPARE(engine->getClientId(), clientId);
        QVERIFY(DialogSeam::shownMessages().isEmpty());

        // The identifier reaches the registry settings store, so the next start knows it.
        SvEngine next;
        // A second engine reading the stored server settings sees the same identifier, or 0 after
        // a failure.
        next.loadServerSettings();
        QCOMPARE(next.getClientId(), clientId);
    }

    // Uses a port a local listener has just released, so the connection is refused at once instead
    // of timing out.
    void refusedConnection()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        pointAt("127.0.0.1", port);
        engine->setPowerSaved(3.0);

        QSignalSpy failed(comms.get(), &SvComms::loginFailed);
        // Silent login: the refusal shows no dialog and only emits loginFailed.
        QVERIFY(comms->login("ann", "secret", true));
        QVERIFY(failed.wait());

        QSignalSpy statsFailed(comms.get(), &SvComms::errorSendingStats);
        QVERIFY(comms->sendStats("ann"));
        QVERIFY(statsFailed.wait());
        // The attempt's kWh are not offered again.
        QCOMPARE(engine->getLastLocalStats(), 3.0);
        QCOMPARE(engine->getLastSentStats("ann"), 3.0);
        // The failed login stored no identifier.
        QCOMPARE(engine->getClientId(), 0);
    }

    // The login answers 42 and the upload the four figures. With 12.5 kWh saved, 2.0 last sent and
    // 4.5 last local, kWh is 12.5 - 2.0 = 10.5 and kWhLocal is 12.5 - 4.5 = 8.0.
    void signInAndUploadEndToEnd()
    {
        engine->setPowerSaved(12.5);
        engine->setLastSentStats("ann", 2.0);
        engine->setLastLocalStats(4.5);
        server->answerWith("42", "10.5,3.9,2,7.25");
        uploadAfterLogin("ann");
        QSignalSpy success(comms.get(), &SvComms::sendStatsSuccess);
        QSignalSpy statsFailed(comms.get(), &SvComms::errorSendingStats);
        // One second of slack on either side, since the stored time is text in whole seconds.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

        QVERIFY(comms->login("ann", "secret", false));
        // An upload success implies the login went first, since uploadAfterLogin only sends from
        // loginSucceeded.
        QVERIFY(success.wait());
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        QCOMPARE(server->requests().size(), 2);
        // The upload is the second request. Its target is the template's path alone, and the
        // filled-in query travels as a form body.
        const HttpTestServer::Request &post = server->requests().at(1);
        QCOMPARE(post.method, QByteArray("POST"));
        QCOMPARE(post.target, QByteArray("/client/clientStats"));
        QCOMPARE(post.version, QByteArray("HTTP/1.1"));
        QCOMPARE(post.field("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(
            post.body,
            QByteArray("username=ann&kWh=10.500000000000&clientId=42&kWhLocal=8.000000000000"));

        QCOMPARE(statsFailed.size(), 0);
        QCOMPARE(success.size(), 1);
        // The signal carries the four reply fields as parsed, so rank is still 3.9 before any
        // truncation.
        const QList<QVariant> figures = success.first();
        QCOMPARE(figures.at(0).toDouble(), 10.5);
        QCOMPARE(figures.at(1).toDouble(), 3.9);
        QCOMPARE(figures.at(2).toDouble(), 2.0);
        QCOMPARE(figures.at(3).toDouble(), 7.25);

        QCOMPARE(engine->getClientId(), 42);
        // The engine keeps account power, the rank truncated from 3.9 to 3, the PC count and the
        // local total, which also sets trees at 0.053 and oil at 0.48 per kWh.
        QCOMPARE(engine->getAccountPower(), 10.5);
        QCOMPARE(engine->getAccountRank(), 3);
        QCOMPARE(engine->getAccountPCCount(), 2);
        QCOMPARE(engine->getPowerSaved(), 7.25);
        QCOMPARE(engine->getTreesSaved(), 7.25 * 0.053);
        QCOMPARE(engine->getOilSaved(), 7.25 * 0.48);
        // Both last-upload totals move to 12.5, the total at sending time, not the reply's 7.25.
        // The next upload therefore sends the difference from what was actually sent.
        QCOMPARE(engine->getLastSentStats("ann"), 12.5);
        QCOMPARE(engine->getLastLocalStats(), 12.5);
        const QString sentTime = engine->getLastSentStatsTime("ann");
        const QDateTime sent = QDateTime::fromString(sentTime, Qt::TextDate);
        QVERIFY2(sent.isValid(), qPrintable(sentTime));
        QVERIFY(sent >= before && sent <= after);
        QVERIFY(DialogSeam::shownMessages().isEmpty());

        // What the exchange stored reaches the settings file when the engine saves it.
        QVERIFY(!QFile::exists(UserData::path()));
        // Only the save writes the file, as the check above shows no file before it.
        engine->saveSettings();
        const QDomElement sys = settingsFileSection("sys");
        // Totals are written in their short form, 12.5, not the 12-decimal upload form.
        QCOMPARE(sys.attribute("lastLocalStats"), QString("12.5"));
        QCOMPARE(sys.firstChildElement("lastSentStats").attribute("ann"), QString("12.5"));
        QCOMPARE(sys.firstChildElement("lastSentStatsTime").attribute("ann"), sentTime);
        QCOMPARE(settingsFileSection("general").attribute("power"), QString("7.25"));
        const QDomElement account = settingsFileSection("myaccount");
        QCOMPARE(account.attribute("accountrank"), QString("3"));
        QCOMPARE(account.attribute("accountpccount"), QString("2"));
        QCOMPARE(account.attribute("accountpower"), QString("10.5"));
    }

    // Every row fixes the local total at 12.5. With savings not added, kWh is sent as -1, and the
    // user's last-sent total is neither moved nor created. For another user, kWh is 12.5 - 0.25 =
    // 12.25 and kWhLocal is 12.5 - 12.5 = 0.
    void uploadBookkeeping_data()
    {
        QTest::addColumn<bool>("addMySavings");
        QTest::addColumn<QString>("user");
        QTest::addColumn<double>("lastSent"); // below 0: no entry for the user
        QTest::addColumn<double>("lastLocal");
        QTest::addColumn<QByteArray>("kWh");
        QTest::addColumn<QByteArray>("kWhLocal");
        QTest::addColumn<double>("lastSentAfter"); // below 0: still no entry

        // The PC's total is 12.5 kWh in every row.
        QTest::newRow("savings added")
            << true << "ann" << 2.0 << 4.5 << QByteArray("10.500000000000")
            << QByteArray("8.000000000000") << 12.5;
        QTest::newRow("savings not added")
            << false << "ann" << 2.0 << 4.5 << QByteArray("-1.000000000000")
            << QByteArray("8.000000000000") << 2.0;
        QTest::newRow("not added, no entry")
            << false << "ann" << -1.0 << 4.5 << QByteArray("-1.000000000000")
            << QByteArray("8.000000000000") << -1.0;
        QTest::newRow("first upload")
            << true << "ann" << -1.0 << 0.0 << QByteArray("12.500000000000")
            << QByteArray("12.500000000000") << 12.5;
        QTest::newRow("another user than the account's")
            << true << "bob" << 0.25 << 12.5 << QByteArray("12.250000000000")
            << QByteArray("0.000000000000") << 12.5;
    }

    void uploadBookkeeping()
    {
        QFETCH(bool, addMySavings);
        QFETCH(QString, user);
        QFETCH(double, lastSent);
        QFETCH(double, lastLocal);
        QFETCH(QByteArray, kWh);
        QFETCH(QByteArray, kWhLocal);
        QFETCH(double, lastSentAfter);

        engine->setClientId(9);
        engine->setAddMySavings(addMySavings);
        engine->setPowerSaved(12.5);
        // A negative row value makes no entry, so the first-upload row starts with the user absent
        // from the map.
        if (lastSent >= 0)
            engine->setLastSentStats(user, lastSent);
        engine->setLastLocalStats(lastLocal);
        server->answerWith("", "1,2,3,4");
        QSignalSpy success(comms.get(), &SvComms::sendStatsSuccess);

        QVERIFY(comms->sendStats(user));
        // Moved on when the request is built, before any reply.
        QCOMPARE(engine->getLastLocalStats(), 12.5);
        // After sending, the entry exists only when savings are added or it existed already.
        QCOMPARE(engine->getLastSentStatsMap().contains(user), lastSentAfter >= 0);
        if (lastSentAfter >= 0)
            QCOMPARE(engine->getLastSentStats(user), lastSentAfter);
        QVERIFY(success.wait());

        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(server->requests().first().body, "username=" + user.toLatin1() + "&kWh=" + kWh +
                                                      "&clientId=9&kWhLocal=" + kWhLocal);
        // The upload time belongs to the account's user, whoever was uploaded for.
        QVERIFY(!engine->getLastSentStatsTime("ann").isEmpty());
        // Only the account's user ever gets an upload time, even when the upload was for another
        // name.
        QCOMPARE(engine->getLastSentStatsTimeMap().size(), 1);
    }

    // A reply with fewer than four fields fails and changes nothing; a fifth field and later ones
    // are ignored. Rank and count are truncated toward zero, so -2.7 gives -2 and 2.9 gives 2. A
    // field that is empty, not wholly a number or not finite counts as 0. Rank and count beyond
    // the int range clamp to its ends, while a kWh total of 1e300 is past the 5e24 limit and
    // becomes 0 in both the signal and the engine.
    void statsReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<double>>("emitted");
        QTest::addColumn<double>("accountPower");
        QTest::addColumn<int>("rank");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("powerLocal");

        const int intMax = std::numeric_limits<int>::max();
        const int intMin = std::numeric_limits<int>::min();
        QTest::newRow("three fields")
            << QByteArray("10.5,3.9,2") << false << QList<double>() << 0.0 << 0 << 0 << 0.0;
        QTest::newRow("empty") << QByteArray() << false << QList<double>() << 0.0 << 0 << 0 << 0.0;
        QTest::newRow("four fields") << QByteArray("10.5,3.9,2,7.25") << true
                                     << QList<double>{10.5, 3.9, 2, 7.25} << 10.5 << 3 << 2 << 7.25;
        QTest::newRow("fifth ignored")
            << QByteArray("10.5,3.9,2,7.25,99") << true << QList<double>{10.5, 3.9, 2, 7.25} << 10.5
            << 3 << 2 << 7.25;
        QTest::newRow("truncated toward zero")
            << QByteArray("-1.5,-2.7,2.9,0") << true << QList<double>{-1.5, -2.7, 2.9, 0} << -1.5
            << -2 << 2 << 0.0;
        QTest::newRow("empty fields kept")
            << QByteArray(",,,") << true << QList<double>{0, 0, 0, 0} << 0.0 << 0 << 0 << 0.0;
        QTest::newRow("not numbers") << QByteArray("abc,x,1y,-") << true
                                     << QList<double>{0, 0, 0, 0} << 0.0 << 0 << 0 << 0.0;
        QTest::newRow("not finite") << QByteArray("nan,inf,-inf,nan") << true
                                    << QList<double>{0, 0, 0, 0} << 0.0 << 0 << 0 << 0.0;
        QTest::newRow("beyond the int range, kWh beyond what an upload carries")
            << QByteArray("1e300,1e20,-1e20,1e300") << true << QList<double>{0, 1e20, -1e20, 0}
            << 0.0 << intMax << intMin << 0.0;
    }

    void statsReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QList<double>, emitted);
        QFETCH(double, accountPower);
        QFETCH(int, rank);
        QFETCH(int, count);
        QFETCH(double, powerLocal);

        // Values a failed reply must leave alone.
        engine->setAccountPower(5.0);
        engine->setAccountRank(6);
        engine->setAccountPCCount(7);
        engine->setPowerSaved(8.0);
        engine->setTreesSaved(9.0);
        engine->setOilSaved(10.0);
        server->answerWith("", body);
        QSignalSpy success(comms.get(), &SvComms::sendStatsSuccess);
        QSignalSpy failed(comms.get(), &SvComms::errorSendingStats);

        QVERIFY(comms->sendStats("ann"));
        // Waits for either signal, since a failing reply emits errorSendingStats.
        QTRY_COMPARE(success.size() + failed.size(), 1);
        QCOMPARE(success.size(), ok ? 1 : 0);
        if (!ok) {
            QCOMPARE(engine->getAccountPower(), 5.0);
            QCOMPARE(engine->getAccountRank(), 6);
            QCOMPARE(engine->getAccountPCCount(), 7);
            QCOMPARE(engine->getPowerSaved(), 8.0);
            QCOMPARE(engine->getTreesSaved(), 9.0);
            QCOMPARE(engine->getOilSaved(), 10.0);
            // A failed reply records no upload time.
            QVERIFY(engine->getLastSentStatsTimeMap().isEmpty());
            return;
        }
        const QList<QVariant> figures = success.first();
        for (int i = 0; i < 4; ++i)
            QCOMPARE(figures.at(i).toDouble(), emitted.at(i));
        QCOMPARE(engine->getAccountPower(), accountPower);
        QCOMPARE(engine->getAccountRank(), rank);
        QCOMPARE(engine->getAccountPCCount(), count);
        QCOMPARE(engine->getPowerSaved(), powerLocal);
        // Trees and oil follow the local total that was taken, so a rejected 1e300 leaves them at
        // 0 as well.
        QCOMPARE(engine->getTreesSaved(), powerLocal * 0.053);
        QCOMPARE(engine->getOilSaved(), powerLocal * 0.48);
        QVERIFY(!engine->getLastSentStatsTime("ann").isEmpty());
    }

    // A total the program keeps must never make a later upload's figure too long to send, or
    // that PC could upload nothing ever again: every total stays below 5e24 in magnitude, so
    // the difference of two has at most 25 digits before the point and a sign, 39 characters.
    void hugeReplyFigures_data()
    {
        // Each string is one stats reply, answered to its own upload in turn.
        QTest::addColumn<QList<QByteArray>>("replies");
        QTest::addColumn<double>("accountPower"); // after the last reply
        QTest::addColumn<double>("powerSaved");

        // Just below the limit: its difference to -4.99e24 is -9.98e24, 25 digits and a sign.
        const double largest = 4.99e24;
        QTest::newRow("1e300 everywhere")
            << QList<QByteArray>{"1e300,1e300,1e300,1e300"} << 0.0 << 0.0;
        QTest::newRow("-9.99e25, then 9.99e25")
            << QList<QByteArray>{"0,1,1,-9.99e25", "0,1,1,9.99e25"} << 0.0 << 0.0;
        // 4.99e25 has 26 digits; with sign, point and 12 decimals that is 40 characters, one more
        // than an upload allows, so the reply's figure is not taken.
        QTest::newRow("-4.99e25, whose difference to 0 has 40 characters")
            << QList<QByteArray>{"-4.99e25,1,1,-4.99e25"} << 0.0 << 0.0;
        // The limit itself is excluded: a magnitude of 5e24 is not below 5e24, so both become 0.
        QTest::newRow("5e24 and -5e24") << QList<QByteArray>{"5e24,1,1,-5e24"} << 0.0 << 0.0;
        // The first reply sets both totals to 4.99e24, and the second upload moves the last-upload
        // totals there. The second reply then sets -4.99e24, so the final upload sends -9.98e24,
        // which is 39 characters.
        QTest::newRow("4.99e24, then -4.99e24: kept, the difference still fits")
            << QList<QByteArray>{"4.99e24,1,1,4.99e24", "-4.99e24,1,1,-4.99e24"} << -largest
            << -largest;
    }

    void hugeReplyFigures()
    {
        QFETCH(QList<QByteArray>, replies);
        QFETCH(double, accountPower);
        QFETCH(double, powerSaved);

        QSignalSpy success(comms.get(), &SvComms::sendStatsSuccess);
        // One upload per reply, each waited on so the replies apply in order.
        for (const QByteArray &reply : replies) {
            server->answerWith("", reply);
            QVERIFY(comms->sendStats("ann"));
            QVERIFY(success.wait());
        }
        QCOMPARE(engine->getAccountPower(), accountPower);
        QCOMPARE(engine->getPowerSaved(), powerSaved);
        QCOMPARE(engine->getTreesSaved(), powerSaved * 0.053);

        // The next upload still reaches the server, with the differences in full.
        const double kWh = engine->getPowerSaved() - engine->getLastSentStats("ann");
        const double kWhLocal = engine->getPowerSaved() - engine->getLastLocalStats();
        server->answerWith("", "1,2,3,4");
        QVERIFY(comms->sendStats("ann"));
        QVERIFY(success.wait());
        // Every earlier reply's upload plus the final one reached the server.
        QCOMPARE(server->requests().size(), replies.size() + 1);
        QCOMPARE(server->requests().last().body,
                 "username=ann&kWh=" + printfFigure(kWh) +
                     "&clientId=0&kWhLocal=" + printfFigure(kWhLocal));
    }

    // The same rule for the totals a settings file holds.
    void hugeTotalsFromTheSettingsFile_data()
    {
        QTest::addColumn<QString>("power");
        QTest::addColumn<QString>("lastLocal");
        QTest::addColumn<QString>("lastSent");
        QTest::addColumn<QString>("accountPower");
        QTest::addColumn<QList<double>>("read"); // the four, as the engine holds them

        // A power of 1e300 is read as 0, so the upload sends 0 - 1 = -1 and 0 - 2 = -2.
        QTest::newRow("power 1e300") << "1e300"
                                     << "2"
                                     << "1"
                                     << "1e300" << QList<double>{0, 2, 1, 0};
        QTest::newRow("power -9.99e25, last uploads 9.99e25") << "-9.99e25"
                                                              << "9.99e25"
                                                              << "9.99e25"
                                                              << "0" << QList<double>{0, 0, 0, 0};
        // 5e24 in either sign is read as 0, while the 3 below the limit is kept.
        QTest::newRow("last uploads at 5e24") << "3"
                                              << "-5e24"
                                              << "5e24"
                                              << "5e24" << QList<double>{3, 0, 0, 0};
        QTest::newRow("largest kept, the difference still fits")
            << "-4.99e24"
            << "4.99e24"
            << "4.99e24"
            << "-4.99e24" << QList<double>{-4.99e24, 4.99e24, 4.99e24, -4.99e24};
    }

    void hugeTotalsFromTheSettingsFile()
    {
        QFETCH(QString, power);
        QFETCH(QString, lastLocal);
        QFETCH(QString, lastSent);
        QFETCH(QString, accountPower);
        QFETCH(QList<double>, read);

        // Mode 3 applies no power time, so the engine needs no scheme for this load.
        const QString xml = QString("<solvane><general mode=\"3\" power=\"%1\"/>"
                                    "<myaccount user=\"ann\" accountpower=\"%4\"/>"
                                    "<sys lastLocalStats=\"%2\"><lastSentStats ann=\"%3\"/>"
                                    "<lastSentStatsTime/></sys></solvane>")
                                .arg(power, lastLocal, lastSent, accountPower);
        // Written straight to the settings file, then read by loadSettings as at start-up.
        UserData::writeXml(xml.toUtf8());
        engine->loadSettings();
        // The user comes from the myaccount element, which shows the file really was read.
        QCOMPARE(engine->getUser(), QString("ann"));
        QCOMPARE(engine->getPowerSaved(), read.at(0));
        QCOMPARE(engine->getLastLocalStats(), read.at(1));
        QCOMPARE(engine->getLastSentStats("ann"), read.at(2));
        QCOMPARE(engine->getAccountPower(), read.at(3));

        server->answerWith("", "1,2,3,4");
        QSignalSpy success(comms.get(), &SvComms::sendStatsSuccess);
        QVERIFY(comms->sendStats("ann"));
        QVERIFY(success.wait());
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(server->requests().first().body,
                 "username=ann&kWh=" + printfFigure(read.at(0) - read.at(2)) +
                     "&clientId=0&kWhLocal=" + printfFigure(read.at(0) - read.at(1)));
    }

    // A reply's totals at the limit go through the settings file as the file's own do: a
    // figure the reply gives is saved as a text that the next start reads back, never as 0.
    void replyTotalsAtTheLimitSurviveARestart_data()
    {
        QTest::addColumn<QByteArray>("figure"); // fields 0 and 3 of the reply
        QTest::addColumn<QString>("written");   // each total as the save writes it

        QTest::newRow("4.99e24") << QByteArray("4.99e24") << "4.99e+24";
        QTest::newRow("largest 12-digit figure")
            << QByteArray("4.99999999999e24") << "4.99999999999e+24";
        QTest::newRow("just below the rounding boundary")
            << QByteArray("4.999999999994999e24") << "4.99999999999e+24";
        // The saved text keeps 12 significant digits, so this figure would be written as 5e+24, at
        // the limit. It is never taken, and the totals stay 0.
        QTest::newRow("at it (the double just above)") << QByteArray("4.999999999995e24") << "0";
        QTest::newRow("above it") << QByteArray("4.999999999996e24") << "0";
        QTest::newRow("negative, just below")
            << QByteArray("-4.999999999994999e24") << "-4.99999999999e+24";
        QTest::newRow("negative, at it") << QByteArray("-4.999999999995e24") << "0";
        // Fourteen nines round to 5.00000000000 at 12 digits, so this figure is refused although
        // its value is below 5e24.
        QTest::newRow("14 nines, rounds up") << QByteArray("4.99999999999999e24") << "0";
        QTest::newRow("negative, 13 nines, rounds up") << QByteArray("-4.9999999999999e24") << "0";
    }

    void replyTotalsAtTheLimitSurviveARestart()
    {
        QFETCH(QByteArray, figure);
        QFETCH(QString, written);

        // The second upload moves the last-upload totals on to the first reply's figure, so
        // all four totals the file keeps come from a reply.
        QSignalSpy success(comms.get(), &SvComms::sendStatsSuccess);
        // The same reply answers both uploads.
        server->answerWith("", figure + ",1,1," + figure);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(comms->sendStats("ann"));
            QVERIFY(success.wait());
        }
        const QList<double> taken = KWhTotals::held(*engine, "ann");
        // All four held totals must be one and the same figure.
        QCOMPARE(taken, QList<double>(4, taken.at(0)));
        engine->saveSettings();
        // The texts are taken after the save, so they are what the next start will read.
        const QStringList texts = KWhTotals::written("ann");

        // The next start: a fresh engine loads the saved file.
        SvEngine next;
        // initialise loads the saved file as a real start does.
        QVERIFY(next.initialise());
        QCOMPARE(next.getUser(), QString("ann"));
        const QString wrong = KWhTotals::readAsWritten(taken, KWhTotals::held(next, "ann"), texts);
        // QVERIFY2 prints readAsWritten's text whenever it is not empty.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // A figure whose written form would reach the limit was never taken.
        QCOMPARE(texts, QStringList(4, written));
    }

    // Runs one upload under a German C and Qt locale, where printf writes 1,5, and checks that
    // figures still use a point in both directions.
    void figuresIgnoreCommaLocale()
    {
        QVERIFY2(std::setlocale(LC_ALL, "de_DE.UTF-8"), "the de_DE.UTF-8 locale is missing");
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The probe records whether the comma locale is in force; its check waits until the locale
        // is restored.
        char probe[16];
        std::snprintf(probe, sizeof probe, "%0.1f", 1.5);
        const QByteArray decimalPoint(probe);

        engine->setPowerSaved(1.25);
        engine->setLastSentStats("ann", 0.0);
        engine->setLastLocalStats(0.75);
        server->answerWith("", "1234.5,2,3,4.75");
        QSignalSpy success(comms.get(), &SvComms::sendStatsSuccess);
        const bool sent = comms->sendStats("ann");
        const bool answered = sent && success.wait();

        // Locales are restored before any check, since a failing QCOMPARE returns at once and
        // would leave every later case under the comma locale.
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
        QCOMPARE(decimalPoint, QByteArray("1,5")); // the locale really was in force
        QVERIFY(answered);
        QCOMPARE(server->requests().first().body,
                 QByteArray("username=ann&kWh=1.250000000000&clientId=0&kWhLocal=0.500000000000"));
        QCOMPARE(engine->getAccountPower(), 1234.5);
        QCOMPARE(engine->getPowerSaved(), 4.75);
    }

    // A template with the wrong conversions, too few or too many of them, a width, a lone trailing
    // percent or no text at all is not used, and the request falls back to the default form. Login
    // accepts %s, %S and %i in that order, and stats %s, %s, %d or %i, then %s. %% is a literal
    // percent anywhere.
    void badTemplates_data()
    {
        QTest::addColumn<bool>("login");
        QTest::addColumn<QString>("urlTemplate");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");

        const QByteArray loginDefault =
            "/client/clientLogin?username=ann&password=" + md5Hex("secret") + "&clientId=7";
        const QByteArray statsDefault =
            "username=ann&kWh=2.000000000000&clientId=7&kWhLocal=2.000000000000";
        QTest::newRow("login: int first")
            << true << "/x?u=%d&p=%S&c=%i" << loginDefault << QByteArray();
        QTest::newRow("login: too few") << true << "/x?u=%s&p=%S" << loginDefault << QByteArray();
        QTest::newRow("login: too many")
            << true << "/x?u=%s&p=%S&c=%i&d=%s" << loginDefault << QByteArray();
        QTest::newRow("login: 8-bit for wide")
            << true << "/x?u=%S&p=%S&c=%i" << loginDefault << QByteArray();
        QTest::newRow("login: width")
            << true << "/x?u=%5s&p=%S&c=%i" << loginDefault << QByteArray();
        QTest::newRow("login: lone percent at the end")
            << true << "/x?u=%s&p=%S&c=%i%" << loginDefault << QByteArray();
        QTest::newRow("login: empty") << true << "" << loginDefault << QByteArray();
        QTest::newRow("login: percent signs allowed")
            << true << "/x?r=%%25&u=%s&p=%S&c=%i"
            << "/x?r=%25&u=ann&p=" + md5Hex("secret") + "&c=7" << QByteArray();
        QTest::newRow("stats: wide string") << false << "/s?u=%S&k=%s&c=%d&l=%s"
                                            << QByteArray("/client/clientStats") << statsDefault;
        QTest::newRow("stats: int for a string")
            << false << "/s?u=%s&k=%d&c=%d&l=%s" << QByteArray("/client/clientStats")
            << statsDefault;
        QTest::newRow("stats: last one missing")
            << false << "/s?u=%s&k=%s&c=%d" << QByteArray("/client/clientStats") << statsDefault;
        QTest::newRow("stats: float") << false << "/s?u=%s&k=%f&c=%d&l=%s"
                                      << QByteArray("/client/clientStats") << statsDefault;
        // %n is refused like every other conversion outside the accepted set.
        QTest::newRow("stats: pointer") << false << "/s?u=%s&k=%s&c=%n&l=%s"
                                        << QByteArray("/client/clientStats") << statsDefault;
        // With a valid own template, the path before the query becomes the target, and %%25 in the
        // query is sent as %25.
        QTest::newRow("stats: own template")
            << false << "/s/up?u=%s&k=%s&c=%i&l=%s&p=%%25" << QByteArray("/s/up")
            << QByteArray("u=ann&k=2.000000000000&c=7&l=2.000000000000&p=%25");
    }

    void badTemplates()
    {
        QFETCH(bool, login);
        QFETCH(QString, urlTemplate);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);

        engine->setClientId(7);
        engine->setPowerSaved(2.0);
        if (login)
            engine->setUrlLogin(urlTemplate);
        else
            engine->setUrlStats(urlTemplate);
        // The login answers 7, so success keeps the identifier 7 already set.
        server->answerWith("7", "1,2,3,4");
        QSignalSpy succeeded(comms.get(), &SvComms::loginSucceeded);
        QSignalSpy success(comms.get(), &SvComms::sendStatsSuccess);

        if (login) {
            QVERIFY(comms->login("ann", "secret", false));
            QVERIFY(succeeded.wait());
        } else {
            QVERIFY(comms->sendStats("ann"));
            QVERIFY(success.wait());
        }
        // Exactly one request reached the server, with the target and body the row expects.
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(server->requests().first().target, target);
        QCOMPARE(server->requests().first().body, body);
    }

    // Login paths over 255 characters are refused, as are names or passwords over 255. The path is
    // counted after encoding and with any stored identifier.
    void overLongLogin_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("sent");

        // "/client/clientLogin?username=" + name + "&password=" + 32 digits: 71 + name.
        QTest::newRow("path of 255") << QString(184, 'u') << "pw" << QString() << false << true;
        QTest::newRow("path of 256") << QString(185, 'u') << "pw" << QString() << false << false;
        QTest::newRow("path of 256, silent")
            << QString(185, 'u') << "pw" << QString() << true << false;
        QTest::newRow("name over 255") << QString(256, 'u') << "pw" << QString() << false << false;
        // 62 blanks encode to 186 characters, so the path is 71 + 186 = 257.
        QTest::newRow("encoded name makes it long")
            << QString(62, ' ') << "pw" << QString() << false << false;
        // The password is limited by its typed length, though only its 32-digit digest enters the
        // path.
        QTest::newRow("password of 255")
            << "ann" << QString(255, 'p') << QString() << false << true;
        QTest::newRow("password of 256")
            << "ann" << QString(256, 'p') << QString() << false << false;
        // 100 + 71 + 10 for "&clientId=" + 129 makes 310, over 255.
        QTest::newRow("stored identifier makes it long")
            << QString(100, 'u') << "pw" << QString(129, '9') << false << false;
    }

    void overLongLogin()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, stored);
        QFETCH(bool, silent);
        QFETCH(bool, sent);

        if (!stored.isNull())
            sim::setMachineValue("SOFTWARE\\Solvane", "", stored);
        QSignalSpy succeeded(comms.get(), &SvComms::loginSucceeded);
        QSignalSpy failed(comms.get(), &SvComms::loginFailed);
        // A visible refusal shows this message; silent refusals and sent logins show none.
        const QStringList expected =
            sent || silent ? QStringList() : QStringList{"Failed to send login details"};

        if (sent) {
            server->answerWith("5", "");
            QVERIFY(comms->login(user, password, silent));
            QVERIFY(succeeded.wait());
            QCOMPARE(server->requests().size(), 1);
            QCOMPARE(DialogSeam::shownMessages(), expected);
            return;
        }

        // An upload awaits its reply: a refused login leaves it awaited, queues nothing and
        // answers nothing.
        server->answerBy([](const HttpTestServer::Request &) {
            // The third field holds the reply back 300 ms, so the login attempt below happens
            // while the upload still waits.
            return HttpTestServer::Answer{"1,2,3,4.5", 200, 300};
        });
        QSignalSpy uploaded(comms.get(), &SvComms::sendStatsSuccess);
        QVERIFY(comms->sendStats("ann"));
        QVERIFY(!comms->login(user, password, silent));
        QCOMPARE(DialogSeam::shownMessages(), expected);
        QVERIFY(uploaded.wait());
        // An extra wait so that any stray login signal or second request would show up.
        QTest::qWait(100);
        QCOMPARE(succeeded.size() + failed.size(), 0);
        // The upload's reply was still applied: 4.5 is its fourth field.
        QCOMPARE(engine->getPowerSaved(), 4.5);
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(server->requests().first().method, QByteArray("POST"));
        QCOMPARE(DialogSeam::shownMessages(), expected);
    }

    // Upload figures over 39 characters, or a filled-in template over 255, make sendStats return
    // false before anything is sent.
    void overLongUploadRefused_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<double>("powerSaved");
        QTest::addColumn<bool>("addMySavings");
        QTest::addColumn<bool>("sent");

        // 1e25 is 26 digits before the point: 39 characters with the 12 decimals.
        QTest::newRow("figures of 39") << "ann" << 1e25 << true << true;
        // 1e26 has 27 digits, which makes 40 characters.
        QTest::newRow("figures of 40") << "ann" << 1e26 << true << false;
        // Without savings added kWh is -1, but kWhLocal is -1e26 - 0: 27 digits, sign, point and
        // decimals make 41 characters.
        QTest::newRow("local figure of 41") << "ann" << -1e26 << false << false;
        // 200 characters of name alone push the filled-in template over 255.
        QTest::newRow("path over 255") << QString(200, 'u') << 1.0 << true << false;
    }

    void overLongUploadRefused()
    {
        QFETCH(QString, user);
        QFETCH(double, powerSaved);
        QFETCH(bool, addMySavings);
        QFETCH(bool, sent);

        engine->setAddMySavings(addMySavings);
        engine->setPowerSaved(powerSaved);
        engine->setLastSentStats(user, 0.0);
        engine->setLastLocalStats(0.0);
        server->answerWith("", "1,2,3,4");
        QSignalSpy success(comms.get(), &SvComms::sendStatsSuccess);
        QSignalSpy failed(comms.get(), &SvComms::errorSendingStats);

        // The return value tells at once whether anything was sent.
        QCOMPARE(comms->sendStats(user), sent);
        if (sent) {
            QVERIFY(success.wait());
            const QByteArray figure = printfFigure(powerSaved);
            // Confirms that the 39-character row sits exactly at the limit.
            QCOMPARE(figure.size(), 39);
            QCOMPARE(server->requests().first().body,
                     "username=ann&kWh=" + figure + "&clientId=0&kWhLocal=" + figure);
            return;
        }
        // Refused before anything moved: these kWh go with the next upload.
        QCOMPARE(engine->getLastSentStats(user), 0.0);
        QCOMPARE(engine->getLastLocalStats(), 0.0);
        // Neither a signal nor a request may follow later either.
        QTest::qWait(100);
        QCOMPARE(success.size() + failed.size(), 0);
        QCOMPARE(server->requests().size(), 0);
        QVERIFY(DialogSeam::shownMessages().isEmpty());
    }

    // Names are percent-encoded byte by byte from Latin-1. Blanks, query characters, percent and
    // plus become %XX with uppercase hex, é becomes the single %E9, and letters, digits and -._~
    // are sent as typed.
    void percentEncodedNames_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("sent");

        QTest::newRow("blank") << "ann smith" << QByteArray("ann%20smith");
        QTest::newRow("query characters") << "a&b=c?d#e" << QByteArray("a%26b%3Dc%3Fd%23e");
        QTest::newRow("percent and plus") << "50%+x" << QByteArray("50%25%2Bx");
        QTest::newRow("Latin-1") << QString::fromLatin1("Jos\xe9") << QByteArray("Jos%E9");
        QTest::newRow("control character") << "a\tb" << QByteArray("a%09b");
        QTest::newRow("plain name as typed") << "Ann_2008-x.y~" << QByteArray("Ann_2008-x.y~");
    }

    void percentEncodedNames()
    {
        QFETCH(QString, user);
        QFETCH(QByteArray, sent);

        engine->setUser(user);
        engine->setPowerSaved(1.0);
        server->answerWith("3", "1,2,3,4");
        // Both the login and the upload use the name, so both carry the encoded form.
        uploadAfterLogin(user);
        QSignalSpy success(comms.get(), &SvComms::sendStatsSuccess);

        QVERIFY(comms->login(user, "secret", false));
        QVERIFY(success.wait());
        QCOMPARE(server->requests().size(), 2);
        QCOMPARE(server->requests().at(0).target,
                 "/client/clientLogin?username=" + sent + "&password=" + md5Hex("secret"));
        QCOMPARE(server->requests().at(1).body,
                 "username=" + sent + "&kWh=1.000000000000&clientId=3&kWhLocal=1.000000000000");
        // The engine keeps the name as typed.
        QCOMPARE(engine->getLastSentStats(user), 1.0);
        QVERIFY(!engine->getLastSentStatsTime(user).isEmpty());
    }

    // Host names up to 255 characters are accepted. Longer ones make login return false, with a
    // message unless it is silent.
    void hostNameLimit_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("255") << 255 << false << true;
        QTest::newRow("256") << 256 << false << false;
        QTest::newRow("256, silent") << 256 << true << false;
        QTest::newRow("300, silent") << 300 << true << false;
    }

    void hostNameLimit()
    {
        QFETCH(int, length);
        QFETCH(bool, silent);
        QFETCH(bool, accepted);

        // A name no resolver is asked about in time: only acceptance and the message count.
        pointAt(QString(length, 'h'), 80);
        // The engine keeps the long name as stored; the refusal comes from comms.
        QCOMPARE(engine->getServer().size(), length);
        QCOMPARE(comms->login("ann", "secret", silent), accepted);
        const QStringList expected =
            accepted || silent ? QStringList() : QStringList{"Error: Could not connect to server!"};
        QCOMPARE(DialogSeam::shownMessages(), expected);

        // A refused host also refuses the upload, shows no message even when not silent, and moves
        // neither last-upload total.
        if (!accepted) {
            engine->setPowerSaved(5.0);
            QVERIFY(!comms->sendStats("ann"));
            QCOMPARE(engine->getLastLocalStats(), 0.0);
            QVERIFY(engine->getLastSentStatsMap().isEmpty());
            QCOMPARE(DialogSeam::shownMessages(), expected);
        }
    }

    // The one case that waits for the transport's 7000 ms: both late replies at once.
    void lateRepliesAfterTimeOut()
    {
        // A second comms for the login, so the login and the upload each have their own request in
        // flight.
        SvComms loginComms(engine.get());
        engine->setPowerSaved(7.0);
        // Both replies are held back past the 7000 ms limit: 7500 ms for the login GET and 8000 ms
        // for the upload POST.
        server->answerBy([](const HttpTestServer::Request &request) {
            if (request.method == "POST")
                return HttpTestServer::Answer{"10.5,3.9,2,7.25", 200, 8000};
            return HttpTestServer::Answer{"42", 200, 7500};
        });
        QStringList events;
        connect(&loginComms, &SvComms::loginFailed, this, [&] { events << "loginFailed"; });
        connect(&loginComms, &SvComms::loginSucceeded, this, [&] { events << "loginSucceeded"; });
        connect(comms.get(), &SvComms::errorSendingStats, this,
                [&] { events << "errorSendingStats"; });
        connect(comms.get(), &SvComms::sendStatsSuccess, this,
                [&] { events << "sendStatsSuccess"; });
        QElapsedTimer clock;
        clock.start();

        QVERIFY(loginComms.login("ann", "secret", true));
        QVERIFY(comms->sendStats("ann"));
        // Both time out; the 6500 ms floor leaves room below 7000 for timer inaccuracy.
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 2, 10000);
        QVERIFY(clock.elapsed() >= 6500);
        QVERIFY(events.contains("loginFailed") && events.contains("errorSendingStats"));
        // The timed-out upload has changed nothing yet.
        QCOMPARE(engine->getPowerSaved(), 7.0);

        // A login that cannot connect leaves the awaited reply as it is.
        pointAt(QString(300, 'h'), 80);
        QVERIFY(!comms->login("ann", "secret", true));

        // The upload's late reply, due at 8000 ms, is still applied after its time-out, unlike the
        // login's reply.
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 3, 5000);
        QCOMPARE(events.last(), QString("sendStatsSuccess"));
        // Both delayed replies were served by the server.
        QCOMPARE(server->answered(), 2);
        QCOMPARE(engine->getPowerSaved(), 7.25);
        QCOMPARE(engine->getAccountRank(), 3);
        // The login's late "42" came too and was ignored.
        QCOMPARE(engine->getClientId(), 0);
        QVERIFY(DialogSeam::shownMessages().isEmpty());
    }
};

// QTEST_MAIN supplies main with an application object, whose event loop the network replies and
// signal spies need.
QTEST_MAIN(TestSvComms)
#include "tst_SvComms.moc"
