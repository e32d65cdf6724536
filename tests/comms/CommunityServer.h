/*
 * A header-only fake HTTP server. Each accepted socket feeds readFrom, which buffers bytes per
 * socket and cuts out complete requests by the blank line and Content-Length. Each request is
 * appended to requests and answered with the reply chosen by the answer function, either at once
 * or on a timer tied to the socket. The answered count grows only when a reply is actually
 * written, and nothing happens unless the test runs the event loop.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

// The community server of a test: listens on 127.0.0.1, records every raw request and
// answers it as the test says, at once unless a delay is given. Keep-alive connections
// carry several requests one after the other.
class CommunityServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QByteArray version;
        QByteArray head; // the header lines, as received
        QByteArray body;

        // Looks fields up case-insensitively over the raw header lines; the first match wins, and
        // an absent field gives an empty array. The '\r' left at each line's end by the '\n' split
        // is removed by trimmed().
        QByteArray field(const QByteArray &name) const
        {
            for (const QByteArray &line : head.split('\n')) {
                const int colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                    return line.mid(colon + 1).trimmed();
            }
            return {};
        }
    };

    struct Answer
    {
        QByteArray body;
        int status = 200;
        int delayMs = 0;
    };

    CommunityServer()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                // The socket is the context object, so these connections end with it.
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { readFrom(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    quint16 port() const { return server.serverPort(); }

    QList<Request> requests;
    int answered = 0;
    // Decides each answer; by default every request gets an empty 200.
    std::function<Answer(const Request &)> answer = [](const Request &) { return Answer{}; };

    // Answers the GET with the login reply and the POST with the statistics reply.
    void answerWith(const QByteArray &loginReply, const QByteArray &statsReply)
    {
        answer = [loginReply, statsReply](const Request &request) {
            return Answer{request.method == "POST" ? statsReply : loginReply};
        };
    }

private:
    void readFrom(QTcpSocket *socket)
    {
        // operator[] creates an empty buffer for a new socket; the bytes of a partial request wait
        // here until more arrive.
        QByteArray &buffer = pending[socket];
        buffer += socket->readAll();
        for (;;) {
            const int end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request request;
            const QByteArray head = buffer.left(end);
            const int lineEnd = head.indexOf("\r\n");
            const QList<QByteArray> line =
                head.left(lineEnd < 0 ? head.size() : lineEnd).split(' ');
            // A malformed request line leaves method, target and version empty, but the request is
            // still recorded and answered.
            if (line.size() == 3) {
                request.method = line.at(0);
                request.target = line.at(1);
                request.version = line.at(2);
            }
            request.head = lineEnd < 0 ? QByteArray() : head.mid(lineEnd + 2);
            // A missing Content-Length gives 0, so a request without a body is complete at the
            // blank line. Example: a head ending at index 100 with length 5 needs 109 buffered
            // bytes.
            const int length = request.field("Content-Length").toInt();
            if (buffer.size() < end + 4 + length)
                return;
            request.body = buffer.mid(end + 4, length);
            buffer.remove(0, end + 4 + length);
            requests.append(request);

            const Answer reply = answer(request);
            // The timer's context is the socket, and the QPointer check skips the write if the
            // socket is already gone.
            QPointer<QTcpSocket> target(socket);
            auto send = [this, target, reply] {
                if (!target)
                    return;
                target->write("HTTP/1.1 " + QByteArray::number(reply.status) +
                              " Reply\r\nContent-Type: text/plain\r\nContent-Length: " +
                              QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body);
                ++answered;
            };
            if (reply.delayMs > 0)
                QTimer::singleShot(reply.delayMs, socket, send);
            else
                send();
        }
    }

    QTcpServer server;
    QHash<QTcpSocket *, QByteArray> pending;
};
