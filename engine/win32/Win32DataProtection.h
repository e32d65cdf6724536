#pragma once

#include <QByteArray>

// The operating system's per-user data protection, for the current user and without a
// prompt: what is protected here unprotects only for the same user on the same PC.
namespace Win32DataProtection {
// Empty when the data cannot be protected.
QByteArray protect(const QByteArray &data);
// Empty when the data does not unprotect: another user's or another PC's, or damaged.
QByteArray unprotect(const QByteArray &data);
} // namespace Win32DataProtection
