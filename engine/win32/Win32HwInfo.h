#pragma once

#include "engine/HwInfo.h"
#include "winapi/win32.h"

#include <QList>

// The hardware inventory through Windows and the processor's CPUID instruction.
class Win32HwInfo : public HwInfo
{
public:
    Win32HwInfo();
    ~Win32HwInfo() override;

    bool detectMonitors(QString &text) override;
    bool detectDisks(QString &text) override;
    bool detectCPU(QString &text) override;
    bool detectGFX(QString &text) override;
    bool detectOther() override;
    bool isDiskOff() override;

private:
    static void readCpuidLeaf(unsigned int leaf, char *buffer, int size);
    static int monitorDiagonal(HDC dc);
    bool enumerateMonitors(QString &text);
    static BOOL CALLBACK monitorEnumCallback(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM data);
    // A device context of the monitor's own, from its device name, for DeleteDC; null when
    // none can be made.
    static HDC createMonitorDC(HMONITOR monitor);
    void describeMonitors(const QList<int> &diagonals, QString &text);
    int countDrives(int limit);
};
