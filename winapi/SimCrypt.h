#pragma once

#include "winapi/base.h"

#include <vector>

// Test controls of the stand-in's per-user data protection.
namespace sim {

// Forgets this user's protection key, so the next call makes a new one: data protected
// before then behaves as data from another user or another machine.
void replaceDataProtectionKey();

// How many output blocks CryptProtectData and CryptUnprotectData handed out that LocalFree
// has not had back. Not cleared by reset(): the blocks are real memory.
int heldDataProtectionBlocks();

// The dwFlags of each CryptProtectData and CryptUnprotectData call since the last reset().
std::vector<DWORD> dataProtectionFlags();

} // namespace sim
