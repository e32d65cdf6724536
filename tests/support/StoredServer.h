#pragma once

#include "SvBuildConfig.h"
#include "engine/Rijndael.h"

#include <QByteArray>
#include <QSettings>
#include <QString>

// Points the registry settings store at a server of the test's own, in the stored form the
// engine reads at start-up (call the engine's loadServerSettings afterwards).

// A value of the store as the engine keeps it: AES-192-CBC under the store key, zero-filled to
// whole blocks, one character per cipher byte.
inline QString enciphered(const QString &text)
{
    QByteArray plain = text.toLatin1();
    const int blocks = (plain.size() + 15) / 16;
    plain.append(QByteArray(blocks * 16 - plain.size(), '\0'));
    QByteArray cipher(plain.size(), '\0');
    const QByteArray key = QByteArray::fromHex(SV_STORE_KEY_HEX);
    Rijndael rijndael;
    rijndael.setSizes(192, 128);
    rijndael.makeEncryptKey(key.constData());
    rijndael.encrypt(plain.constData(), cipher.data(), blocks, Rijndael::CBC);
    return QString::fromLatin1(cipher);
}

inline void storeServer(const QString &host, int port)
{
    QSettings store(QStringLiteral("Solvane 2.0"), QStringLiteral("Settings"));
    store.setValue(QStringLiteral("server"), enciphered(host));
    store.setValue(QStringLiteral("port"), enciphered(QString::number(port)));
}
