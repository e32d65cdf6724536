/*
 * Exercises BaseHTTP and its Win32HTTP subclass against a local HttpTestServer, which records
 * every request it reads and replays answers queued with addAnswer. Each test opens a connection
 * with openConnection, queues requests with sendRequest and sometimes closeConnection, then waits
 * through CompletionLog for requestCompleted emissions. It compares the emitted error, status and
 * text, and also what the server recorded: request line, header fields and body. init creates a
 * fresh listening server before every test and cleanup destroys it, so queued answers and recorded
 * requests never carry over from one test to the next.
 */
#include "tests/support/HttpTestServer.h"

#include "comms/BaseHTTP.h"
#include "comms/win32/Win32HTTP.h"

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Content type that every row sent as POST in requestForms expects; rows sent as GET expect no
// content-type field at all.
const QByteArray kForm = "application/x-www-form-urlencoded";

// The transport takes zero-terminated wide texts.
struct Wide
{
    // The converted text is kept as a member, so the pointer handed out stays valid while the
    // temporary Wide lives, which covers the whole sendRequest call it is passed to.
    explicit Wide(const QString &text) : text(text.toStdWString()) {}
    operator const wchar_t *() const { return text.c_str(); }
    std::wstring text;
};

// One recorded requestCompleted emission, with the text copied out of the reference the signal
// passes.
struct Completion
{
    bool error;
    int status;
    QString text;
};

// Records every requestCompleted (its text is passed by reference, so a
// QSignalSpy cannot hold it).
class CompletionLog : public QObject
{
public:
    // Appends the completion and the clock reading in the same slot, so list[i] and elapsed[i]
    // describe the same emission; the timing tests rely on that pairing.
    explicit CompletionLog(BaseHTTP *http)
    {
        connect(http, &BaseHTTP::requestCompleted, this,
                [this](bool error, int status, QString &text) {
                    list.append({error, status, text});
                    elapsed.append(clock.elapsed());
                });
        // Readings are taken from the log's creation; tests compare differences against
        // clock.elapsed() rather than absolute values.
        clock.start();
    }
    // Spins the event loop until at least count completions are logged or ms passes; a false
    // result lets QVERIFY fail the test instead of hanging it.
    bool waitFor(int count, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return list.size() >= count; }, ms);
    }
    QList<Completion> list;
    QList<qint64> elapsed;
    QElapsedTimer clock;
};

// Builds an answer with the given status and body; every other field keeps the default of
// HttpTestServer::Answer.
HttpTestServer::Answer answer(int status, const QByteArray &body)
{
    HttpTestServer::Answer a;
    a.status = status;
    a.body = body;
    return a;
}

// Builds an answer that performs a server action, such as Silence or Reset, instead of replying
// normally.
HttpTestServer::Answer action(HttpTestServer::Action what)
{
    HttpTestServer::Answer a;
    a.action = what;
    return a;
}

} // namespace

