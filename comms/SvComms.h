#pragma once

#include "comms/win32/Win32HTTP.h"

#include <QObject>
#include <QString>

#include <string>

class SvEngine;

// Client of the community server: signs the account in, keeps the client identifier the
// server hands out and uploads the kWh saved since the last upload. It reads what it sends
// from the engine, writes the answers back there and reports only by signals.
class SvComms : public QObject
{
    Q_OBJECT

public:
    // Which reply is awaited.
    enum CommsState
    {
        Idle = 0,
        LoginSent = 1,
        StatsSent = 2
    };

    explicit SvComms(SvEngine *engine);
    ~SvComms() override;

    // Every operation below needs the engine set.
    void setEngine(SvEngine *engine);

    // True when the login request is queued; the outcome comes as loginSucceeded or
    // loginFailed. A login that cannot be started queues nothing, leaves the awaited reply as
    // it was and is answered by no signal; unless silent, it shows why.
    bool login(const QString &user, const QString &password, bool silent);
    // True when the upload is queued; the outcome comes as sendStatsSuccess or
    // errorSendingStats. Shows nothing: the caller reports a false result.
    bool sendStats(const QString &user);

signals:
    void loginFailed();
    void loginSucceeded();
    void requestDone();
    void errorSendingStats();
    void sendStatsSuccess(double kWh, double rank, double count, double powerLocal);

protected slots:
    void onRequestStarted(int);
    void onRequestFinished(bool error, int, QString &value);
    void onFinishedData();

private:
    void encodePassword(const QByteArray &password, char *out, int size);
    bool connectToServer(const QString &host, int port);
    // The login path filled in, or empty when a text is beyond its limit.
    std::wstring loginPath(const QString &user, const char *digest);
    bool sendLogin(const std::wstring &path);
    bool sendStatsRequest(const QString &user, double kWh, double kWhLocal);
    // The statistics path filled in, or empty when a text is beyond its limit.
    QByteArray statsPath(const QString &user, double kWh, double kWhLocal) const;

    // The Windows wide printf conversions: "%s" a wide string, "%S" an 8-bit string, "%i"
    // and "%d" an int, "%%". Writes at most size characters, the terminator included, and
    // returns the length of the whole text, so a result of size or more means it was cut.
    static int formatWide(wchar_t *buffer, int size, const wchar_t *format, ...);

    int state;
    Win32HTTP http;
    SvEngine *engine;
};
