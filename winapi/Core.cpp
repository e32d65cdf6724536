#include "winapi/Core.h"
#include "winapi/sim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Function-local statics: the stand-in may be called during static
// initialisation of other translation units.
struct Core
{
    bool simulated = false;
    std::set<std::string> failing;
    std::vector<std::function<void()>> resetHooks;
    std::map<HANDLE, std::unique_ptr<winapi_detail::HandleObject>> handles;
    std::uintptr_t nextHandle = 0x100;
    // The persisted state while it is kept in this process (sim::keepStateInMemory).
    bool stateInMemory = false;
    QJsonObject memoryState;
};

// Never destroyed: objects with static lifetime (the engine) still call the
// stand-in from their destructors, after function-local statics are gone.
Core &core()
{
    static Core *c = new Core;
    return *c;
}

thread_local DWORD lastError = ERROR_SUCCESS;

} // namespace

DWORD WINAPI GetLastError()
{
    return lastError;
}

void WINAPI SetLastError(DWORD error)
{
    lastError = error;
}

BOOL WINAPI CloseHandle(HANDLE handle)
{
    auto &handles = core().handles;
    auto it = handles.find(handle);
    if (it == handles.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    handles.erase(it);
    return TRUE;
}

namespace winapi_detail {

bool simulated()
{
    return core().simulated;
}

bool failing(const char *function)
{
    // Checked at the top of every call: no text is built while nothing fails.
    if (core().failing.empty() || core().failing.count(function) == 0)
        return false;
    SetLastError(ERROR_ACCESS_DENIED);
    return true;
}

void addResetHook(std::function<void()> hook)
{
    core().resetHooks.push_back(std::move(hook));
}

HANDLE newHandle(std::unique_ptr<HandleObject> object)
{
    auto &c = core();
    // Handles are multiples of four on Windows; keep that so no caller relies on less.
    HANDLE h = reinterpret_cast<HANDLE>(c.nextHandle);
    c.nextHandle += 4;
    c.handles[h] = std::move(object);
    return h;
}

HandleObject *lookupHandle(HANDLE handle)
{
    auto &handles = core().handles;
    auto it = handles.find(handle);
    return it == handles.end() ? nullptr : it->second.get();
}

QString stateFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Solvane2-winapi/machine.json");
}

namespace {

QJsonObject readUnlocked(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

QJsonObject readState()
{
    if (core().stateInMemory)
        return core().memoryState;
    // Writers replace the file by rename, so a reader always sees one whole state.
    return readUnlocked(stateFilePath());
}

bool modifyState(const std::function<void(QJsonObject &)> &change)
{
    if (core().stateInMemory) {
        // On a copy, as from the file: change sees the state as it was before it began.
        QJsonObject state = core().memoryState;
        change(state);
        core().memoryState = state;
        return true;
    }
    const QString path = stateFilePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(5000))
        return false;
    QJsonObject state = readUnlocked(path);
    change(state);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(state).toJson(QJsonDocument::Indented));
    return file.commit();
}

} // namespace winapi_detail

namespace sim {

void enable()
{
    core().simulated = true;
    reset();
}

void enableKeepingState()
{
    core().simulated = true;
}

void disable()
{
    core().simulated = false;
    clearFailures();
}

bool isEnabled()
{
    return core().simulated;
}

void reset()
{
    clearFailures();
    QFile::remove(winapi_detail::stateFilePath());
    core().memoryState = QJsonObject();
    for (const auto &hook : core().resetHooks)
        hook();
}

void keepStateInMemory(bool inMemory)
{
    core().stateInMemory = inMemory;
    core().memoryState = QJsonObject();
}

void setFailing(const char *function, bool fail)
{
    if (fail)
        core().failing.insert(function);
    else
        core().failing.erase(function);
}

void clearFailures()
{
    core().failing.clear();
}

} // namespace sim
