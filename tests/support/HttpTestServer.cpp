/*
 * Serves the test HTTP server. Each socket the QTcpServer accepts feeds readFrom, which keeps the
 * socket's unread bytes in `pending` and cuts out every complete request: a head up to the blank
 * line, then Content-Length bytes of body. readFrom records each request in `received`, takes its
 * answer from the decider, else the next queued answer, else a default 200 "ok", and hands it to
 * respond. respond writes the answer or acts it out: silence, a reset, or a partial body.
 * `written` counts the answers actually put on the wire, and each request is stamped with that
 * count when it arrives.
 */
#include "HttpTestServer.h"

#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

HttpTestServer::HttpTestServer(QObject *parent) : QObject(parent)
{
    connect(&server, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal can stand for several accepted sockets, so the loop drains them
        // all.
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // The socket is deleted later because this runs inside the socket's own signal.
                pending.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

bool HttpTestServer::listen(quint16 port)
{
    // Port 0 lets the system pick a free port; port() reports it.
    return server.listen(QHostAddress::LocalHost, port);
}

void HttpTestServer::answerWith(const QByteArray &getBody, const QByteArray &postBody)
{
    answerBy([getBody, postBody](const Request &request) {
        Answer answer;
        // Every method other than POST gets the GET body.
        answer.body = request.method == "POST" ? postBody : getBody;
        return answer;
    });
}

void HttpTestServer::readFrom(QTcpSocket *socket)
{
    // operator[] makes an empty buffer on a socket's first read.
    QByteArray &data = pending[socket];
    data += socket->readAll();
    for (;;) {
        const qsizetype headEnd = data.indexOf("\r\n\r\n");
        // There is no complete head yet; the bytes wait in the buffer for the next read.
        if (headEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = data.left(headEnd).split('\n');
        // The head is split on '\n' only, so trimming removes each line's trailing '\r'.
        request.requestLine = lines.value(0).trimmed();
        const QList<QByteArray> parts = request.requestLine.split(' ');
        if (parts.size() == 3) {
            request.method = parts.at(0);
            request.target = parts.at(1);
            request.version = parts.at(2);
        }
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) {
                const QByteArray name = lines[i].left(colon).trimmed();
                request.fieldNames.append(name);
                // A repeated field name keeps only its last value in `fields`, but fieldNames
                // lists every occurrence. Only the first colon splits, so "Host: a:1" gives "a:1".
                request.fields.insert(name.toLower(), lines[i].mid(colon + 1).trimmed());
            }
        }
        // A request with no Content-Length, or with one that does not parse as a number, has an
        // empty body.
        const qsizetype length = request.fields.value("content-length", "0").toLongLong();
        // Example: a head ending at 100 with length 20 needs 124 buffered bytes (100 + 4 + 20)
        // before it counts as complete.
        if (data.size() < headEnd + 4 + length)
            return;
        request.body = data.mid(headEnd + 4, length);
        data.remove(0, headEnd + 4 + length);
        // A delayed answer counts only once its timer has fired.
        request.answeredBefore = written;
        received.append(request);
        const Answer answer = decider             ? decider(request)
                              : answers.isEmpty() ? Answer()
                                                  : answers.takeFirst();
        // A slot on this signal sees the request recorded but not yet answered.
        emit requestReceived();
        respond(socket, answer);
        // A reset drops the socket from `pending`, which leaves `data` referring to a removed
        // entry, so the loop must stop.
        if (!pending.contains(socket))
            return;
    }
}

void HttpTestServer::respond(QTcpSocket *socket, const Answer &answer)
{
    switch (answer.action) {
    case Action::Silence:
        // The request stays recorded and the connection stays open, but no answer is written.
        return;
    case Action::Reset: {
        // Linger 0: the close sends a reset rather than an orderly end.
        const linger hard{1, 0};
        setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        // The socket leaves `pending` before the abort, so readFrom sees it gone and stops using
        // its buffer.
        pending.remove(socket);
        socket->abort();
        socket->deleteLater();
        return;
    }
    case Action::Answer:
    case Action::CloseAfterPart:
    case Action::StallAfterPart:
        break;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n";
    for (const auto &field : answer.fields)
        head += field.first + ": " + field.second + "\r\n";
    QByteArray body = answer.body;
    const bool partial =
        answer.action == Action::CloseAfterPart || answer.action == Action::StallAfterPart;
    // Partial answers announce more than they send. Example: body "ok" with missing 10 gives
    // Content-Length 12 but only 2 body bytes, so the client keeps waiting.
    head += "Content-Length: " + QByteArray::number(body.size() + (partial ? answer.missing : 0)) +
            "\r\n\r\n";
    const Action action = answer.action;
    // head, body and action are captured by value, so a delayed send does not depend on the
    // caller's Answer.
    auto send = [this, socket, head, body, action] {
        ++written;
        socket->write(head + body);
        // StallAfterPart leaves the connection open after the partial write.
        if (action == Action::CloseAfterPart)
            socket->disconnectFromHost();
    };
    // With the socket as context, a send whose socket is destroyed before the timer fires never
    // runs.
    if (answer.delayMs > 0)
        QTimer::singleShot(answer.delayMs, socket, send);
    else
        send();
}
