#pragma once

#include "engine/IsRunningProcess.h"
#include "winapi/win32.h"

// The process test over the process status functions.
class Win32IsRunningProcess : public IsRunningProcess
{
public:
    ~Win32IsRunningProcess() override;

    bool isRunning(const char *name, DWORD *processId) override;
    int indexOfRunning(const QByteArrayList &names) override;

private:
    // The checks and the conversion that every name passes before it is looked for.
    bool toWantedName(const char *name, WCHAR wideName[MAX_PATH]);
    // The one pass over the processes behind both questions: the position of
    // the first of count wanted names (null entries are skipped) that another
    // process bears, and that process's identifier; -1 when none.
    int indexOfNamed(const WCHAR *const *wanted, int count, DWORD *processId);
    bool isValidName(const char *name);
    bool toWideName(const char *name, WCHAR wideName[MAX_PATH]);
    // The base name of the process's first module; false when it cannot be read.
    bool readModuleName(DWORD processId, WCHAR moduleName[MAX_PATH]);
};
