#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// A small HTTP server on 127.0.0.1 for tests: it records every raw request and answers each
// one as the test told it, from a list in order or by a function of the request. Keep-alive
// connections carry several requests one after the other.
class HttpTestServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray requestLine;
        QByteArray method; // the request line's three parts; empty unless it has three
        QByteArray target;
        QByteArray version;
        QMap<QByteArray, QByteArray> fields; // names in lower case
        QList<QByteArray> fieldNames;        // as received, in order
        QByteArray body;
        int answeredBefore = 0; // answers written before this request arrived

        QByteArray field(const QByteArray &name) const { return fields.value(name.toLower()); }
    };

    enum class Action
    {
        Answer,         // status, fields and body, after delayMs
        Silence,        // never answer
        Reset,          // reset the connection as soon as the request is in
        CloseAfterPart, // the head and part of the body, then close the connection
        StallAfterPart, // the head and part of the body, then nothing more
    };

    struct Answer
    {
        Answer() = default;
        explicit Answer(const QByteArray &body, int status = 200, int delayMs = 0)
            : body(body), status(status), delayMs(delayMs)
        {
        }

        QByteArray body = "ok";
        int status = 200;
        int delayMs = 0;
        // For the partial actions: bytes the head announces beyond the body sent.
        int missing = 10;
        Action action = Action::Answer;
        QList<QPair<QByteArray, QByteArray>> fields;
    };

    explicit HttpTestServer(QObject *parent = nullptr);

    bool listen(quint16 port = 0);
    quint16 port() const { return server.serverPort(); }

    // Answers for the next requests, in order; when none is left, 200 "ok".
    void addAnswer(const Answer &answer) { answers.append(answer); }
    // Decides every answer from here on, in place of the list.
    void answerBy(const std::function<Answer(const Request &)> &decide) { decider = decide; }
    // Every GET gets one body, every POST another.
    void answerWith(const QByteArray &getBody, const QByteArray &postBody);

    const QList<Request> &requests() const { return received; }
    int answered() const { return written; }

signals:
    void requestReceived();

private:
    void readFrom(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const Answer &answer);

    QTcpServer server;
    QList<Answer> answers;
    std::function<Answer(const Request &)> decider;
    QList<Request> received;
    QMap<QTcpSocket *, QByteArray> pending;
    int written = 0;
};
