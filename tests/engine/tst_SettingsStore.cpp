/*
 * Checks how SvEngine and SettingsStore keep the server, port, client identifier and user scheme
 * in QSettings as enciphered text. A local AES-192-CBC routine on OpenSSL, keyed from
 * SV_STORE_KEY_HEX, turns zero-filled Latin-1 plain text into the form the store is expected to
 * hold, and deciphers what it finds. With that, each test can plant raw values with put, run the
 * code under test, and compare both the values read back and the raw texts left behind. init
 * empties the store before every test, so no planted or defaulted value carries over.
 */
#include "engine/SettingsStore.h"
#include "engine/SvEngine.h"

#include "SvBuildConfig.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <openssl/evp.h>

namespace {

// Opens a QSettings on the same organisation and application names the code under test uses; the
// caller owns the object, and destroying it syncs its values so later openings see them.
QSettings *store()
{
    return new QSettings(QStringLiteral("Solvane 2.0"), QStringLiteral("Settings"));
}

// An independent AES-192-CBC from a zero vector, without padding, to check the store's
// texts against.
QByteArray aes(const QByteArray &in, bool encrypt)
{
    // AES-192 takes a 24-byte key, read here from the build configuration's hex text.
    const QByteArray key = QByteArray::fromHex(SV_STORE_KEY_HEX);
    const unsigned char iv[16] = {0};
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_192_cbc(), nullptr,
                      reinterpret_cast<const unsigned char *>(key.constData()), iv, encrypt);
    // With padding off, the input has to be a whole number of 16-byte blocks, which is why
    // stored() zero-fills first; the output is then exactly as long as the input.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    // The extra 16 bytes leave room for a final block; out is cut back to the bytes actually
    // written.
    QByteArray out(in.size() + 16, '\0');
    int n = 0, m = 0;
    EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &n,
                     reinterpret_cast<const unsigned char *>(in.constData()), int(in.size()));
    EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.truncate(n + m);
    return out;
}

// Builds the text the store should hold for a plain value: Latin-1 bytes zero-filled to a multiple
// of 16, enciphered, each cipher byte then becoming one Latin-1 character. For example "8080" is 4
// bytes plus 12 zeros, one block, so a 16-character text.
QString stored(const QString &plain)
{
    QByteArray bytes = plain.toLatin1();
    // The outer % 16 adds nothing when the length is already a multiple of 16, so a 16-character
    // host stays one block instead of gaining a block of zeros.
    bytes.append(QByteArray((16 - bytes.size() % 16) % 16, '\0'));
    const QByteArray cipher = aes(bytes, true);
    // fromLatin1 maps each byte 0–255 to one character, zero bytes included, so the string is as
    // long as the cipher text.
    return QString::fromLatin1(cipher.constData(), cipher.size());
}

// The plain bytes of a stored text, zero fill included.
QByteArray plainOf(const QString &storedText)
{
    // toLatin1 gives back the exact cipher bytes because every character came from a single byte;
    // the zero fill is kept so tests can compare it exactly.
    return aes(storedText.toLatin1(), false);
}

// Reads a value as stored, without deciphering; a missing key gives an empty string.
QString raw(const char *name)
{
    QScopedPointer<QSettings> s(store());
    return s->value(QLatin1String(name)).toString();
}

// Plants a raw text as if the code under test had written it; the scoped QSettings syncs on
// destruction, so stores opened afterwards see it.
void put(const char *name, const QString &value)
{
    QScopedPointer<QSettings> s(store());
    s->setValue(QLatin1String(name), value);
}

} // namespace

