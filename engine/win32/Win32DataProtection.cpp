/*
 * These functions wrap the operating system's data protection calls. blobOf points an input blob
 * at the QByteArray's own bytes, so the array must live through the call, and taken copies the
 * output blob into a QByteArray before releasing the system's buffer. Any failure gives an empty
 * array.
 */
#include "engine/win32/Win32DataProtection.h"

#include "winapi/win32.h"

namespace {

// Windows only reads the input blob.
DATA_BLOB blobOf(const QByteArray &data)
{
    DATA_BLOB blob;
    blob.cbData = DWORD(data.size());
    blob.pbData = reinterpret_cast<BYTE *>(const_cast<char *>(data.constData()));
    return blob;
}

// The output blob's bytes; its buffer, which Windows allocated, is freed.
QByteArray taken(DATA_BLOB &out)
{
    const QByteArray data(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    // The bytes are copied first, because the buffer is invalid after LocalFree.
    LocalFree(out.pbData);
    return data;
}

} // namespace

namespace Win32DataProtection {

QByteArray protect(const QByteArray &data)
{
    DATA_BLOB in = blobOf(data);
    DATA_BLOB out = {0, nullptr};
    // No description, extra entropy or prompt structure is passed; with the UI-forbidden flag, a
    // call that would need a prompt fails instead.
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return QByteArray();
    return taken(out);
}

QByteArray unprotect(const QByteArray &data)
{
    DATA_BLOB in = blobOf(data);
    DATA_BLOB out = {0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out))
        return QByteArray();
    return taken(out);
}

} // namespace Win32DataProtection
