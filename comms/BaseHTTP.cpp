#include "comms/BaseHTTP.h"
#include "comms/OneShotUpload.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <climits>
#include <cstring>
#include <utility>

namespace {

// A larger reply is cut off, so a misbehaving server cannot make the program
// hold an unbounded amount of memory.
constexpr qsizetype kMaxReplyBytes = 1024 * 1024;

QString wideText(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

// The Latin-1 bytes of a path as they go on the request line. What the caller
// wrote in URI characters stays as it is; only bytes that a request line cannot
// carry, and "#", which would start a fragment, are percent-encoded.
QByteArray requestTarget(const QString &path)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = path.toLatin1();
    QByteArray target;
    target.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F || std::strchr("\"<>\\^`{|}#", c)) {
            target.append('%');
            target.append(hex[b >> 4]);
            target.append(hex[b & 0x0F]);
        } else {
            target.append(c);
        }
    }
    return target;
}

// Errors that Qt derives from an HTTP status of 400 or more. Such a response
// was delivered in full, so it is an answer for the receiver to judge, not a
// transport failure.
bool isStatusError(QNetworkReply::NetworkError code)
{
    switch (code) {
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

} // namespace

BaseHTTP::BaseHTTP()
    : QObject(nullptr), http(this), host(QLatin1String("")), destroying(false), timer(this)
{
    // A 3xx is a reply like any other, and nothing goes through a proxy.
    // Cookies are neither stored nor sent (see sendHttp).
    http.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    http.setProxy(QNetworkProxy::NoProxy);

    // Precise, so the time-out never comes before its 7000 ms.
    timer.setInterval(7000);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &BaseHTTP::handleTimeout);
}

BaseHTTP::~BaseHTTP()
{
    destroying = true;
    timer.stop();
    BaseHTTP::closeConnection();
    abort();
}

int BaseHTTP::openConnection(const wchar_t *hostName, int port, const wchar_t *)
{
    host = wideText(hostName);
    Entry entry;
    entry.kind = EntryKind::SetHost;
    entry.host = host;
    entry.port = static_cast<quint16>(port);
    return addEntry(std::move(entry));
}

int BaseHTTP::closeConnection()
{
    Entry entry;
    entry.kind = EntryKind::Close;
    return addEntry(std::move(entry));
}

int BaseHTTP::sendRequest(const wchar_t *path, const wchar_t *method)
{
    const QString pathText = wideText(path);
    Entry entry;
    if (wideText(method) == QLatin1String("POST")) {
        // The query becomes the form body; a second "?" ends it.
        const QStringList pieces = pathText.split(QLatin1Char('?'));
        entry.kind = EntryKind::Post;
        entry.target = requestTarget(pieces.value(0));
        entry.hostField = host.toLatin1();
        entry.body = pieces.value(1).toLatin1();
    } else {
        entry.kind = EntryKind::Get;
        entry.target = requestTarget(pathText);
    }
    const int id = addEntry(std::move(entry));
    timer.start();
    return id;
}

bool BaseHTTP::getStoredClientId(wchar_t *, int)
{
    return false;
}

void BaseHTTP::onrequeststarted(int id)
{
    emit requestStarted(id);
}

void BaseHTTP::onrequestfinished(int, bool) {}

void BaseHTTP::handleTimeout()
{
    timer.stop();
    clearPendingRequests();
    // Kept, so that a late reply still counts, until something else is queued.
    overdue = running;
    QString text;
    emit requestCompleted(true, 0, text);
}

void BaseHTTP::ondone(bool error)
{
    timer.stop();
    if (destroying)
        return;
    const QByteArray bytes = std::exchange(body, QByteArray());
    const qsizetype end = bytes.indexOf('\0');
    QString text = QString::fromLatin1(bytes.constData(), end < 0 ? bytes.size() : end);
    emit requestCompleted(error, status, text);
}

int BaseHTTP::addEntry(Entry entry)
{
    // The time-out has reported its failure already, so it ends without a completion; a
    // server that never answers must not hold up every later request. Nothing else is queued
    // behind it: the time-out dropped the rest.
    if (overdue)
        dropQueue();
    lastId = lastId == INT_MAX ? 1 : lastId + 1;
    entry.id = lastId;
    queue.push_back(std::move(entry));
    // The first entry of a queue starts from the event loop, so the caller can
    // queue the rest of its exchange first.
    if (!running && queue.size() == 1)
        QMetaObject::invokeMethod(
            this, [this] { startNext(); }, Qt::QueuedConnection);
    return lastId;
}

