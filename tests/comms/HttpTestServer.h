#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QTcpServer>

class QTcpSocket;

// A small HTTP server on 127.0.0.1 for tests: it records every raw request and
// answers each one as the test told it, in order.
class HttpTestServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray requestLine;
        QMap<QByteArray, QByteArray> fields; // names in lower case
        QList<QByteArray> fieldNames;        // as received, in order
        QByteArray body;
        int answeredBefore = 0; // answers written before this request arrived
    };

    enum class Action
    {
        Answer,         // status, fields and body, after delayMs
        Silence,        // never answer
        Reset,          // reset the connection as soon as the request is in
        CloseAfterPart, // the head and part of the body, then close the connection
    };

    struct Answer
    {
        Action action = Action::Answer;
        int status = 200;
        QByteArray body = "ok";
        QList<QPair<QByteArray, QByteArray>> fields;
        int delayMs = 0;
    };

    explicit HttpTestServer(QObject *parent = nullptr);

    bool listen(quint16 port = 0);
    quint16 port() const { return server.serverPort(); }

    // Answers for the next requests, in order; when none is left, 200 "ok".
    void addAnswer(const Answer &answer) { answers.append(answer); }
    const QList<Request> &requests() const { return received; }

signals:
    void requestReceived();

private:
    void readFrom(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const Answer &answer);

    QTcpServer server;
    QList<Answer> answers;
    QList<Request> received;
    QMap<QTcpSocket *, QByteArray> pending;
    int answered = 0;
};
