#pragma once

#include "winapi/SimHardware.h"
#include "winapi/SimRegistry.h"

// Control interface of the stand-in's simulated machine, for tests only.
// After sim::enable() every call answers from the simulated state instead of
// this host; sim::reset() brings that state back to its defaults.
namespace sim {

void enable();
// Turns the simulated machine on over the persisted state that earlier runs left, as a later
// run of the program on the same PC finds it: for a test's child processes.
void enableKeepingState();
void disable();
bool isEnabled();

// Back to the default simulated machine: no failures, a fresh persisted state.
void reset();

// Keeps the persisted machine state in this process, starting empty, instead of the state
// file: for the fuzzers, whose many runs the file's locking and writing would slow down.
void keepStateInMemory(bool inMemory);

// Makes every later call of the named stand-in function fail as Windows
// would (its error return, GetLastError set), until cleared.
void setFailing(const char *function, bool failing = true);
void clearFailures();

} // namespace sim

#include "winapi/SimCrypt.h"
#include "winapi/SimIdle.h"
#include "winapi/SimMemory.h"
#include "winapi/SimModule.h"
#include "winapi/SimPower.h"
#include "winapi/SimPrivilege.h"
#include "winapi/SimProcess.h"
#include "winapi/SimShutdown.h"
#include "winapi/SimVersion.h"
