/*
 * Reads and writes the settings file under the home folder. writeXml Base64-encodes before
 * writeRaw, and readXml decodes what readRaw returns, so a missing file reads as empty. A failed
 * open in writeRaw fails the calling test.
 */
#include "UserData.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace UserData {

QString folder()
{
    return QDir::homePath() + QStringLiteral("/.Solvane");
}

QString path()
{
    return folder() + QStringLiteral("/userData.dat");
}

void writeRaw(const QByteArray &bytes)
{
    QDir().mkpath(folder());
    QFile f(path());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void writeXml(const QByteArray &xml)
{
    writeRaw(xml.toBase64());
}

QByteArray readRaw()
{
    QFile f(path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray readXml()
{
    return QByteArray::fromBase64(readRaw());
}

} // namespace UserData
