#pragma once

// Enabling one privilege ("SeShutdownPrivilege") in the process token.
namespace Win32Privilege {
// True when Windows takes the request, even if it assigned not every privilege.
// Each failure is shown in mbox over the active window.
bool enable(const wchar_t *name);
// The same without a word: for moments at which nobody may be at the PC.
bool enableQuietly(const wchar_t *name);
} // namespace Win32Privilege
