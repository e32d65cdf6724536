#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>

class QNetworkReply;

// The program's HTTP transport. Every operation is an entry of one queue, the
// set-host included; the entries run one at a time, in order, and the whole
// queue ends in one requestCompleted with the error flag, the status of the
// last response and the reply text. When no completion comes within 7000 ms
// of the last sendRequest, a failure is reported and the pending entries are
// dropped; the request in progress may still complete later, unless another
// entry is queued first, which ends it without a further report.
class BaseHTTP : public QObject
{
    Q_OBJECT

public:
    BaseHTTP();
    ~BaseHTTP() override;

    // Sets the host and port of the following requests; returns the entry's
    // identifier (never 0). The agent text is not used: Qt's network stack puts
    // "Connection", "Accept-Encoding", "Accept-Language" and its own "User-Agent"
    // ("Mozilla/5.0", restored even when the field is set empty) on every
    // request. They stay with the stack this transport is built on; what the
    // server reads, the path, the query and the form body, does not depend on them.
    virtual int openConnection(const wchar_t *host, int port, const wchar_t *agent);
    virtual int closeConnection();
    // Queues a GET of the whole path, or for "POST" a form post of the text
    // between the first and the second "?". Returns the entry's identifier.
    virtual int sendRequest(const wchar_t *path, const wchar_t *method);
    // Reads a client identifier that the installation may have left on the
    // machine into buffer (size wide characters, the terminator included).
    // Here nothing is stored: false, and the buffer stays as it is.
    virtual bool getStoredClientId(wchar_t *buffer, int size);

signals:
    void requestStarted(int id);
    void requestCompleted(bool error, int status, QString &value);
    // Declared for the receivers' connections; never emitted.
    void finishedData();

protected slots:
    void onrequeststarted(int id);
    void onrequestfinished(int, bool);
    void handleTimeout();
    void ondone(bool error);

private:
    enum class EntryKind
    {
        SetHost,
        Close,
        Get,
        Post
    };
    struct Entry
    {
        int id = 0;
        EntryKind kind = EntryKind::Get;
        QString host;         // SetHost
        quint16 port = 0;     // SetHost
        QByteArray target;    // Get, Post: path (and query) as it goes on the request line
        QByteArray hostField; // Post
        QByteArray body;      // Post
    };

    int addEntry(Entry entry);
    void startNext();
    void sendHttp(const Entry &entry);
    void readStatus();
    void readBody();
    void replyFinished();
    void dropReply();
    void finishEntry(bool error);
    void clearPendingRequests();
    void abort();
    // Ends the entry in progress and drops the queue, without a completion; what
    // the entry had received is forgotten.
    void dropQueue();

    QNetworkAccessManager http;
    QString host;
    bool destroying;
    QTimer timer;

    // The queue; its front is the entry in progress while `running`.
    std::deque<Entry> queue;
    bool running = false;
    bool queueActive = false;
    // The entry in progress has outlived its time-out; the next entry queued ends it.
    bool overdue = false;
    int lastId = 0;
    // Where requests go: set when a set-host entry runs, not when it is queued.
    QString targetHost;
    quint16 targetPort = 80;
    QNetworkReply *reply = nullptr;
    QByteArray body; // of the current request, at most 1 MiB
    int status = 0;  // of the last response in the current queue; 0 if none
};