class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    // Test mode moves the writable locations away from the user's own, and
    // userSchemeIsWrittenThrough looks for the settings file under the resulting
    // GenericConfigLocation.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        QScopedPointer<QSettings> s(store());
        // Clearing before each test lets firstStartStoresDefaults see a truly empty store and
        // keeps one test's planted values out of the next.
        s->clear();
    }

    void firstStartStoresDefaults()
    {
        // With nothing stored, loading falls back to the build's host, port 80 and client id 0,
        // and writes all three back enciphered.
        SvEngine engine;
        engine.loadServerSettings();
        const QString host = QStringLiteral(SV_SERVER_HOST);
        QCOMPARE(engine.getServer(), host);
        QCOMPARE(engine.getPort(), 80);
        QCOMPARE(engine.getClientId(), 0);

        // "80" and "0" each fit in one block, so their stored texts are exactly 16 characters.
        QCOMPARE(raw("port").size(), 16);
        QCOMPARE(raw("identifier").size(), 16);
        // The host rounds up to whole blocks: a 20-character host gives (20 + 15) / 16 = 2 blocks,
        // 32 characters.
        QCOMPARE(raw("server").size(), 16 * ((host.size() + 15) / 16));
        QCOMPARE(plainOf(raw("port")), QByteArray("80").append(QByteArray(14, '\0')));
        QCOMPARE(plainOf(raw("identifier")), QByteArray("0").append(QByteArray(15, '\0')));
        // Only the prefix is compared, since the length of the zero fill depends on the host.
        QVERIFY(plainOf(raw("server")).startsWith(host.toLatin1()));
    }

    // Values already present are read and written back unchanged, so a second load leaves every
    // raw text as the first left it, the identifier the first load created included.
    void laterStartsWriteBackWhatTheyRead()
    {
        put("server", stored(QStringLiteral("community.example.org")));
        put("port", stored(QStringLiteral("8080")));
        SvEngine first;
        first.loadServerSettings();
        QCOMPARE(first.getServer(), QStringLiteral("community.example.org"));
        QCOMPARE(first.getPort(), 8080);
        const QString server = raw("server");
        const QString port = raw("port");
        const QString identifier = raw("identifier");
        // The write-back equals what stored() makes, so the engine uses the same key, zero vector
        // and zero fill.
        QCOMPARE(server, stored(QStringLiteral("community.example.org")));

        SvEngine second;
        second.loadServerSettings();
        QCOMPARE(raw("server"), server);
        QCOMPARE(raw("port"), port);
        QCOMPARE(raw("identifier"), identifier);
        QCOMPARE(second.getPort(), 8080);
    }

    void clientIdIsStoredAndReadBack_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("12345") << 12345 << QByteArray("12345");
        QTest::newRow("largest") << 2147483647 << QByteArray("2147483647");
        // Ids are written as their unsigned 32-bit decimal, so -1 is stored as 4294967295 and
        // still reads back as -1.
        QTest::newRow("negative as unsigned") << -1 << QByteArray("4294967295");
    }
    // setClientId writes the identifier on its own, with no load before it; a new engine then
    // loads the same signed value.
    void clientIdIsStoredAndReadBack()
    {
        QFETCH(int, id);
        QFETCH(QByteArray, text);
        SvEngine engine;
        engine.setClientId(id);
        QCOMPARE(engine.getClientId(), id);
        QCOMPARE(raw("identifier").size(), 16);
        // The digits zero-filled to one block: the 10-digit rows leave 6 zeros, "12345" leaves 11.
        QCOMPARE(plainOf(raw("identifier")),
                 QByteArray(text).append(QByteArray(16 - text.size(), '\0')));
        SvEngine next;
        next.loadServerSettings();
        QCOMPARE(next.getClientId(), id);
    }

    // How a stored identifier is parsed: no digits or no value give 0, leading zeros filling a
    // whole block still give 12345, and a text one character past a block still gives 77.
    void storedTexts_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<int>("expected");
        QTest::newRow("no digits") << stored(QStringLiteral("abc")) << 0;
        QTest::newRow("empty") << QString() << 0;
        // 4294967297 is 2^32 + 1, so keeping the low 32 bits leaves 1.
        QTest::newRow("beyond 32 bits") << stored(QStringLiteral("4294967297")) << 1;
        QTest::newRow("sixteen digits") << stored(QStringLiteral("0000000000012345")) << 12345;
        QTest::newRow("seventeen chars") << stored(QStringLiteral("77")) + QLatin1Char('x') << 77;
    }
    void storedTexts()
    {
        QFETCH(QString, identifier);
        QFETCH(int, expected);
        put("identifier", identifier);
        SvEngine engine;
        engine.loadServerSettings();
        QCOMPARE(engine.getClientId(), expected);
        // An existing identifier text is left exactly as found, even an empty one or one that
        // parses to 0, rather than rewritten from the parsed number.
        QCOMPARE(raw("identifier"), identifier);
    }

    // A port that is not a number gives 0, and a server key that exists with an empty value counts
    // as present, so no default host is written over it.
    void portNotANumberGivesZero()
    {
        put("port", stored(QStringLiteral("http")));
        put("server", QString());
        SvEngine engine;
        engine.loadServerSettings();
        QCOMPARE(engine.getPort(), 0);
        QVERIFY(engine.getServer().isEmpty());
        QVERIFY(raw("server").isEmpty());
    }

    // Sixteen characters fill exactly one block with no zero fill, and the host still comes back
    // whole.
    void sixteenCharactersFillOneBlock()
    {
        const QString host = QStringLiteral("0123456789abcdef");
        SvEngine engine;
        // The engine already exists when the value is planted, so it is picked up only by
        // loadServerSettings.
        put("server", stored(host));
        QCOMPARE(raw("server").size(), 16);
        engine.loadServerSettings();
        QCOMPARE(engine.getServer(), host);
    }

    // Cipher bytes of zero become U+0000 in the stored string; the text has to be taken by its
    // length rather than up to the first U+0000, or the host would not decipher.
    void zeroCipherBytesAreKept()
    {
        // Find a host whose cipher text holds a U+0000.
        QString host;
        // Tries numbered hosts until one enciphers to a text with a zero; the bound keeps the loop
        // finite, and the QVERIFY fails the test if none turns up.
        for (int i = 0; i < 100000 && host.isEmpty(); ++i) {
            const QString candidate = QStringLiteral("h%1.example").arg(i);
            if (stored(candidate).contains(QChar(0)))
                host = candidate;
        }
        QVERIFY(!host.isEmpty());
        put("server", stored(host));
        SvEngine engine;
        engine.loadServerSettings();
        QCOMPARE(engine.getServer(), host);
        QCOMPARE(raw("server"), stored(host));
        QVERIFY(raw("server").contains(QChar(0)));
    }

    // 65 blocks of 16 make 1040 characters, more than the engine accepts; the value is treated as
    // absent, so port 80 is used and written over it.
    void overlongTextIsTreatedAsMissing()
    {
        QString longText;
        for (int i = 0; i < 65; ++i)
            longText += stored(QStringLiteral("9999"));
        QCOMPARE(longText.size(), 1040);
        put("port", longText);
        SvEngine engine;
        engine.loadServerSettings();
        QCOMPARE(engine.getPort(), 80);
        QCOMPARE(raw("port"), stored(QStringLiteral("80")));
    }

    // A record comes only from a deciphered text that parses as a non-null GUID; braces and upper
    // case are accepted and the result is compared lower case without braces, while an index, the
    // null GUID, a short GUID, plain text and an overlong text give none.
    void userSchemeRecord_data()
    {
        QTest::addColumn<QString>("text");     // null: no value, as in an older program's store
        QTest::addColumn<QString>("expected"); // empty: no record
        const QString balanced = QStringLiteral("381b4222-f694-41f0-9685-ff5bb260df2e");
        QTest::newRow("no value") << QString() << QString();
        QTest::newRow("empty") << QStringLiteral("") << QString();
        QTest::newRow("a GUID") << stored(balanced) << balanced;
        QTest::newRow("in braces, upper case")
            << stored(QStringLiteral("{381B4222-F694-41F0-9685-FF5BB260DF2E}")) << balanced;
        // What the build before the GUID schemes wrote: a scheme index.
        QTest::newRow("an older index") << stored(QStringLiteral("3")) << QString();
        QTest::newRow("all zero") << stored(QStringLiteral("00000000-0000-0000-0000-000000000000"))
                                  << QString();
        QTest::newRow("one digit short")
            << stored(QStringLiteral("381b4222-f694-41f0-9685-ff5bb260df2")) << QString();
        // The same GUID without enciphering is rejected, so a record is only accepted after
        // deciphering.
        QTest::newRow("not enciphered") << balanced << QString();
        QString longText;
        for (int i = 0; i < 65; ++i)
            longText += stored(QStringLiteral("9"));
        QTest::newRow("overlong") << longText << QString();
    }
    void userSchemeRecord()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // A null text leaves the key absent, unlike the "empty" row, which stores an empty value.
        if (!text.isNull())
            put("userScheme", text);
        const std::optional<QUuid> record = SettingsStore().userScheme();
        // An empty expected value stands for no record, so has_value has to match its
        // non-emptiness.
        QCOMPARE(record.has_value(), !expected.isEmpty());
        if (record)
            QCOMPARE(record->toString(QUuid::WithoutBraces), expected);
    }

    void userSchemeIsWrittenThrough()
    {
        SettingsStore open;
        QVERIFY(open.setUserScheme(
            QUuid::fromString(QStringLiteral("{a1841308-3541-4fab-bc81-f71556f20b4a}"))));
        // On disk while the store is still open: a run killed now leaves it. The file is
        // found without a second opening, whose end would flush the first one's values too.
        QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/Solvane 2.0/Settings.conf"));
        // The file sits under GenericConfigLocation, in a folder named after the organisation and
        // a file named after the application.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("userScheme="));
        // The scheme is stored lower case without braces, enciphered like the server values.
        QCOMPARE(raw("userScheme"), stored(QStringLiteral("a1841308-3541-4fab-bc81-f71556f20b4a")));
    }

    // The start-up's reading of the three values, the same in an older program, keeps the
    // record as it is and writes none where there is none.
    void serverSettingsLeaveTheUserScheme()
    {
        SvEngine engine;
        engine.loadServerSettings();
        // contains tells a missing key from an empty one, which raw() cannot, since both read as
        // an empty string.
        QVERIFY(!QScopedPointer<QSettings>(store())->contains(QStringLiteral("userScheme")));
        const QUuid scheme = QUuid::createUuid();
        QVERIFY(SettingsStore().setUserScheme(scheme));
        // A second load and a client id write afterwards still leave the scheme's text and its
        // parsed value as set.
        engine.loadServerSettings();
        engine.setClientId(77);
        QCOMPARE(raw("userScheme"), stored(scheme.toString(QUuid::WithoutBraces)));
        QCOMPARE(SettingsStore().userScheme(), std::optional<QUuid>(scheme));
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_SettingsStore.moc"
