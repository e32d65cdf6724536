#pragma once

#include <QByteArray>
#include <QIODevice>

// A request body that can be read once and never rewound. Qt resends a request
// whose connection dropped before the answer by rewinding its body; with this
// body the resend fails instead, so the server cannot receive one upload twice.
class OneShotUpload : public QIODevice
{
public:
    explicit OneShotUpload(const QByteArray &data, QObject *parent = nullptr);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray content;
    qint64 position = 0;
};
