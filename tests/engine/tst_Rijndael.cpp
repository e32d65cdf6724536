/*
 * Tests the Rijndael cipher against its shared lookup tables, the size rules of setSizes,
 * published vectors (FIPS-197, NIST CAVP response files, a wide-block data file) and OpenSSL's
 * AES. The helper run builds a fresh object per call, sets sizes, makes the key for one direction
 * and ciphers whole blocks. roundTrip, modes and the no-output tests drive one object directly to
 * see what it keeps between calls. Random inputs come from seeded std::mt19937 generators, so
 * every row repeats the same data.
 */
#include "engine/Rijndael.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <openssl/evp.h>

#include <memory>
#include <random>

namespace {

// Takes the low byte of each generator draw; the same seed always gives the same bytes, so a
// failing row can be rerun.
QByteArray randomBytes(std::mt19937 &rng, int n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(rng() & 0xff);
    return bytes;
}

// One direction of Rijndael over whole blocks; in and out are separate buffers.
QByteArray run(int keyBits, int blockBits, const QByteArray &key, const QByteArray &in, int mode,
               bool encrypt)
{
    Rijndael cipher;
    cipher.setSizes(keyBits, blockBits);
    QByteArray out(in.size(), '\0');
    // Only whole blocks are ciphered: 32 bytes with 128-bit blocks give 2. Bytes of a trailing
    // partial block stay zero in out.
    const int nBlocks = in.size() / (blockBits / 8);
    if (encrypt) {
        // The key schedule must be made for the direction used; encrypt and decrypt each need
        // their own make call first.
        cipher.makeEncryptKey(key.constData());
        cipher.encrypt(in.constData(), out.data(), nBlocks, mode);
    } else {
        cipher.makeDecryptKey(key.constData());
        cipher.decrypt(in.constData(), out.data(), nBlocks, mode);
    }
    return out;
}

QByteArray xorFirstBlock(QByteArray data, const QByteArray &iv)
{
    // Only the first iv.size() bytes change; an empty iv, as for ECB, returns the data unchanged.
    // The data is taken by value, so the caller's copy is untouched.
    for (int i = 0; i < iv.size() && i < data.size(); ++i)
        data[i] = char(data[i] ^ iv[i]);
    return data;
}

// AES through OpenSSL with padding off and a zero initialisation vector.
QByteArray openSsl(int keyBits, int mode, bool encrypt, const QByteArray &key, const QByteArray &in)
{
    const EVP_CIPHER *type = nullptr;
    switch (keyBits) {
    case 128:
        type = mode == Rijndael::CBC ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
        break;
    case 192:
        type = mode == Rijndael::CBC ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
        break;
    // Any other size falls to AES-256; the tests only pass 128, 192 and 256.
    default:
        type = mode == Rijndael::CBC ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
        break;
    }
    // A zero vector matches Rijndael's CBC, which starts every call from zero (see modes).
    const unsigned char iv[16] = {};
    // The deleter frees the context on every return path, including the early failure return.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    // Sixteen spare bytes leave room for the final step, which writes nothing with padding off, so
    // the truncate leaves exactly in.size() bytes.
    QByteArray out(in.size() + 16, '\0');
    int written = 0, tail = 0;
    auto *dst = reinterpret_cast<unsigned char *>(out.data());
    const auto *src = reinterpret_cast<const unsigned char *>(in.constData());
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    // Any failing step returns an empty array, which then fails the hex comparison in the caller.
    if (!EVP_CipherInit_ex(ctx.get(), type, nullptr, k, iv, encrypt ? 1 : 0) ||
        !EVP_CIPHER_CTX_set_padding(ctx.get(), 0) ||
        !EVP_CipherUpdate(ctx.get(), dst, &written, src, int(in.size())) ||
        !EVP_CipherFinal_ex(ctx.get(), dst + written, &tail))
        return QByteArray();
    out.truncate(written + tail);
    return out;
}

// Key and block sizes shared by the data functions below.
const int sizes[3] = {128, 192, 256};

} // namespace

