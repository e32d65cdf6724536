#pragma once

#include "engine/DataTable.h"

// The five device power tables of the hardware inventory.
class DeviceTables
{
public:
    DeviceTables();
    ~DeviceTables();

    // Appends the built-in rows, table by table.
    void fill();

    DataTable *monitor() { return &monitorTable; }
    DataTable *disk() { return &diskTable; }
    DataTable *cpu() { return &cpuTable; }
    DataTable *gfx() { return &gfxTable; }
    DataTable *other() { return &otherTable; }

private:
    DataTable monitorTable;
    DataTable diskTable;
    DataTable cpuTable;
    DataTable gfxTable;
    DataTable otherTable;
};
