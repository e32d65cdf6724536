/*
 * Qt tests for the simulated data-protection calls CryptProtectData and CryptUnprotectData, and
 * for LocalFree on their output. The helpers protect and unprotect wrap a QByteArray in a
 * DATA_BLOB, call the API, and copy the output bytes before handing the block back with LocalFree.
 * The tests check round trips, that each protect call gives different output, and that a key file
 * is created with no group or other permissions. They also check that a replaced key, a damaged
 * blob or a named failure makes the call fail, and that each output block can be freed only once.
 * init resets the simulation after enabling it, so each test starts from the reset state.
 */
#include "winapi/sim.h"
#include "winapi/win32.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>

namespace {

bool protect(const QByteArray &plain, QByteArray *blob)
{
    // cbData comes from size(), so an empty array gives a zero-length input blob.
    DATA_BLOB in = {DWORD(plain.size()),
                    reinterpret_cast<BYTE *>(const_cast<char *>(plain.constData()))};
    DATA_BLOB out = {0, nullptr};
    // CRYPTPROTECT_UI_FORBIDDEN is passed, and on failure the output block is left alone and blob
    // is not touched.
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    *blob = QByteArray(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    // The output buffer is a local block the caller must give back. Its bytes were copied into
    // blob first.
    LocalFree(out.pbData);
    return true;
}

bool unprotect(const QByteArray &blob, QByteArray *plain)
{
    DATA_BLOB in = {DWORD(blob.size()),
                    reinterpret_cast<BYTE *>(const_cast<char *>(blob.constData()))};
    DATA_BLOB out = {0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out))
        return false;
    *plain = QByteArray(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    // Same pattern as protect: copy the output into plain, then free the block once.
    LocalFree(out.pbData);
    return true;
}

// Location of the key file that the first protect call creates. The tests check its presence, size
// and permissions.
QString keyFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Solvane2-winapi/dpapi.key");
}

} // namespace

class TestCrypt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        sim::enable();
        sim::reset();
    }
    void cleanup()
    {
        // Failures are cleared before disable, so a name marked in failuresCanBeSimulated does not
        // carry into the next test.
        sim::clearFailures();
        sim::disable();
    }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("geheim & <sicher>");
        QTest::newRow("binary") << QByteArray("\0\x01\xff\x7f", 4);
        QTest::newRow("long") << QByteArray(5000, 'x');
    }
    void roundTrip()
    {
        QFETCH(QByteArray, plain);
        QByteArray blob;
        QVERIFY(protect(plain, &blob));
        // The blob must not contain the plaintext verbatim. For an empty input the check is
        // skipped, because every array contains the empty one.
        QVERIFY(!plain.isEmpty() ? !blob.contains(plain) : true);
        QByteArray back;
        QVERIFY(unprotect(blob, &back));
        QCOMPARE(back, plain);
    }

    void sameTextProtectsDifferently()
    {
        QByteArray a, b;
        QVERIFY(protect("pw", &a));
        QVERIFY(protect("pw", &b));
        // Protecting the same text twice must give two different blobs, so the output is not a
        // pure function of the input.
        QVERIFY(a != b);
    }

    void keyIsReadableByItsUserOnly()
    {
        QByteArray blob;
        QVERIFY(protect("pw", &blob));
        QFile key(keyFile());
        QVERIFY(key.exists());
        QCOMPARE(key.size(), qint64(32));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        // None of the group or other permission bits may be set on the 32-byte key file; only the
        // owner's bits may remain.
        QCOMPARE(key.permissions() & others, QFileDevice::Permissions());
    }

    void otherUsersDataDoesNotUnprotect()
    {
        QByteArray blob;
        QVERIFY(protect("pw", &blob));
        // After the key is replaced, a blob made under the old key no longer unprotects, and the
        // test expects last error 13.
        sim::replaceDataProtectionKey();
        QByteArray back;
        QVERIFY(!unprotect(blob, &back));
        QCOMPARE(GetLastError(), DWORD(13));
        // Without any key at all it fails too, and makes no key.
        sim::replaceDataProtectionKey();
        QVERIFY(!unprotect(blob, &back));
        QVERIFY(!QFile::exists(keyFile()));
    }

    void damagedBlobDoesNotUnprotect_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("magic") << 0;
        QTest::newRow("nonce") << 10;
        QTest::newRow("box") << 40;
        QTest::newRow("truncated") << -1;
    }
    void damagedBlobDoesNotUnprotect()
    {
        QFETCH(int, damage);
        QByteArray blob;
        QVERIFY(protect("password", &blob));
        // Each row flips bit 0x20 of the byte at its offset, or for -1 drops the last byte. Any of
        // these changes must make unprotect fail.
        if (damage < 0)
            blob.chop(1);
        else
            blob[damage] = char(blob[damage] ^ 0x20);
        QByteArray back;
        QVERIFY(!unprotect(blob, &back));
        // A 4-byte blob holding only "SVD1", and an empty blob, also fail whatever the row.
        QVERIFY(!unprotect(QByteArray("SVD1"), &back));
        QVERIFY(!unprotect(QByteArray(), &back));
    }

    void failuresCanBeSimulated()
    {
        QByteArray blob;
        // A named failure makes CryptProtectData return FALSE. Clearing it restores the call, and
        // then only CryptUnprotectData is made to fail.
        sim::setFailing("CryptProtectData");
        QVERIFY(!protect("pw", &blob));
        sim::clearFailures();
        QVERIFY(protect("pw", &blob));
        sim::setFailing("CryptUnprotectData");
        QByteArray back;
        QVERIFY(!unprotect(blob, &back));
    }

    // A block is given back once; a second LocalFree fails as on a handle Windows never gave out.
    void outputBlockIsFreedOnce()
    {
        const QByteArray plain("pw");
        DATA_BLOB in = {DWORD(plain.size()),
                        reinterpret_cast<BYTE *>(const_cast<char *>(plain.constData()))};
        DATA_BLOB out = {0, nullptr};
        QVERIFY(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
        // Exactly one local block is held from the protect call until the caller frees it.
        QCOMPARE(sim::heldLocalBlocks(), 1);
        QCOMPARE(LocalFree(out.pbData), HLOCAL(nullptr));
        QCOMPARE(sim::heldLocalBlocks(), 0);
        // The last error is reset first, so the ERROR_INVALID_HANDLE checked below can only come
        // from the second LocalFree. That call returns the pointer unchanged, which signals
        // failure.
        SetLastError(ERROR_SUCCESS);
        QCOMPARE(LocalFree(out.pbData), HLOCAL(out.pbData));
        QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        // Freeing null succeeds and returns null.
        QCOMPARE(LocalFree(nullptr), HLOCAL(nullptr));
    }
};

QTEST_GUILESS_MAIN(TestCrypt)
#include "tst_Crypt.moc"
