#pragma once

// Where the POWRPROF functions of power.cpp keep the schemes and learn what the machine
// allows. Each build that offers those functions defines these: the stand-in over the
// simulated machine's state, the Wine run's powrprof.dll over a file in the prefix.
#include "winapi/PowerMachine.h"

#include <functional>

namespace powermodel {

// True when a test made the named function fail.
bool failing(const char *function);
Machine load();
// Runs change under the store's lock and keeps its result when it answers ERROR_SUCCESS.
DWORD modify(const std::function<DWORD(Machine &)> &change);
// Whether the user may make, change and delete schemes.
bool mayWriteSchemes();
bool shutdownAllowed();
bool hibernateAllowed();

} // namespace powermodel
