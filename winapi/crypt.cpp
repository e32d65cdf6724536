/*
 * Protects data under a per-user key file, which only CryptProtectData creates and
 * CryptUnprotectData only reads. Both calls record their flags in a resettable list, then check
 * the failure switch before their arguments. Output buffers come from LocalAlloc.
 * sim::replaceDataProtectionKey deletes the key file, so the next protect makes a new key and
 * blobs sealed earlier no longer open.
 */
#include "winapi/crypt.h"

#include "winapi/Core.h"
#include "winapi/SimCrypt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <sodium.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// DPAPI stand-in: libsodium's secretbox under a random key that only this user can read.
// A blob is the magic, the nonce and the box; another key fails the box's check.
namespace {

const char kMagic[4] = {'S', 'V', 'D', '1'};
// The box starts at this offset, after the magic and the nonce.
const int kHeader = int(sizeof(kMagic)) + crypto_secretbox_NONCEBYTES;

QString keyPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Solvane2-winapi/dpapi.key");
}

bool readKey(unsigned char *key)
{
    QFile file(keyPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // A key file of the wrong size counts as missing, so with create a new key replaces it.
    if (bytes.size() != crypto_secretbox_KEYBYTES)
        return false;
    std::memcpy(key, bytes.constData(), crypto_secretbox_KEYBYTES);
    return true;
}

// The key of this user, made on first use.
bool userKey(unsigned char *key, bool create)
{
    if (readKey(key))
        return true;
    if (!create)
        return false;
    const QString path = keyPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    randombytes_buf(key, crypto_secretbox_KEYBYTES);
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves no
    // partial key behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(reinterpret_cast<const char *>(key), crypto_secretbox_KEYBYTES) !=
            crypto_secretbox_KEYBYTES ||
        !file.commit())
        return false;
    return true;
}

bool ready()
{
    // sodium_init also succeeds when already initialised, so calling it on every use is fine.
    return sodium_init() >= 0;
}

struct ProtectionCalls
{
    std::vector<DWORD> flags;
};

void recordFlags(DWORD flags)
{
    winapi_detail::resettable<ProtectionCalls>().flags.push_back(flags);
}

} // namespace

BOOL WINAPI CryptProtectData(DATA_BLOB *pDataIn, LPCWSTR, DATA_BLOB *, PVOID,
                             CRYPTPROTECT_PROMPTSTRUCT *, DWORD dwFlags, DATA_BLOB *pDataOut)
{
    // Flags are recorded before the failure check, so failing calls are counted too.
    recordFlags(dwFlags);
    if (winapi_detail::failing("CryptProtectData"))
        return FALSE;
    if (!pDataIn || !pDataOut || (pDataIn->cbData && !pDataIn->pbData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!ready() || !userKey(key, true)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // With secretbox's 24-byte nonce and 16-byte MAC, 10 bytes of input give 4 + 24 + 16 + 10 = 54
    // bytes.
    const size_t size = kHeader + crypto_secretbox_MACBYTES + pDataIn->cbData;
    auto *blob = static_cast<unsigned char *>(LocalAlloc(LMEM_FIXED, size));
    if (!blob) {
        sodium_memzero(key, sizeof key);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::memcpy(blob, kMagic, sizeof kMagic);
    unsigned char *nonce = blob + sizeof kMagic;
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(blob + kHeader, pDataIn->pbData, pDataIn->cbData, nonce, key);
    sodium_memzero(key, sizeof key);
    pDataOut->cbData = DWORD(size);
    pDataOut->pbData = blob;
    return TRUE;
}

BOOL WINAPI CryptUnprotectData(DATA_BLOB *pDataIn, LPWSTR *ppszDataDescr, DATA_BLOB *, PVOID,
                               CRYPTPROTECT_PROMPTSTRUCT *, DWORD dwFlags, DATA_BLOB *pDataOut)
{
    recordFlags(dwFlags);
    // Cleared first, so the description is null on every path, failures included.
    if (ppszDataDescr)
        *ppszDataDescr = nullptr;
    if (winapi_detail::failing("CryptUnprotectData"))
        return FALSE;
    if (!pDataIn || !pDataOut || (pDataIn->cbData && !pDataIn->pbData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const size_t size = pDataIn->cbData;
    const unsigned char *blob = pDataIn->pbData;
    // ERROR_INVALID_DATA (13), as Windows reports data it cannot unprotect.
    if (size < size_t(kHeader) + crypto_secretbox_MACBYTES ||
        std::memcmp(blob, kMagic, sizeof kMagic) != 0) {
        SetLastError(13);
        return FALSE;
    }
    unsigned char key[crypto_secretbox_KEYBYTES];
    // A missing key is not created here; it is reported as data that cannot be unprotected.
    if (!ready() || !userKey(key, false)) {
        SetLastError(13);
        return FALSE;
    }
    // For the 54-byte blob above this is 10.
    const size_t plainSize = size - kHeader - crypto_secretbox_MACBYTES;
    // One byte more, so that an empty result still has a buffer to free.
    auto *plain = static_cast<unsigned char *>(LocalAlloc(LMEM_FIXED, plainSize + 1));
    if (!plain) {
        sodium_memzero(key, sizeof key);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // The MAC and ciphertext together are checked, with the nonce read from just after the magic;
    // the key is wiped whether or not the check passes.
    const int rc = crypto_secretbox_open_easy(plain, blob + kHeader, size - kHeader,
                                              blob + sizeof kMagic, key);
    sodium_memzero(key, sizeof key);
    if (rc != 0) {
        // The buffer is given back on failure, so no block stays held.
        LocalFree(plain);
        SetLastError(13);
        return FALSE;
    }
    pDataOut->cbData = DWORD(plainSize);
    pDataOut->pbData = plain;
    return TRUE;
}

namespace sim {

void replaceDataProtectionKey()
{
    // Only the file goes; the next CryptProtectData makes a new key.
    QFile::remove(keyPath());
}

std::vector<DWORD> dataProtectionFlags()
{
    // Returns a copy, in call order, of the flags of every call since the last reset.
    return winapi_detail::resettable<ProtectionCalls>().flags;
}

} // namespace sim
