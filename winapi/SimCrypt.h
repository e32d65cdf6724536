#pragma once

// Test controls of the stand-in's per-user data protection.
namespace sim {

// Forgets this user's protection key, so the next call makes a new one: data protected
// before then behaves as data from another user or another machine.
void replaceDataProtectionKey();

} // namespace sim
