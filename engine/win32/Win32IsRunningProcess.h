#pragma once

#include "engine/IsRunningProcess.h"

// The process test over the process status functions.
class Win32IsRunningProcess : public IsRunningProcess
{
public:
    ~Win32IsRunningProcess() override;

    bool isRunning(const char *name, DWORD *processId) override;

private:
    bool isValidName(const char *name);
    bool toWideName(const char *name, WCHAR wideName[MAX_PATH]);
    bool isProcessNamed(const WCHAR *wideName, DWORD processId);
};