class TestBaseHTTP : public QObject
{
    Q_OBJECT

private slots:
    // Redirects QStandardPaths to its test locations for the whole run.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        // A new server per test gives a new port, an empty answer queue and an empty request
        // record.
        server = std::make_unique<HttpTestServer>();
        QVERIFY(server->listen());
    }
    void cleanup() { server.reset(); }

    void metaObjectIsBaseHTTPs()
    {
        // Win32HTTP must report BaseHTTP's meta-object, so it adds no meta-object of its own, and
        // BaseHTTP's own signals and slots must be exactly these seven in this order; starting at
        // methodOffset skips those inherited from QObject.
        const QMetaObject &meta = BaseHTTP::staticMetaObject;
        QCOMPARE(meta.className(), "BaseHTTP");
        Win32HTTP win32;
        QCOMPARE(win32.metaObject(), &meta);
        QStringList methods;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            methods << QString::fromLatin1(meta.method(i).methodSignature());
        QCOMPARE(methods,
                 QStringList({"requestStarted(int)", "requestCompleted(bool,int,QString&)",
                              "finishedData()", "onrequeststarted(int)",
                              "onrequestfinished(int,bool)", "handleTimeout()", "ondone(bool)"}));
    }

    // Each row gives what is passed to sendRequest and what the server must read back. Only the
    // exact uppercase method POST is sent as POST; any other text becomes a GET. A POST's path is
    // split at its first ?: the part before it is the request path, the part up to a second ? is
    // the form body, and anything after a second ? is dropped, so /p?a=1?b=2 posts a=1 to /p.
    void requestForms_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("portAdd"); // added to the server's port; -1: port 65616
        QTest::addColumn<QByteArray>("requestLine");
        QTest::addColumn<QByteArray>("hostField"); // "PORT" stands for the server's port
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");

        // A GET's Host field carries the port, while every POST row expects the bare address
        // without one.
        const QByteArray qtHost = "127.0.0.1:PORT";
        QTest::newRow("GET with query") << "GET"
                                        << "/a?b=c" << 0 << QByteArray("GET /a?b=c HTTP/1.1")
                                        << qtHost << QByteArray() << QByteArray();
        QTest::newRow("GET of a bare path")
            << "GET"
            << "/client/x" << 0 << QByteArray("GET /client/x HTTP/1.1") << qtHost << QByteArray()
            << QByteArray();
        QTest::newRow("POST, one ?")
            << "POST"
            << "/client/clientStats?username=ann&kWh=1.5" << 0
            << QByteArray("POST /client/clientStats HTTP/1.1") << QByteArray("127.0.0.1") << kForm
            << QByteArray("username=ann&kWh=1.5");
        QTest::newRow("POST, two ?") << "POST"
                                     << "/p?a=1?b=2" << 0 << QByteArray("POST /p HTTP/1.1")
                                     << QByteArray("127.0.0.1") << kForm << QByteArray("a=1");
        QTest::newRow("POST, three ?") << "POST"
                                       << "/p?a?b?c" << 0 << QByteArray("POST /p HTTP/1.1")
                                       << QByteArray("127.0.0.1") << kForm << QByteArray("a");
        // The body is the empty piece between the two ?, so x=1 is dropped and the content-length
        // is 0.
        QTest::newRow("POST, empty body piece") << "POST"
                                                << "/p??x=1" << 0 << QByteArray("POST /p HTTP/1.1")
                                                << QByteArray("127.0.0.1") << kForm << QByteArray();
        // An empty piece before ? still yields / as the request path.
        QTest::newRow("POST, empty path piece")
            << "POST"
            << "?x=1" << 0 << QByteArray("POST / HTTP/1.1") << QByteArray("127.0.0.1") << kForm
            << QByteArray("x=1");
        QTest::newRow("POST without ?") << "POST"
                                        << "/p" << 0 << QByteArray("POST /p HTTP/1.1")
                                        << QByteArray("127.0.0.1") << kForm << QByteArray();
        QTest::newRow("POST body with & and =")
            << "POST"
            << "/p?a==1&&b=&c%41=%zz" << 0 << QByteArray("POST /p HTTP/1.1")
            << QByteArray("127.0.0.1") << kForm << QByteArray("a==1&&b=&c%41=%zz");
        // In a POST body, non-ASCII characters go out as single Latin-1 bytes and blanks stay as
        // they are; in a path the same characters are percent-encoded from their Latin-1 byte,
        // e.g. é becomes %E9 in the rows below.
        QTest::newRow("POST body with Latin-1 and blanks")
            << "POST" << QString::fromUtf8("/p?name=J\u00e9r\u00f4me B&x=\u00ff") << 0
            << QByteArray("POST /p HTTP/1.1") << QByteArray("127.0.0.1") << kForm
            << QByteArray("name=J\xe9r\xf4me B&x=\xff");
        QTest::newRow("POST path with a blank")
            << "POST"
            << "/a b?x" << 0 << QByteArray("POST /a%20b HTTP/1.1") << QByteArray("127.0.0.1")
            << kForm << QByteArray("x");
        QTest::newRow("GET, Latin-1 and blanks in path and query")
            << "GET" << QString::fromUtf8("/caf\u00e9 x/?q=a b&r=\u00e9") << 0
            << QByteArray("GET /caf%E9%20x/?q=a%20b&r=%E9 HTTP/1.1") << qtHost << QByteArray()
            << QByteArray();
        // Characters a request line may carry, and existing %XX escapes, pass through unchanged;
        // %2F is not decoded into a slash.
        QTest::newRow("GET, URI characters byte for byte")
            << "GET"
            << "/a-._~!$&'()*+,;=:@/[x]%2F%E9?q=/?:@!$&'()*+,;=[]%26%C3%A9" << 0
            << QByteArray("GET /a-._~!$&'()*+,;=:@/[x]%2F%E9?q=/?:@!$&'()*+,;=[]%26%C3%A9 HTTP/1.1")
            << qtHost << QByteArray() << QByteArray();
        // Quotes, angle brackets, backslash, control bytes and # are percent-encoded, so # does
        // not start a fragment and is sent to the server.
        QTest::newRow("GET, what a request line cannot carry")
            << "GET" << QString::fromLatin1("/\"<>\\^`{|}\x01\x7f#x?y=#") << 0
            << QByteArray("GET /%22%3C%3E%5C%5E%60%7B%7C%7D%01%7F%23x?y=%23 HTTP/1.1") << qtHost
            << QByteArray() << QByteArray();
        QTest::newRow("post in lower case is a GET")
            << "post"
            << "/p?a=1" << 0 << QByteArray("GET /p?a=1 HTTP/1.1") << qtHost << QByteArray()
            << QByteArray();
        QTest::newRow("Post is a GET") << "Post"
                                       << "/p?a=1" << 0 << QByteArray("GET /p?a=1 HTTP/1.1")
                                       << qtHost << QByteArray() << QByteArray();
        // The server's port plus 65536 must still reach the same server, so the port is reduced
        // modulo 65536 rather than rejected.
        QTest::newRow("POST Host without the port, port taken modulo 65536")
            << "POST"
            << "/p?a=1" << 65536 << QByteArray("POST /p HTTP/1.1") << QByteArray("127.0.0.1")
            << kForm << QByteArray("a=1");
        QTest::newRow("GET, port taken modulo 65536")
            << "GET"
            << "/p" << 65536 << QByteArray("GET /p HTTP/1.1") << qtHost << QByteArray()
            << QByteArray();
        // 65616 minus 65536 leaves 80, the default HTTP port, so the Host field omits the port for
        // this GET as well.
        QTest::newRow("GET, port 65616 is 80")
            << "GET"
            << "/p" << -1 << QByteArray("GET /p HTTP/1.1") << QByteArray("127.0.0.1")
            << QByteArray() << QByteArray();
    }

    void requestForms()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(int, portAdd);
        QFETCH(QByteArray, requestLine);
        QFETCH(QByteArray, hostField);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);

        int port = server->port() + portAdd;
        // Port 80 needs a server of its own, which replaces the one init made; the row is skipped
        // where that port cannot be bound.
        if (portAdd < 0) {
            server = std::make_unique<HttpTestServer>();
            if (!server->listen(80))
                QSKIP("port 80 cannot be bound here");
            port = 65616;
        }
        // The expected Host uses the server's real port, which differs from the port passed to
        // openConnection in the 65536 and 65616 rows.
        hostField.replace("PORT", QByteArray::number(server->port()));

        BaseHTTP http;
        CompletionLog log(&http);
        // Both calls must return a nonzero id; with no answer queued the server replies 200 with
        // body ok, which the completion must carry.
        QVERIFY(http.openConnection(L"127.0.0.1", port, L"Solvane") != 0);
        QVERIFY(http.sendRequest(Wide(path), Wide(method)) != 0);
        QVERIFY(log.waitFor(1));
        QCOMPARE(log.list[0].error, false);
        QCOMPARE(log.list[0].status, 200);
        QCOMPARE(log.list[0].text, QStringLiteral("ok"));

        QCOMPARE(server->requests().size(), 1);
        const HttpTestServer::Request &request = server->requests().first();
        QCOMPARE(request.requestLine, requestLine);
        QCOMPARE(request.fields.value("host"), hostField);
        QCOMPARE(request.fields.value("content-type"), contentType);
        // Content-length is checked only for POST; GET rows expect an empty body.
        if (requestLine.startsWith("POST"))
            QCOMPARE(request.fields.value("content-length"), QByteArray::number(body.size()));
        QCOMPARE(request.body, body);
        // No cookie field may be sent, even on a first request.
        QVERIFY(!request.fields.contains("cookie"));
    }

    // Qt's network stack adds fields of its own to every request (a Qt update may change
    // them); these are exactly the names that reach the socket, spelt as sent.
    void headerFieldNames_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArrayList>("names");

        QTest::newRow("GET") << "GET"
                             << "/client/clientLogin?username=ann"
                             << QByteArrayList{"Host", "Connection", "Accept-Encoding",
                                               "Accept-Language", "User-Agent"};
        QTest::newRow("POST") << "POST"
                              << "/client/clientStats?username=ann&kWh=1.5"
                              << QByteArrayList{"Content-Type",    "Host",
                                                "Content-Length",  "Connection",
                                                "Accept-Encoding", "Accept-Language",
                                                "User-Agent"};
    }

    void headerFieldNames()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QByteArrayList, names);

        BaseHTTP http;
        CompletionLog log(&http);
        http.openConnection(L"127.0.0.1", server->port(), L"Solvane");
        http.sendRequest(Wide(path), Wide(method));
        QVERIFY(log.waitFor(1));
        QCOMPARE(server->requests().size(), 1);
        // The order in which Qt writes them carries no meaning.
        QByteArrayList sent = server->requests().first().fieldNames;
        // Sorting both lists compares the names as a set while still catching a duplicate or a
        // changed spelling.
        std::sort(sent.begin(), sent.end());
        std::sort(names.begin(), names.end());
        QCOMPARE(sent, names);
    }

    // An HTTP error status is an answer, not a transport failure; a redirect is
    // not followed.
    void answersAreNotJudged_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("200") << 200 << QByteArray("42");
        QTest::newRow("301") << 301 << QByteArray("moved");
        QTest::newRow("302") << 302 << QByteArray("found");
        QTest::newRow("400") << 400 << QByteArray("bad");
        QTest::newRow("401") << 401 << QByteArray("who");
        QTest::newRow("403") << 403 << QByteArray("no");
        QTest::newRow("404") << 404 << QByteArray("<html>gone</html>");
        QTest::newRow("500") << 500 << QByteArray("12");
        QTest::newRow("503") << 503 << QByteArray("later");
        QTest::newRow("empty body") << 200 << QByteArray();
    }

    void answersAreNotJudged()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        HttpTestServer::Answer a = answer(status, body);
        // Every answer carries a Location field, so a client that followed redirects would send a
        // second request for the 301 and 302 rows.
        a.fields.append(qMakePair<QByteArray, QByteArray>("Location", "/elsewhere"));
        // A 401 also carries a challenge, which must not lead to a second, authenticated request.
        if (status == 401)
            a.fields.append(
                qMakePair<QByteArray, QByteArray>("WWW-Authenticate", "Basic realm=\"x\""));
        server->addAnswer(a);

        BaseHTTP http;
        CompletionLog log(&http);
        http.openConnection(L"127.0.0.1", server->port(), L"Solvane");
        http.sendRequest(L"/x", L"GET");
        QVERIFY(log.waitFor(1));
        QCOMPARE(log.list[0].error, false);
        QCOMPARE(log.list[0].status, status);
        // fromLatin1 yields the expected text because these bodies are ASCII; non-ASCII replies
        // are covered by the Latin-1 row of replyTextEndsAtZeroByte.
        QCOMPARE(log.list[0].text, QString::fromLatin1(body));
        // The pause gives a followed redirect or a second completion time to appear before the
        // counts are checked.
        QTest::qWait(50);
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(log.list.size(), 1);
    }

    void replyTextEndsAtZeroByte_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // The explicit length keeps the zero byte and the bytes after it in the body; the text
        // must stop just before the zero, giving 12.
        QTest::newRow("zero byte") << QByteArray("12\0"
                                                 "34",
                                                 5)
                                   << "12";
        QTest::newRow("zero byte first") << QByteArray("\0"
                                                       "34",
                                                       3)
                                         << "";
        // Reply bytes are read as Latin-1, so the single byte 0xE9 becomes é.
        QTest::newRow("Latin-1") << QByteArray("caf\xe9") << QString::fromUtf8("caf\u00e9");
    }

    void replyTextEndsAtZeroByte()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        server->addAnswer(answer(200, body));
        BaseHTTP http;
        CompletionLog log(&http);
        http.openConnection(L"127.0.0.1", server->port(), L"Solvane");
        http.sendRequest(L"/x", L"GET");
        QVERIFY(log.waitFor(1));
        QCOMPARE(log.list[0].error, false);
        QCOMPARE(log.list[0].text, text);
    }

    void cookiesAreNeitherKeptNorSent()
    {
        HttpTestServer::Answer a = answer(200, "1");
        // The first answer sets a cookie; the second request, sent after a new openConnection on
        // the same object, must still go out without one.
        a.fields.append(qMakePair<QByteArray, QByteArray>("Set-Cookie", "sid=42; Path=/"));
        server->addAnswer(a);
        BaseHTTP http;
        CompletionLog log(&http);
        http.openConnection(L"127.0.0.1", server->port(), L"Solvane");
        http.sendRequest(L"/login", L"GET");
        QVERIFY(log.waitFor(1));
        http.openConnection(L"127.0.0.1", server->port(), L"Solvane");
        http.sendRequest(L"/stats?a=1", L"POST");
        QVERIFY(log.waitFor(2));
        QCOMPARE(server->requests().size(), 2);
        QVERIFY(!server->requests()[1].fields.contains("cookie"));
    }

    void bodyIsLimitedToOneMebibyte_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("error");
        // Exactly 1024 * 1024 bytes succeed; one byte more is an error, and the text is cut to the
        // first mebibyte while the status stays 200.
        QTest::newRow("1 MiB") << 1024 * 1024 << false;
        QTest::newRow("1 MiB + 1") << 1024 * 1024 + 1 << true;
        QTest::newRow("4 MiB") << 4 * 1024 * 1024 << true;
    }

    void bodyIsLimitedToOneMebibyte()
    {
        QFETCH(int, size);
        QFETCH(bool, error);
        server->addAnswer(answer(200, QByteArray(size, '7')));
        BaseHTTP http;
        CompletionLog log(&http);
        http.openConnection(L"127.0.0.1", server->port(), L"Solvane");
        http.sendRequest(L"/big", L"GET");
        // Waits twice the default 5000 ms, leaving room for the larger bodies.
        QVERIFY(log.waitFor(1, 10000));
        QCOMPARE(log.list[0].error, error);
        QCOMPARE(log.list[0].status, 200);
        QCOMPARE(log.list[0].text.size(), qMin(size, 1024 * 1024));
        // The pause checks that cutting a body off still yields only one completion.
        QTest::qWait(200);
        QCOMPARE(log.list.size(), 1);
    }

    // Entries run one at a time, in order, and the whole queue ends in one
    // completion that carries the last answer.
    void queueRunsInOrder()
    {
        HttpTestServer::Answer first = answer(201, "first");
        // The first answer is delayed by 100 ms, so if the second request did not wait for it the
        // server would record answeredBefore as 0.
        first.delayMs = 100;
        server->addAnswer(first);
        server->addAnswer(answer(202, "second"));

        BaseHTTP http;
        CompletionLog log(&http);
        QSignalSpy started(&http, &BaseHTTP::requestStarted);
        const int hostId = http.openConnection(L"127.0.0.1", server->port(), L"Solvane");
        const int one = http.sendRequest(L"/one", L"GET");
        const int two = http.sendRequest(L"/two?x=1", L"POST");
        // openConnection and each sendRequest return distinct nonzero ids, which requestStarted
        // later reports in queue order.
        QVERIFY(hostId != 0 && one != 0 && two != 0);
        QVERIFY(hostId != one && one != two && hostId != two);

        QVERIFY(log.waitFor(1));
        QCOMPARE(log.list[0].error, false);
        QCOMPARE(log.list[0].status, 202);
        QCOMPARE(log.list[0].text, QStringLiteral("second"));
        // Three starts: the set-host entry counts as an entry of its own, ahead of the two
        // requests.
        QCOMPARE(started.size(), 3);
        QCOMPARE(started[0][0].toInt(), hostId);
        QCOMPARE(started[1][0].toInt(), one);
        QCOMPARE(started[2][0].toInt(), two);

        QCOMPARE(server->requests().size(), 2);
        QCOMPARE(server->requests()[0].requestLine, QByteArray("GET /one HTTP/1.1"));
        // The POST moved its query into the body, so the request line shows only /two.
        QCOMPARE(server->requests()[1].requestLine, QByteArray("POST /two HTTP/1.1"));
        // An answeredBefore of 1 means the first answer had gone out before the second request
        // arrived.
        QCOMPARE(server->requests()[1].answeredBefore, 1);
        // The pause shows that no completion follows the one for the whole queue.
        QTest::qWait(100);
        QCOMPARE(log.list.size(), 1);
    }

    // A queue holding only the set-host entry completes without contacting the server, with no
    // error, status 0 and empty text.
    void setHostOnlyQueueCompletesAtOnce()
    {
        BaseHTTP http;
        CompletionLog log(&http);
        QSignalSpy started(&http, &BaseHTTP::requestStarted);
        const int id = http.openConnection(L"127.0.0.1", server->port(), L"Solvane");
        QVERIFY(id != 0);
        QVERIFY(log.waitFor(1));
        QCOMPARE(log.list[0].error, false);
        QCOMPARE(log.list[0].status, 0);
        QCOMPARE(log.list[0].text, QString());
        QCOMPARE(started.size(), 1);
        QCOMPARE(started[0][0].toInt(), id);
        QVERIFY(server->requests().isEmpty());
    }

    // A close is an entry of the queue like the others; it has no response of
    // its own, so the completion still carries the request's answer.
    void closeIsQueuedLikeAnyEntry()
    {
        server->addAnswer(answer(203, "closed"));
        BaseHTTP http;
        CompletionLog log(&http);
        QSignalSpy started(&http, &BaseHTTP::requestStarted);
        http.openConnection(L"127.0.0.1", server->port(), L"Solvane");
        http.sendRequest(L"/x", L"GET");
        // closeConnection returns an id of its own and starts as the third entry, after the
        // set-host entry and the GET.
        const int close = http.closeConnection();
        QVERIFY(close != 0);
        QVERIFY(log.waitFor(1));
        QCOMPARE(log.list[0].error, false);
        QCOMPARE(log.list[0].status, 203);
        QCOMPARE(log.list[0].text, QStringLiteral("closed"));
        QCOMPARE(started.size(), 3);
        QCOMPARE(started[2][0].toInt(), close);
    }

    // Receivers send their next request from inside the completion; it runs
    // as a queue of its own, with a status of its own.
    void nextRequestFromInsideCompletion()
    {
        server->addAnswer(answer(200, "7"));
        server->addAnswer(answer(404, "stats"));
        BaseHTTP http;
        CompletionLog log(&http);
        const quint16 port = server->port();
        // Connected after CompletionLog, so it runs after that log records each completion. After
        // text 7 it queues a POST, after stats a set-host-only queue, and it ignores the empty
        // text of that last completion, so the chain stops at three.
        connect(&http, &BaseHTTP::requestCompleted, this, [&http, port](bool, int, QString &text) {
            if (text == QLatin1String("7")) {
                http.openConnection(L"127.0.0.1", port, L"Solvane");
                http.sendRequest(L"/stats?kWh=1", L"POST");
            } else if (text == QLatin1String("stats")) {
                http.openConnection(L"127.0.0.1", port, L"Solvane");
            }
        });
        http.openConnection(L"127.0.0.1", port, L"Solvane");
        http.sendRequest(L"/login", L"GET");
        QVERIFY(log.waitFor(3));
        QCOMPARE(log.list[0].status, 200);
        QCOMPARE(log.list[1].error, false);
        QCOMPARE(log.list[1].status, 404);
        QCOMPARE(log.list[1].text, QStringLiteral("stats"));
        QCOMPARE(log.list[2].status, 0); // a set-host-only queue has no response
        QCOMPARE(log.list[2].text, QString());
        // Only the login GET and the stats POST reach the server.
        QCOMPARE(server->requests().size(), 2);
    }

    // The one slow case: two requests within the interval give one time-out,
    // 7000 ms after the second; the request in progress still completes later,
    // the pending one is dropped.
    void timeoutThenLateCompletion()
    {
        HttpTestServer::Answer late = answer(200, "late");
        // Traced in time: the slow request starts at 0, the second is queued at about 1000 ms, the
        // time-out fires at about 8000 ms, and this answer arrives at about 8500 ms, after the
        // time-out.
        late.delayMs = 8500;
        server->addAnswer(late);

        BaseHTTP http;
        CompletionLog log(&http);
        http.openConnection(L"127.0.0.1", server->port(), L"Solvane");
        http.sendRequest(L"/slow", L"GET");
        // The second request is queued while /slow is in progress, and the time-out is measured
        // from this second call.
        QTest::qWait(1000);
        QElapsedTimer sinceSecond;
        sinceSecond.start();
        const qint64 secondAt = log.clock.elapsed();
        http.sendRequest(L"/dropped", L"GET");

        QVERIFY(log.waitFor(2, 15000));
        // The delay from the second sendRequest to the time-out completion; the window of 7000 to
        // 8400 ms leaves room for timer slack.
        const qint64 timeoutAfter = log.elapsed[0] - secondAt;
        QVERIFY2(timeoutAfter >= 7000, qPrintable(QString::number(timeoutAfter)));
        QVERIFY2(timeoutAfter < 7000 + 1400, qPrintable(QString::number(timeoutAfter)));
        QCOMPARE(log.list[0].error, true);
        QCOMPARE(log.list[0].status, 0);
        QCOMPARE(log.list[0].text, QString());
        // The late answer still completes normally, after the time-out has been reported.
        QCOMPARE(log.list[1].error, false);
        QCOMPARE(log.list[1].status, 200);
        QCOMPARE(log.list[1].text, QStringLiteral("late"));
        QVERIFY(sinceSecond.elapsed() >= 7000);

        QTest::qWait(200);
        QCOMPARE(log.list.size(), 2);
        // Only /slow reached the server; /dropped was discarded with the time-out.
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(server->requests()[0].requestLine, QByteArray("GET /slow HTTP/1.1"));
    }

    // A server that never answers the first request: once its time-out has been reported, the
    // next exchange goes out at once instead of waiting behind it, and the abandoned request
    // reports nothing more.
    void requestAfterAnUnansweredOne()
    {
        server->addAnswer(action(HttpTestServer::Action::Silence));
        server->addAnswer(answer(200, "7"));

        BaseHTTP http;
        CompletionLog log(&http);
        http.openConnection(L"127.0.0.1", server->port(), L"Solvane");
        http.sendRequest(L"/client/clientLogin?username=ann", L"GET");
        // 9000 ms covers the 7000 ms time-out with a margin.
        QVERIFY(log.waitFor(1, 9000));
        QCOMPARE(log.list[0].error, true);
        QCOMPARE(log.list[0].status, 0);

        const qint64 secondAt = log.clock.elapsed();
        http.openConnection(L"127.0.0.1", server->port(), L"Solvane");
        http.sendRequest(L"/client/clientStats?kWh=1", L"POST");
        QVERIFY(log.waitFor(2, 3000));
        // The second exchange must finish well inside 3000 ms, far below a time-out, so it did not
        // wait behind the silent request.
        QVERIFY(log.elapsed[1] - secondAt < 3000);
        QCOMPARE(log.list[1].error, false);
        QCOMPARE(log.list[1].status, 200);
        QCOMPARE(log.list[1].text, QStringLiteral("7"));
        QCOMPARE(server->requests().size(), 2);
        QCOMPARE(server->requests()[1].requestLine,
                 QByteArray("POST /client/clientStats HTTP/1.1"));
        QCOMPARE(server->requests()[1].body, QByteArray("kWh=1"));
        QTest::qWait(200);
        QCOMPARE(log.list.size(), 2);
    }

    // A request that times out after its head and part of its body: once it is dropped,
    // nothing it received reaches a later completion.
    void droppedRequestLeavesNothingBehind()
    {
        // Ten body bytes are sent of the 100 announced, so the reply never finishes and the
        // time-out ends it.
        HttpTestServer::Answer stall = answer(200, "PARTIALBOD");
        stall.action = HttpTestServer::Action::StallAfterPart;
        stall.missing = 90; // announces 100 bytes
        server->addAnswer(stall);
        server->addAnswer(answer(201, "fresh"));

        BaseHTTP http;
        CompletionLog log(&http);
        http.openConnection(L"127.0.0.1", server->port(), L"Solvane");
        http.sendRequest(L"/stall", L"GET");
        QVERIFY(log.waitFor(1, 9000));
        QCOMPARE(log.list[0].error, true);
        QCOMPARE(server->answered(), 1);

        // A set-host-only queue runs in between, and even this completion without a response must
        // carry no leftover text.
        http.openConnection(L"127.0.0.1", server->port(), L"Solvane");
        QVERIFY(log.waitFor(2));
        QCOMPARE(log.list[1].error, false);
        QCOMPARE(log.list[1].status, 0); // no response in this queue
        QCOMPARE(log.list[1].text, QString());

        http.openConnection(L"127.0.0.1", server->port(), L"Solvane");
        http.sendRequest(L"/next", L"GET");
        QVERIFY(log.waitFor(3));
        QCOMPARE(log.list[2].error, false);
        QCOMPARE(log.list[2].status, 201);
        QCOMPARE(log.list[2].text, QStringLiteral("fresh"));

        QTest::qWait(200);
        QCOMPARE(log.list.size(), 3);
        // No completion may contain any of the partial body bytes.
        for (const Completion &completion : log.list)
            QVERIFY2(!completion.text.contains(QLatin1String("PARTIAL")),
                     qPrintable(completion.text));
        QCOMPARE(server->requests().size(), 2);
    }

    void destructionSwallowsCompletion_data()
    {
        QTest::addColumn<bool>("inFlight");
        QTest::newRow("request in flight") << true;
        QTest::newRow("queue not started") << false;
    }

    void destructionSwallowsCompletion()
    {
        QFETCH(bool, inFlight);
        server->addAnswer(action(HttpTestServer::Action::Silence));
        // Held through a unique_ptr so it can be destroyed mid-test; the Silence answer keeps the
        // request unanswered.
        auto http = std::make_unique<Win32HTTP>();
        CompletionLog log(http.get());
        http->openConnection(L"127.0.0.1", server->port(), L"Solvane");
        http->sendRequest(L"/hang", L"GET");
        if (inFlight)
            QTRY_COMPARE(server->requests().size(), 1);
        http.reset();
        // Any completion emitted by destruction would show up in the log during this pause.
        QTest::qWait(100);
        QCOMPARE(log.list.size(), 0);
    }

    void refusedConnection()
    {
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        BaseHTTP http;
        CompletionLog log(&http);
        http.openConnection(L"127.0.0.1", port, L"Solvane");
        http.sendRequest(L"/x?a=1", L"POST");
        QVERIFY(log.waitFor(1, 5000)); // well before the time-out
        QCOMPARE(log.list[0].error, true);
        QCOMPARE(log.list[0].status, 0);
        QCOMPARE(log.list[0].text, QString());
    }

    // A connection lost after part of the answer: an error, with the status and
    // the text that arrived.
    void networkErrorAfterPartialAnswer()
    {
        HttpTestServer::Answer part = answer(200, "abc");
        part.action = HttpTestServer::Action::CloseAfterPart;
        server->addAnswer(part);
        BaseHTTP http;
        CompletionLog log(&http);
        http.openConnection(L"127.0.0.1", server->port(), L"Solvane");
        http.sendRequest(L"/x", L"GET");
        QVERIFY(log.waitFor(1));
        QCOMPARE(log.list[0].error, true);
        QCOMPARE(log.list[0].status, 200);
        QCOMPARE(log.list[0].text, QStringLiteral("abc"));
    }

    // A server that resets the connection after reading an upload: Qt would
    // send it again on a new connection; the server must see it once.
    void uploadIsNotResent_data()
    {
        QTest::addColumn<bool>("reusedConnection");
        QTest::newRow("fresh connection") << false;
        QTest::newRow("kept-alive connection") << true;
    }

    void uploadIsNotResent()
    {
        QFETCH(bool, reusedConnection);
        BaseHTTP http;
        CompletionLog log(&http);
        int expected = 0;
        // In this row a GET first completes on a kept-alive connection, so the POST goes out after
        // it; expected then shifts every index by one.
        if (reusedConnection) {
            server->addAnswer(answer(200, "5"));
            http.openConnection(L"127.0.0.1", server->port(), L"Solvane");
            http.sendRequest(L"/login", L"GET");
            QVERIFY(log.waitFor(1));
            expected = 1;
        }
        server->addAnswer(action(HttpTestServer::Action::Reset));
        // Queued after the reset; if the POST were sent again it would receive this answer and the
        // request count would rise.
        server->addAnswer(answer(200, "1,2,3,4"));
        http.openConnection(L"127.0.0.1", server->port(), L"Solvane");
        http.sendRequest(L"/client/clientStats?kWh=1.5", L"POST");
        QVERIFY(log.waitFor(expected + 1));
        QCOMPARE(log.list[expected].error, true);
        QCOMPARE(log.list[expected].status, 0);
        QTest::qWait(200);
        QCOMPARE(server->requests().size(), expected + 1);
        QCOMPARE(log.list.size(), expected + 1);
    }

private:
    // Created by init before each test, destroyed by cleanup, and replaced by requestForms for its
    // port-80 row.
    std::unique_ptr<HttpTestServer> server;
};

QTEST_GUILESS_MAIN(TestBaseHTTP)
#include "tst_BaseHTTP.moc"