class TestRijndael : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void sharedTables()
    {
        // The tables are checked after one object exists; the test expects construction to have
        // built them.
        Rijndael cipher;
        QVERIFY(Rijndael::tablesBuilt);
        // FIPS-197 section 4.2 and 5.1.1 examples.
        QCOMPARE(int(Rijndael::gf2_8_inv[0]), 0);
        QCOMPARE(int(Rijndael::gf2_8_inv[0x53]), 0xca);
        QCOMPARE(int(Rijndael::byte_sub[0x00]), 0x63);
        QCOMPARE(int(Rijndael::byte_sub[0x53]), 0xed);
        QCOMPARE(int(Rijndael::byte_sub[0xff]), 0x16);
        // The inverse table must undo the S-box for all 256 byte values.
        for (int x = 0; x < 256; ++x)
            QCOMPARE(int(Rijndael::inv_byte_sub[Rijndael::byte_sub[x]]), x);

        // Each entry after index 0 doubles the previous one in GF(2^8): 0x80 * 2 = 0x100, reduced
        // by 0x11b, gives 0x1b, then 0x36 and 0x6c.
        const uint32_t rcon[12] = {0,    0x01, 0x02, 0x04, 0x08, 0x10,
                                   0x20, 0x40, 0x80, 0x1b, 0x36, 0x6c};
        for (int i = 0; i < 12; ++i)
            QCOMPARE(Rijndael::RCon[i], rcon[i]);
        // Index 59 is expected to hold zero.
        QCOMPARE(Rijndael::RCon[59], 0u);

        // Byte packing: lowest byte first. S(0x00) = 0x63: 2*0x63 = 0xc6, 3*0x63 = 0xa5.
        QCOMPARE(Rijndael::T0[0], 0xa56363c6u);
        // T3 holds T0's word rotated right by 8 bits: 0xa56363c6 becomes 0xc6a56363.
        QCOMPARE(Rijndael::T3[0], 0xc6a56363u);
        // T4_24 places the plain S-box byte in the top 8 bits; I4_8 below does the same with InvS
        // in bits 8 to 15.
        QCOMPARE(Rijndael::T4_24[0], 0x63000000u);
        // InvS(0x00) = 0x52: 14*0x52 = 0x51, 9*0x52 = 0xf4, 13*0x52 = 0xa7, 11*0x52 = 0x50.
        QCOMPARE(Rijndael::I0[0], 0x50a7f451u);
        QCOMPARE(Rijndael::I4_8[0], 0x5200u);
    }

    void setSizes_data()
    {
        QTest::addColumn<int>("keyBits");
        QTest::addColumn<int>("blockBits");
        QTest::addColumn<int>("nb");
        QTest::addColumn<int>("nk");
        QTest::addColumn<int>("nr");
        // Rounds are indexed [block][key] and equal the larger of Nk and Nb plus 6; for example,
        // key 128 with block 192 gives Nb 6 and Nk 4, so 12.
        const int rounds[3][3] = {{10, 12, 14}, {12, 12, 14}, {14, 14, 14}};
        for (int b = 0; b < 3; ++b)
            for (int k = 0; k < 3; ++k)
                QTest::addRow("key %d block %d", sizes[k], sizes[b])
                    << sizes[k] << sizes[b] << sizes[b] / 32 << sizes[k] / 32 << rounds[b][k];
        // Unsupported sizes set all three counts to zero; 160 and 224 are rejected too, although
        // both are multiples of 32.
        QTest::newRow("block 100") << 192 << 100 << 0 << 0 << 0;
        QTest::newRow("key 100") << 100 << 128 << 0 << 0 << 0;
        QTest::newRow("block 160") << 128 << 160 << 0 << 0 << 0;
        QTest::newRow("key 224") << 224 << 256 << 0 << 0 << 0;
        QTest::newRow("zero") << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("negative") << -128 << 128 << 0 << 0 << 0;
    }

    void setSizes()
    {
        QFETCH(int, keyBits);
        QFETCH(int, blockBits);
        QFETCH(int, nb);
        QFETCH(int, nk);
        QFETCH(int, nr);
        Rijndael cipher;
        QCOMPARE(cipher.Nb, 0);
        QCOMPARE(cipher.Nk, 0);
        QCOMPARE(cipher.Nr, 0);
        // Setting valid 256/256 sizes first makes the zero rows prove that a rejected call clears
        // the counts rather than keeping the earlier ones.
        cipher.setSizes(256, 256); // a later call replaces earlier sizes
        cipher.setSizes(keyBits, blockBits);
        QCOMPARE(cipher.Nb, nb);
        QCOMPARE(cipher.Nk, nk);
        QCOMPARE(cipher.Nr, nr);
    }

    void fips197AppendixC_data()
    {
        QTest::addColumn<int>("keyBits");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("cipherText");
        QTest::newRow("C.1 AES-128") << 128 << QByteArray("000102030405060708090a0b0c0d0e0f")
                                     << QByteArray("69c4e0d86a7b0430d8cdb78070b4c55a");
        QTest::newRow("C.2 AES-192")
            << 192 << QByteArray("000102030405060708090a0b0c0d0e0f1011121314151617")
            << QByteArray("dda97ca4864cdfe06eaf70a0ec0d7191");
        QTest::newRow("C.3 AES-256")
            << 256 << QByteArray("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f")
            << QByteArray("8ea2b7ca516745bfeafc49904b496089");
    }

    void fips197AppendixC()
    {
        QFETCH(int, keyBits);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, cipherText);
        const QByteArray plain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
        key = QByteArray::fromHex(key);
        // Comparing hex text makes a mismatch print readably; the cipher text column is already
        // hex.
        QCOMPARE(run(keyBits, 128, key, plain, Rijndael::ECB, true).toHex(), cipherText);
        QCOMPARE(run(keyBits, 128, key, QByteArray::fromHex(cipherText), Rijndael::ECB, false),
                 plain);
    }

    void cavp_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *mode : {"ECB", "CBC"})
            for (const char *kind : {"GFSbox", "KeySbox", "VarKey", "VarTxt", "MMT"})
                for (int bits : sizes) {
                    // For example "ECB" + "GFSbox" + 128 gives ECBGFSbox128.rsp, one of 30 rows.
                    const QString name = QStringLiteral("%1%2%3.rsp").arg(mode, kind).arg(bits);
                    QTest::newRow(qPrintable(name)) << name;
                }
    }

    // NIST's CBC files carry non-zero IVs: XORing the IV into the first plain block (and into
    // the first deciphered block) turns them into zero-IV vectors. ECB files have no IV.
    void cavp()
    {
        QFETCH(QString, file);
        const QString path = QFINDTESTDATA("data/cavp/" + file);
        QFile f(path);
        QVERIFY2(f.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(path));
        const bool cbc = file.startsWith("CBC");
        const int mode = cbc ? Rijndael::CBC : Rijndael::ECB;

        // The IV starts as 16 zero bytes for CBC and empty for ECB, so xorFirstBlock leaves ECB
        // data unchanged. Key and IV persist across records until a line replaces them.
        QByteArray section, count, key, iv(cbc ? 16 : 0, '\0'), plain, cipher;
        int checked = 0;
        // Runs once a record ends and needs key, plain and cipher text. Key bits come from the key
        // length (24 bytes give 192). Plain and cipher are cleared so the same record is not
        // checked twice.
        auto check = [&]() {
            if (key.isEmpty() || plain.isEmpty() || cipher.isEmpty())
                return;
            const int keyBits = int(key.size()) * 8;
            const QByteArray where = section + " COUNT " + count;
            const QByteArray in = xorFirstBlock(plain, iv);
            const QByteArray enc = run(keyBits, 128, key, in, mode, true);
            QVERIFY2(enc == cipher, where + ": enciphered " + enc.toHex());
            // The IV is XORed back into the deciphered first block so it compares with the file's
            // plain text.
            const QByteArray dec = xorFirstBlock(run(keyBits, 128, key, cipher, mode, false), iv);
            QVERIFY2(dec == plain, where + ": deciphered " + dec.toHex());
            ++checked;
            plain.clear();
            cipher.clear();
        };
        while (!f.atEnd()) {
            const QByteArray line = f.readLine().trimmed();
            // Bracketed section headers are kept only for the failure messages.
            if (line.startsWith('[')) {
                section = line;
                continue;
            }
            const int eq = line.indexOf('=');
            // A line without '=', such as a blank one, ends a record.
            if (eq < 0) {
                check();
                // A failed QVERIFY2 inside the lambda only returns from the lambda, so this check
                // is what leaves the slot at the first bad record.
                if (QTest::currentTestFailed())
                    return;
                continue;
            }
            const QByteArray name = line.left(eq).trimmed();
            const QByteArray value = line.mid(eq + 1).trimmed();
            if (name == "COUNT")
                count = value;
            else if (name == "KEY")
                key = QByteArray::fromHex(value);
            else if (name == "IV")
                iv = QByteArray::fromHex(value);
            else if (name == "PLAINTEXT")
                plain = QByteArray::fromHex(value);
            else if (name == "CIPHERTEXT")
                cipher = QByteArray::fromHex(value);
        }
        // The last record may have no blank line after it.
        check();
        // A file that yields no complete record would otherwise pass silently.
        QVERIFY(checked > 0);
    }

    void wideBlocks_data()
    {
        QTest::addColumn<int>("blockBits");
        QTest::addColumn<int>("keyBits");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        QFile f(QFINDTESTDATA("data/rijndael-wide-blocks.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        int rows = 0;
        while (!f.atEnd()) {
            const QByteArray line = f.readLine().trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            // Five space-separated fields: block bits, key bits, key hex, plain hex and cipher
            // hex. The cipher stays as hex text because it is compared with toHex output.
            const QList<QByteArray> v = line.split(' ');
            QCOMPARE(v.size(), 5);
            QTest::addRow("block %s key %s", v[0].constData(), v[1].constData())
                << v[0].toInt() << v[1].toInt() << QByteArray::fromHex(v[2])
                << QByteArray::fromHex(v[3]) << v[4];
            ++rows;
        }
        // The data file must hold exactly six vectors.
        QCOMPARE(rows, 6);
    }

    // Round trips cannot see a wrong ShiftRows offset; published values can.
    void wideBlocks()
    {
        QFETCH(int, blockBits);
        QFETCH(int, keyBits);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        // Confirms that each data row matches its declared sizes before ciphering.
        QCOMPARE(key.size(), keyBits / 8);
        QCOMPARE(plain.size(), blockBits / 8);
        QCOMPARE(run(keyBits, blockBits, key, plain, Rijndael::ECB, true).toHex(), cipher);
        QCOMPARE(run(keyBits, blockBits, key, QByteArray::fromHex(cipher), Rijndael::ECB, false),
                 plain);
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("keyBits");
        QTest::addColumn<int>("blockBits");
        QTest::addColumn<int>("mode");
        for (int b : sizes)
            for (int k : sizes)
                for (int mode : {0, 1})
                    QTest::addRow("key %d block %d %s", k, b, mode ? "CBC" : "ECB")
                        << k << b << mode;
    }

    // One object, both directions one after the other, as the settings store uses it.
    void roundTrip()
    {
        QFETCH(int, keyBits);
        QFETCH(int, blockBits);
        QFETCH(int, mode);
        // The seed comes from the row's parameters, so every row has its own reproducible key and
        // data.
        std::mt19937 rng(uint32_t(keyBits * 7 + blockBits + mode));
        const QByteArray key = randomBytes(rng, keyBits / 8);
        const QByteArray plain = randomBytes(rng, 5 * blockBits / 8);
        QByteArray cipher(plain.size(), '\0'), back(plain.size(), '\0'), again(plain.size(), '\0');

        Rijndael r;
        r.setSizes(keyBits, blockBits);
        r.makeEncryptKey(key.constData());
        // Five blocks are ciphered so that CBC chaining runs over several blocks.
        r.encrypt(plain.constData(), cipher.data(), 5, mode);
        QVERIFY(cipher != plain);
        r.makeDecryptKey(key.constData());
        r.decrypt(cipher.constData(), back.data(), 5, mode);
        QCOMPARE(back.toHex(), plain.toHex());
        // Making the encryption key again after decrypting must give the first cipher text,
        // showing that the decrypt key leaves nothing that changes later encryption.
        r.makeEncryptKey(key.constData());
        r.encrypt(plain.constData(), again.data(), 5, mode);
        QCOMPARE(again.toHex(), cipher.toHex());
    }

    void modes_data()
    {
        QTest::addColumn<int>("blockBits");
        for (int b : sizes)
            QTest::addRow("block %d", b) << b;
    }

    void modes()
    {
        QFETCH(int, blockBits);
        const int n = blockBits / 8;
        std::mt19937 rng{uint32_t(blockBits)};
        // Twenty-four bytes make the 192-bit key used throughout this test.
        const QByteArray key = randomBytes(rng, 24);
        const QByteArray block = randomBytes(rng, n);
        const QByteArray ecb = run(192, blockBits, key, block, Rijndael::ECB, true);

        // CBC with one block is ECB.
        QCOMPARE(run(192, blockBits, key, block, Rijndael::CBC, true), ecb);
        QCOMPARE(run(192, blockBits, key, ecb, Rijndael::CBC, false), block);

        // ECB: equal blocks in, equal blocks out; CBC chains them apart.
        const QByteArray twice = block + block;
        const QByteArray ecb2 = run(192, blockBits, key, twice, Rijndael::ECB, true);
        QCOMPARE(ecb2, ecb + ecb);
        const QByteArray cbc2 = run(192, blockBits, key, twice, Rijndael::CBC, true);
        QCOMPARE(cbc2.left(n), ecb);
        // The second CBC block differs from plain ECB because the first cipher block is mixed into
        // it before enciphering.
        QVERIFY(cbc2.mid(n) != ecb);

        // Every CBC call starts again from the zero vector.
        Rijndael r;
        r.setSizes(192, blockBits);
        r.makeEncryptKey(key.constData());
        QByteArray first(2 * n, '\0'), second(2 * n, '\0');
        r.encrypt(twice.constData(), first.data(), 2, Rijndael::CBC);
        // The same object ciphering the same input twice must match, so no chaining state carries
        // from one call to the next.
        r.encrypt(twice.constData(), second.data(), 2, Rijndael::CBC);
        QCOMPARE(second, first);
        QCOMPARE(second.left(n), ecb);
    }

    void nothingWritten_data()
    {
        QTest::addColumn<int>("nBlocks");
        QTest::addColumn<int>("mode");
        // A zero or negative count, or a mode other than 0 or 1, must leave out untouched. The
        // 0x5a fill shows any write.
        QTest::newRow("no blocks ECB") << 0 << 0;
        QTest::newRow("no blocks CBC") << 0 << 1;
        QTest::newRow("negative count") << -1 << 1;
        QTest::newRow("mode 2") << 2 << 2;
        QTest::newRow("mode -1") << 2 << -1;
    }

    void nothingWritten()
    {
        QFETCH(int, nBlocks);
        QFETCH(int, mode);
        const QByteArray key(24, 'k');
        // Thirty-two bytes are two 128-bit blocks, so the mode rows with a count of 2 would be in
        // range if the mode were accepted.
        const QByteArray in(32, 'p');
        Rijndael r;
        r.setSizes(192, 128);
        QByteArray out(32, '\x5a');
        r.makeEncryptKey(key.constData());
        r.encrypt(in.constData(), out.data(), nBlocks, mode);
        QCOMPARE(out, QByteArray(32, '\x5a'));
        r.makeDecryptKey(key.constData());
        r.decrypt(in.constData(), out.data(), nBlocks, mode);
        QCOMPARE(out, QByteArray(32, '\x5a'));
    }

    // An object without sizes reads no key and no block and writes nothing: the one-byte heap
    // buffers make any access a sanitizer error.
    void objectWithoutSizesDoesNothing_data()
    {
        QTest::addColumn<bool>("callSetSizes");
        QTest::newRow("never sized") << false;
        QTest::newRow("unsupported size") << true;
    }

    void objectWithoutSizesDoesNothing()
    {
        QFETCH(bool, callSetSizes);
        // Heap buffers of one byte each, smaller than any key or block.
        std::unique_ptr<char[]> key(new char[1]{'k'});
        std::unique_ptr<char[]> in(new char[1]{'p'});
        std::unique_ptr<char[]> out(new char[1]{'o'});
        Rijndael r;
        if (callSetSizes)
            r.setSizes(192, 100);
        r.makeEncryptKey(key.get());
        for (int mode : {0, 1})
            r.encrypt(in.get(), out.get(), 1, mode);
        r.makeDecryptKey(key.get());
        for (int mode : {0, 1})
            r.decrypt(in.get(), out.get(), 1, mode);
        // Unchanged after all four calls, so nothing was written.
        QCOMPARE(out[0], 'o');
    }

    void openSslAgrees_data()
    {
        QTest::addColumn<int>("keyBits");
        QTest::addColumn<int>("mode");
        for (int k : sizes)
            for (int mode : {0, 1})
                QTest::addRow("AES-%d-%s", k, mode ? "CBC" : "ECB") << k << mode;
    }

    void openSslAgrees()
    {
        QFETCH(int, keyBits);
        QFETCH(int, mode);
        // Each row offsets the seed by key bits plus mode, so the rows draw different data.
        std::mt19937 rng(20071215u + uint32_t(keyBits + mode));
        // The counts sit just below, at and just above powers of two, plus a large 1024-block run.
        for (int nBlocks : {1, 2, 3, 4, 7, 8, 15, 16, 17, 63, 64, 65, 255, 256, 1024}) {
            const QByteArray key = randomBytes(rng, keyBits / 8);
            const QByteArray plain = randomBytes(rng, 16 * nBlocks);
            const QByteArray ours = run(keyBits, 128, key, plain, mode, true);
            QCOMPARE(ours.toHex(), openSsl(keyBits, mode, true, key, plain).toHex());
            // Decryption is checked on fresh random cipher text, not the output just produced, so
            // the two directions are tested separately against OpenSSL.
            const QByteArray cipher = randomBytes(rng, 16 * nBlocks);
            QCOMPARE(run(keyBits, 128, key, cipher, mode, false).toHex(),
                     openSsl(keyBits, mode, false, key, cipher).toHex());
        }
    }
};

QTEST_GUILESS_MAIN(TestRijndael)
#include "tst_Rijndael.moc"
