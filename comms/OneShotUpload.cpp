/*
 * Serves a fixed byte array as a read-only sequential body: readData hands each byte out once, and
 * the end and size checks also count what QIODevice itself still buffers.
 */
#include "comms/OneShotUpload.h"

#include <cstring>

OneShotUpload::OneShotUpload(const QByteArray &data, QObject *parent)
    : QIODevice(parent), content(data)
{
    open(QIODevice::ReadOnly);
}

qint64 OneShotUpload::bytesAvailable() const
{
    return content.size() - position + QIODevice::bytesAvailable();
}

bool OneShotUpload::atEnd() const
{
    return position >= content.size() && QIODevice::bytesAvailable() == 0;
}

qint64 OneShotUpload::readData(char *data, qint64 maxSize)
{
    // Zero or less once the position reaches the end, so later reads return 0.
    const qint64 count = qMin(maxSize, qint64(content.size()) - position);
    if (count <= 0)
        return 0;
    std::memcpy(data, content.constData() + position, size_t(count));
    position += count;
    return count;
}
