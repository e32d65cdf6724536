/*
 * Keeps the server, port, client identifier and user scheme in QSettings, each enciphered with
 * Rijndael using a 192-bit key and 128-bit blocks in CBC mode, and stored as a Latin-1 string of
 * the cipher bytes. load fills any missing or overlong entry with an enciphered default and writes
 * every entry back. It then deciphers all three entries. Each setter enciphers through write with
 * a fresh cipher object.
 */
#include "engine/SettingsStore.h"

#include "engine/Rijndael.h"

#include "SvBuildConfig.h"

#include <QByteArray>

namespace {

const int kBlock = 16;
// 64 blocks at most; a longer stored text is treated as missing.
const int kMaxStoredChars = 1024;

static_assert(sizeof(SV_SERVER_HOST) - 1 <= kMaxStoredChars, "server host too long");

constexpr QLatin1String serverName("server");
constexpr QLatin1String portName("port");
constexpr QLatin1String identifierName("identifier");
constexpr QLatin1String userSchemeName("userScheme");

QByteArray storeKey()
{
    return QByteArray::fromHex(SV_STORE_KEY_HEX);
}

QString encipher(Rijndael &cipher, const QString &text)
{
    QByteArray plain = text.toLatin1();
    // Rounds up to whole blocks: 20 characters make 2 blocks, padded with 12 NUL bytes into 32
    // bytes of output.
    const int blocks = (plain.size() + kBlock - 1) / kBlock;
    // Empty text is stored as empty text.
    if (blocks == 0)
        return QString();
    plain.append(QByteArray(blocks * kBlock - plain.size(), '\0'));
    QByteArray out(blocks * kBlock, '\0');
    cipher.encrypt(plain.constData(), out.data(), blocks, Rijndael::CBC);
    return QString::fromLatin1(out.constData(), out.size());
}

QString decipher(Rijndael &cipher, const QString &stored)
{
    QByteArray in = stored.toLatin1();
    const int blocks = (in.size() + kBlock - 1) / kBlock;
    if (blocks == 0)
        return QString();
    // Stored text whose length is not a multiple of 16 is padded with NULs before decryption.
    in.append(QByteArray(blocks * kBlock - in.size(), '\0'));
    QByteArray out(blocks * kBlock, '\0');
    cipher.decrypt(in.constData(), out.data(), blocks, Rijndael::CBC);
    // The plaintext ends at the first NUL, so padding is removed; a text that itself held a NUL
    // would come back cut short.
    const int end = out.indexOf('\0');
    return QString::fromLatin1(out.constData(), end < 0 ? out.size() : end);
}

} // namespace

SettingsStore::SettingsStore() : settings(QStringLiteral("Solvane 2.0"), QStringLiteral("Settings"))
{
}

SettingsStore::Values SettingsStore::load()
{
    const QByteArray key = storeKey();
    Rijndael cipher;
    cipher.setSizes(192, 128);
    cipher.makeEncryptKey(key.constData());

    const QLatin1String names[3] = {serverName, portName, identifierName};
    const QString defaults[3] = {QStringLiteral(SV_SERVER_HOST), QStringLiteral("80"),
                                 QStringLiteral("0")};
    QString stored[3];
    for (int i = 0; i < 3; ++i) {
        // When the key exists, the stored ciphertext is read; the plain default here is replaced
        // just below when the key is missing.
        stored[i] = settings.value(names[i], defaults[i]).toString();
        if (!settings.contains(names[i]) || stored[i].size() > kMaxStoredChars)
            stored[i] = encipher(cipher, defaults[i]);
        // The entry is written back, so a default filled in here persists.
        settings.setValue(names[i], stored[i]);
    }

    cipher.makeDecryptKey(key.constData());
    Values values;
    values.server = decipher(cipher, stored[0]);
    // Text that is not a decimal int gives port 0.
    values.port = decipher(cipher, stored[1]).toInt(nullptr, 10);
    bool ok = false;
    const qulonglong identifier = decipher(cipher, stored[2]).toULongLong(&ok, 10);
    // The identifier is kept as unsigned 32 bits: stored "4294967295" comes back as -1, which
    // setClientId writes again as "4294967295".
    values.clientId = ok ? int(quint32(identifier)) : 0;
    return values;
}

void SettingsStore::setServer(const QString &host)
{
    write(serverName, host);
}

void SettingsStore::setPort(int port)
{
    write(portName, QString::number(port));
}

void SettingsStore::setClientId(int id)
{
    write(identifierName, QString::number(quint32(id), 10));
}

std::optional<QUuid> SettingsStore::userScheme()
{
    const QString stored = settings.value(userSchemeName).toString();
    // Overlong text gives no scheme without any deciphering; empty text deciphers to empty and
    // gives a null QUuid, so it also returns nullopt.
    if (stored.size() > kMaxStoredChars)
        return std::nullopt;
    Rijndael cipher;
    cipher.setSizes(192, 128);
    cipher.makeDecryptKey(storeKey().constData());
    const QUuid scheme = QUuid::fromString(decipher(cipher, stored));
    if (scheme.isNull())
        return std::nullopt;
    return scheme;
}

bool SettingsStore::setUserScheme(const QUuid &scheme)
{
    write(userSchemeName, scheme.toString(QUuid::WithoutBraces));
    // sync runs first so that status reports the result of this write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

void SettingsStore::write(QLatin1String name, const QString &text)
{
    Rijndael cipher;
    cipher.setSizes(192, 128);
    cipher.makeEncryptKey(storeKey().constData());
    settings.setValue(name, encipher(cipher, text));
}
