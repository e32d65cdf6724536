/*
 * Checks the Md5 functions against the RFC 1321 test vectors read from a data file and against
 * OpenSSL's EVP MD5 on generated and random inputs. Every digest is computed both in one call
 * through md5Digest and piecewise through md5Init, md5Update and md5Final with varied piece sizes,
 * and must match either way. Other tests read Md5Context directly: the bytes waiting in its
 * buffer, the byte count after md5Final, its carry into the high word, and how digestToHex fills a
 * buffer of limited size.
 */
#include "comms/Md5.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <openssl/evp.h>

#include <random>

namespace {

QByteArray digestOf(const QByteArray &data)
{
    unsigned char digest[16];
    md5Digest(data.constData(), size_t(data.size()), digest);
    return QByteArray(reinterpret_cast<const char *>(digest), 16);
}

// Feeds data in pieces whose sizes cycle through pieces, the last cut short to fit; for example
// 130 bytes with {64, 65} go in as 64, 65 and 1. With empty data md5Update is never called.
QByteArray streamed(const QByteArray &data, const QList<int> &pieces)
{
    Md5Context ctx;
    md5Init(ctx);
    int at = 0;
    for (int i = 0; at < data.size(); ++i) {
        const int n = qMin(pieces[i % pieces.size()], int(data.size()) - at);
        md5Update(ctx, data.constData() + at, size_t(n));
        at += n;
    }
    unsigned char digest[16];
    md5Final(ctx, digest);
    return QByteArray(reinterpret_cast<const char *>(digest), 16);
}

// Reference digest from OpenSSL; on failure the empty result makes the comparison fail.
QByteArray openSslMd5(const QByteArray &data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!EVP_Digest(data.constData(), size_t(data.size()), digest, &size, EVP_md5(), nullptr))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(digest), int(size));
}

// The same n always gives the same bytes, so the expected digest can be computed from the data
// itself.
QByteArray pattern(int n)
{
    QByteArray data(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        data[i] = char(i * 7 + 3); // values from 0x80 up included
    return data;
}

} // namespace

