#pragma once

#include "winapi/types.h"

#include <QByteArrayList>

// Whether another process runs a given executable.
class IsRunningProcess
{
public:
    virtual ~IsRunningProcess() {}

    // name: the executable's file name with its extension ("Solvane2.exe"), no
    // folder, compared ignoring letter case; the calling process never counts.
    // On true the process's identifier is written to processId; on false it is
    // left alone.
    virtual bool isRunning(const char *name, DWORD *processId) = 0;

    // The position in names of the first name that another process runs, by the
    // rules of isRunning, with the processes listed once for the whole list;
    // -1 when none runs. An earlier name wins over an earlier process.
    virtual int indexOfRunning(const QByteArrayList &names) = 0;
};