void BaseHTTP::startNext()
{
    if (running || queue.empty())
        return;
    running = true;
    if (!queueActive) {
        queueActive = true;
        status = 0;
    }
    const int id = queue.front().id;
    onrequeststarted(id);
    if (!running || queue.empty() || queue.front().id != id)
        return;

    const Entry &entry = queue.front();
    switch (entry.kind) {
    case EntryKind::SetHost:
        targetHost = entry.host;
        targetPort = entry.port;
        finishEntry(false);
        break;
    case EntryKind::Close:
        http.clearConnectionCache();
        finishEntry(false);
        break;
    case EntryKind::Get:
    case EntryKind::Post:
        sendHttp(entry);
        break;
    }
}

void BaseHTTP::sendHttp(const Entry &entry)
{
    body.clear();
    QUrl base;
    base.setScheme(QStringLiteral("http"));
    base.setHost(targetHost);
    if (targetPort != 80) // the standard form: no default port in the Host field
        base.setPort(targetPort);
    // From the encoded bytes, so that Qt re-encodes nothing the caller wrote.
    QNetworkRequest request(QUrl::fromEncoded(base.toEncoded() + entry.target));
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    if (entry.kind == EntryKind::Post) {
        request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
        request.setRawHeader("Host", entry.hostField);
        request.setHeader(QNetworkRequest::ContentLengthHeader, entry.body.size());
        // Qt resends a request whose connection dropped by rewinding its body;
        // a body that cannot be rewound keeps an upload from reaching the
        // server twice (the attempt then fails instead).
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto *upload = new OneShotUpload(entry.body);
        reply = http.post(request, upload);
        upload->setParent(reply);
    } else {
        reply = http.get(request);
    }
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] { readStatus(); });
    connect(reply, &QIODevice::readyRead, this, [this] { readBody(); });
    connect(reply, &QNetworkReply::finished, this, [this] { replyFinished(); });
}

void BaseHTTP::readStatus()
{
    if (!reply)
        return;
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (code.isValid())
        status = code.toInt();
}

void BaseHTTP::readBody()
{
    while (reply) {
        const QByteArray chunk = reply->read(kMaxReplyBytes + 1 - body.size());
        if (chunk.isEmpty())
            return;
        body += chunk;
        if (body.size() > kMaxReplyBytes) {
            body.truncate(kMaxReplyBytes);
            dropReply();
            finishEntry(true);
        }
    }
}

void BaseHTTP::replyFinished()
{
    QNetworkReply *const finished = reply;
    readStatus();
    readBody();
    if (reply != finished) // cut off in readBody
        return;
    const QNetworkReply::NetworkError code = reply->error();
    const QVariant replyStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool answered =
        replyStatus.isValid() && replyStatus.toInt() >= 400 && isStatusError(code);
    dropReply();
    finishEntry(code != QNetworkReply::NoError && !answered);
}

void BaseHTTP::dropReply()
{
    QNetworkReply *done = std::exchange(reply, nullptr);
    // abort() delivers finished() at once; nothing of this reply may reach us again.
    disconnect(done, nullptr, this, nullptr);
    done->abort();
    done->deleteLater();
}

void BaseHTTP::finishEntry(bool error)
{
    const int id = queue.front().id;
    queue.pop_front();
    running = false;
    overdue = false;
    // As QHttp: a failed entry ends the whole queue.
    if (error)
        queue.clear();
    onrequestfinished(id, error);
    if (queue.empty()) {
        queueActive = false;
        ondone(error);
    } else {
        startNext();
    }
}

void BaseHTTP::clearPendingRequests()
{
    if (queue.empty())
        return;
    if (running)
        queue.erase(queue.begin() + 1, queue.end());
    else
        queue.clear();
}

void BaseHTTP::abort()
{
    if (queue.empty())
        return;
    dropQueue();
    ondone(true);
}

void BaseHTTP::dropQueue()
{
    if (reply)
        dropReply();
    // What the dropped entry received must not reach a later completion.
    body.clear();
    status = 0;
    const int id = queue.front().id;
    queue.clear();
    running = false;
    queueActive = false;
    overdue = false;
    onrequestfinished(id, true);
}
