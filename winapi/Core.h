#pragma once

#include "winapi/base.h"

#include <QJsonObject>

#include <functional>
#include <memory>

// The stand-in's core, in force in every run: the switch to the simulated machine and
// its failures, the kernel handles, the last error (base.h) and the machine state kept
// between runs. Shared by the stand-in's sources; callers of the Windows API do not use
// it, and tests control the simulated machine through sim.h.
namespace winapi_detail {

// True while a test has the simulated machine on (sim::enable()).
bool simulated();

// True when a test made the named function fail; sets the last error to
// ERROR_ACCESS_DENIED so the caller sees a Windows-like failure.
bool failing(const char *function);

// Callbacks run by sim::reset(), so each area can clear its simulated state.
void addResetHook(std::function<void()> hook);

// One area's in-memory simulated state: made on first use, set back to T() by
// sim::reset(), and never destroyed, because objects with static lifetime (the
// engine) still call the stand-in from their destructors at exit.
template <class T> T &resettable()
{
    static T *state = [] {
        addResetHook([] { *state = T(); });
        return new T();
    }();
    return *state;
}

// Kernel objects behind HANDLEs (processes, files, tokens, ...).
struct HandleObject
{
    virtual ~HandleObject() = default;
};
HANDLE newHandle(std::unique_ptr<HandleObject> object);
HandleObject *lookupHandle(HANDLE handle);
template <class T> T *handleAs(HANDLE handle)
{
    return dynamic_cast<T *>(lookupHandle(handle));
}

// The machine state that Windows keeps between runs (power schemes, the machine
// registry value, ...): one JSON file per user, read and written under a lock.
// Nothing is opened before the first call.
QString stateFilePath();
QJsonObject readState();
// Applies change to the current state and writes it back atomically; false if
// the file could not be locked or written.
bool modifyState(const std::function<void(QJsonObject &)> &change);

} // namespace winapi_detail
