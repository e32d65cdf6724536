#pragma once

#include "winapi/base.h"

#include <vector>

// Test controls of the stand-in's per-user data protection.
namespace sim {

// Forgets this user's protection key, so the next call makes a new one: data protected
// before then behaves as data from another user or another machine.
void replaceDataProtectionKey();

// The dwFlags of each CryptProtectData and CryptUnprotectData call since the last reset().
std::vector<DWORD> dataProtectionFlags();

} // namespace sim