class TestMd5 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void rfc1321_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("digest");
        // Len is in bits, so each hex message is cut to Len / 8 bytes; an MD line adds a row, and
        // exactly seven vectors must be found.
        QFile f(QFINDTESTDATA("data/rfc-1321.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        int bits = -1;
        QByteArray msg;
        int rows = 0;
        while (!f.atEnd()) {
            const QByteArray line = f.readLine().trimmed();
            if (line.startsWith("Len = ")) {
                bits = line.mid(6).toInt();
            } else if (line.startsWith("Msg = ")) {
                msg = QByteArray::fromHex(line.mid(6)).left(bits / 8);
            } else if (line.startsWith("MD = ")) {
                QTest::addRow("%d bytes", bits / 8) << msg << line.mid(5);
                ++rows;
            }
        }
        QCOMPARE(rows, 7);
    }

    void rfc1321()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, digest);
        QCOMPARE(digestOf(message).toHex(), digest);
        // Single-byte pieces send every byte through the buffer.
        QCOMPARE(streamed(message, {1}).toHex(), digest);
    }

    void streaming_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("pieces");
        // Piece sizes just below, at and above one and two 64-byte blocks, plus mixed cycles.
        const QList<QList<int>> splits = {{1},   {63},    {64},    {65},        {127}, {128},
                                          {129}, {1, 64}, {63, 2}, {64, 65, 1}, {200}};
        // Lengths around 56, where the padding spills into a second block, and around multiples of
        // 64.
        for (int length : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 121, 127, 128, 129, 1000})
            for (const QList<int> &split : splits) {
                QByteArray name = QByteArray::number(length) + " bytes in";
                for (int p : split)
                    name += " " + QByteArray::number(p);
                QTest::newRow(name.constData()) << length << split;
            }
    }

    // Whatever the pieces, the digest is that of the whole message, so a block waiting in the
    // buffer is neither lost nor compressed twice.
    void streaming()
    {
        QFETCH(int, length);
        QFETCH(QList<int>, pieces);
        const QByteArray data = pattern(length);
        const QByteArray expected = openSslMd5(data);
        QCOMPARE(digestOf(data).toHex(), expected.toHex());
        QCOMPARE(streamed(data, pieces).toHex(), expected.toHex());
    }

    void waitingBlockAndFinish_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<uint>("waiting");
        QTest::addColumn<uint>("totalAfterFinish");
        // The finish pads into one block below 56 waiting bytes, into two from 56 up.
        QTest::newRow("55") << 55 << 55u << 55u + 64u;
        QTest::newRow("56") << 56 << 56u << 56u + 128u;
        QTest::newRow("63") << 63 << 63u << 63u + 128u;
        QTest::newRow("64") << 64 << 64u << 64u + 128u;
        // One block is compressed during the update and a single byte waits, which the finish pads
        // into one block.
        QTest::newRow("65") << 65 << 1u << 65u + 64u;
        QTest::newRow("128") << 128 << 64u << 128u + 128u;
    }

    // md5Transform counts the bytes it compresses, so the count after the finish tells how many
    // blocks the padding took.
    void waitingBlockAndFinish()
    {
        QFETCH(int, length);
        QFETCH(uint, waiting);
        QFETCH(uint, totalAfterFinish);
        const QByteArray data = pattern(length);
        Md5Context ctx;
        md5Init(ctx);
        md5Update(ctx, data.constData(), size_t(length));
        QCOMPARE(ctx.buffered, waiting);
        unsigned char digest[16];
        md5Final(ctx, digest);
        QCOMPARE(ctx.total[0], totalAfterFinish);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(digest), 16).toHex(),
                 openSslMd5(data).toHex());
    }

    void byteCountCarriesIntoHighWord()
    {
        Md5Context ctx;
        md5Init(ctx);
        // Starting 64 below 2^32 and compressing 128 bytes gives 0xffffffc0 + 0x80 = 0x100000040,
        // so the low word holds 0x40 and 1 carries into the high word.
        ctx.total[0] = 0xffffffc0u;
        md5Transform(ctx, reinterpret_cast<const unsigned char *>(pattern(128).constData()), 128);
        QCOMPARE(ctx.total[0], 0x40u);
        QCOMPARE(ctx.total[1], 1u);
    }

    void digestToHex_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("expected"); // '#' marks places left untouched
        // Writes two digits per digest byte while two places remain, then a zero if one place is
        // left: 33 gives all 32 digits and a zero, 32 the digits with no zero, 31 gives 30 digits
        // and a zero, 2 one pair, 1 only the zero and 0 nothing.
        const QByteArray hex = "9e107d9d372bb6826bd81d3542a419d6";
        QTest::newRow("33") << 33 << hex + '\0' + "###";
        QTest::newRow("32") << 32 << hex + "####";
        QTest::newRow("31") << 31 << hex.left(30) + '\0' + "#####";
        QTest::newRow("2") << 2 << QByteArray("9e") + QByteArray(34, '#');
        QTest::newRow("1") << 1 << QByteArray(1, '\0') + QByteArray(35, '#');
        QTest::newRow("0") << 0 << QByteArray(36, '#');
    }

    void digestToHex()
    {
        QFETCH(int, size);
        QFETCH(QByteArray, expected);
        const QByteArray digest = digestOf("The quick brown fox jumps over the lazy dog");
        QByteArray buffer(36, '#');
        ::digestToHex(reinterpret_cast<const unsigned char *>(digest.constData()), buffer.data(),
                      size_t(size));
        QCOMPARE(buffer, expected);
    }

    void openSslAgrees()
    {
        // The fixed seed repeats the same 200 rounds on every run; each round uses up to 4999
        // random bytes and one piece size from 1 to 300.
        std::mt19937 rng(20071215u);
        for (int round = 0; round < 200; ++round) {
            QByteArray data(int(rng() % 5000), Qt::Uninitialized);
            for (char &c : data)
                c = char(rng() & 0xff);
            const int piece = int(rng() % 300) + 1;
            const QByteArray expected = openSslMd5(data).toHex();
            QCOMPARE(digestOf(data).toHex(), expected);
            QCOMPARE(streamed(data, {piece}).toHex(), expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestMd5)
#include "tst_Md5.moc"
